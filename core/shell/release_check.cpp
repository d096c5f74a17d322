/*
 * Turns the service's answer, or the stored copy of it, into a release that may be offered.
 * readReleaseReply sorts an answer into release, invalid or unreachable, and both it and
 * readCachedRelease pass the data through cleanRelease, so the same checks apply to network and
 * store. offeredRelease then weighs the cached release against the running version, the dismissed
 * one and the age of the cache. The functions keep no state and do no I/O: time, hosts and
 * versions come in as arguments.
 */
#include "core/shell/release_check.hpp"

#include <cctype>
#include <cmath>
#include <vector>

#include "core/i18n/utf8.hpp"

namespace veldo::shell {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// std::tolower is undefined for negative values other than EOF, hence the cast before the call.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Gives one piece more than there are separators, empty ones included: "1..3" gives "1", "" and
// "3", and an empty text gives one empty piece. The pieces are views, so `text` must outlive them.
std::vector<std::string_view> splitOn(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(sep, start);
    pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// A version field as a digit run without leading zeros ("0" for anything non-numeric), so
// fields of any length compare without overflow.
std::string_view versionNumber(std::string_view field) {
  if (field.empty()) return "0";
  for (char c : field)
    if (!isDigit(c)) return "0";
  // "007" becomes "7"; a run of zeros only has no such position and becomes "0".
  std::size_t first = field.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view("0") : field.substr(first);
}

bool isPort(std::string_view digits) {
  // Five digits at most keeps the sum at 99999 or less, so it cannot overflow before the range
  // check.
  if (digits.empty() || digits.size() > 5) return false;
  long port = 0;
  for (char c : digits) {
    if (!isDigit(c)) return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

bool isReleaseHost(std::string_view host, std::string_view releaseHosts) {
  if (host.empty()) return false;
  for (std::string_view name : splitOn(releaseHosts, ',')) {
    name = i18n::trimSpace(name);
    // Empty names, as from a doubled or trailing comma, are skipped.
    if (!name.empty() && equalsNoCase(name, host)) return true;
  }
  return false;
}

constexpr std::string_view kPackageEndings[] = {".exe", ".deb", ".AppImage", ".tar.gz"};
constexpr std::string_view kReleasesDir = "/releases/";

bool isReleasePath(std::string_view path) {
  if (!path.starts_with(kReleasesDir)) return false;
  // No "." or ".." segment may lead the address out of the releases folder.
  for (std::string_view segment : splitOn(path, '/'))
    if (segment == "." || segment == "..") return false;
  std::string_view file = path.substr(kReleasesDir.size());
  // The name must be longer than the ending, so "/releases/.exe" is refused.
  for (std::string_view ending : kPackageEndings)
    if (file.size() > ending.size() && endsWithNoCase(file, ending)) return true;
  return false;
}

// Null when the key is absent. The pointer leads into the object and holds only while that object
// is alive and unchanged.
const Json* member(const JsonObject& o, std::string_view key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &it->value();
}

}  // namespace

// There is no limit on the length of a field, and leading zeros pass; compareVersions copes with
// both because it never converts a field to an integer.
bool isReleaseVersion(std::string_view version) {
  auto fields = splitOn(version, '.');
  if (fields.size() != 3) return false;
  for (std::string_view field : fields) {
    if (field.empty()) return false;
    for (char c : field)
      if (!isDigit(c)) return false;
  }
  return true;
}

int compareVersions(std::string_view a, std::string_view b) {
  auto pa = splitOn(a, '.');
  auto pb = splitOn(b, '.');
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    std::string_view x = versionNumber(i < pa.size() ? pa[i] : "");
    std::string_view y = versionNumber(i < pb.size() ? pb[i] : "");
    // Without leading zeros the longer run is the larger number: in 1.10.0 against 1.9.0, "10"
    // beats "9" by length. Only runs of equal length are compared as text, where digit order is
    // number order.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

bool isReleaseUrl(std::string_view url, std::string_view releaseHosts) {
  if (url.size() > kReleaseUrlMaxLength) return false;
  for (char c : url) {
    auto b = static_cast<unsigned char>(c);
    // Refuses control characters, spaces, non-ASCII bytes and the backslash, which browsers read
    // as a slash and which would make them see another host than the cuts below.
    if (b <= 0x20 || b >= 0x7f || c == '\\') return false;
  }
  constexpr std::string_view kScheme = "https://";
  if (!startsWithNoCase(url, kScheme)) return false;
  std::string_view rest = url.substr(kScheme.size());
  std::size_t authorityEnd = rest.find_first_of("/?#");
  if (authorityEnd == std::string_view::npos || rest[authorityEnd] != '/') return false;
  std::string_view authority = rest.substr(0, authorityEnd);
  if (authority.find('@') != std::string_view::npos) return false;  // no user name to hide the host behind
  std::size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos && !isPort(authority.substr(colon + 1))) return false;
  if (!isReleaseHost(host, releaseHosts)) return false;
  std::string_view path = rest.substr(authorityEnd);
  // Query and fragment are cut off first, so the ending is judged on the path alone:
  // "/releases/a.exe?x=1" passes, "/releases/a?x=.exe" does not.
  return isReleasePath(path.substr(0, path.find_first_of("?#")));
}

std::string cutNote(const Json* note) {
  if (!note || !note->is_string()) return {};
  std::string_view text = note->get_string();
  std::size_t i = 0;
  // nextCodePoint moves `i` on, so the cut falls between code points and not inside one. The limit
  // is not in bytes: 2000 Persian letters take 4000.
  for (std::size_t count = 0; i < text.size() && count < kNoteMaxCodePoints; ++count) i18n::nextCodePoint(text, i);
  return std::string(text.substr(0, i));
}

std::optional<Release> cleanRelease(const Json& release, std::string_view releaseHosts) {
  if (!release.is_object()) return std::nullopt;
  const auto& o = release.as_object();
  Release out;
  out.version = std::string(jsonString(o, "version"));
  if (!isReleaseVersion(out.version)) return std::nullopt;
  const Json* critical = member(o, "critical");
  // The text "true" or the number 1 does not make a release critical.
  out.critical = critical && critical->is_bool() && critical->as_bool();
  std::string_view url = jsonString(o, "url");
  if (isReleaseUrl(url, releaseHosts)) out.url = std::string(url);
  if (const Json* notes = member(o, "notes"); notes && notes->is_object()) {
    const auto& n = notes->as_object();
    out.notes = {cutNote(member(n, "fa")), cutNote(member(n, "en")), cutNote(member(n, "ar"))};
  }
  return out;
}

ReleaseReply readReleaseReply(int status, std::string_view body, std::string_view networkError,
                              std::string_view releaseHosts) {
  ReleaseReply reply;
  // Statuses from 100 to 499 are judged by their body, so a 404 with a JSON body lacking `ok`
  // counts as Invalid and makes the caller forget its cache.
  if (!networkError.empty() || status < 100 || status >= 500) return reply;
  auto parsed = parseJsonText(body);
  if (!parsed) return reply;
  // The body is JSON, so the service did answer; from here each early return means Invalid.
  reply.kind = ReplyKind::Invalid;
  if (!parsed->is_object()) return reply;
  const auto& o = parsed->as_object();
  const Json* ok = member(o, "ok");
  const Json* release = member(o, "release");
  if (!ok || !ok->is_bool() || !ok->as_bool() || !release) return reply;
  auto cleaned = cleanRelease(*release, releaseHosts);
  if (!cleaned) return reply;
  reply.kind = ReplyKind::Release;
  reply.release = std::move(*cleaned);
  return reply;
}

// Uses the member names that cleanRelease reads, so a stored record can go back through it.
JsonObject releaseJson(const Release& release) {
  JsonObject out{{"version", release.version}, {"critical", release.critical}};
  if (!release.url.empty()) out["url"] = release.url;
  out["notes"] = JsonObject{{"fa", release.notes.fa}, {"en", release.notes.en}, {"ar", release.notes.ar}};
  return out;
}

// The time is added only here, not in releaseJson, whose text is compared to detect a changed
// offer; otherwise each new fetch would look like a change.
JsonObject cacheRecord(const Release& release, std::int64_t fetchedAt) {
  JsonObject out = releaseJson(release);
  out["fetchedAt"] = fetchedAt;
  return out;
}

std::optional<CachedRelease> readCachedRelease(const Json& stored, std::string_view releaseHosts) {
  auto release = cleanRelease(stored, releaseHosts);
  if (!release) return std::nullopt;
  CachedRelease cached{std::move(*release), 0};
  // A missing or absurd time counts as unknown: the release stays, its critical flag does not.
  double at = jsonNumberOr(stored.as_object(), "fetchedAt", 0);
  // The bounds are checked before the cast, since converting NaN or an out-of-range double to an
  // integer is undefined.
  if (std::isfinite(at) && at > 0 && at < 9e15) cached.fetchedAt = static_cast<std::int64_t>(at);
  return cached;
}

bool criticalStillTrusted(std::int64_t fetchedAt, std::int64_t nowMs) {
  if (fetchedAt <= 0) return false;
  std::int64_t age = nowMs - fetchedAt;
  // The limit is 604800000 ms and is inclusive: that exact age still counts, one millisecond more
  // does not.
  return age >= 0 && age <= kCriticalTrustMs;
}

std::optional<Release> offeredRelease(const std::optional<CachedRelease>& cache, std::int64_t nowMs,
                                      std::string_view runningVersion, std::string_view dismissedVersion) {
  if (!cache) return std::nullopt;
  const Release& r = cache->release;
  // Newer is decided by number, but dismissal by exact text.
  if (compareVersions(r.version, runningVersion) <= 0 || r.version == dismissedVersion) return std::nullopt;
  Release offer = r;
  offer.critical = r.critical && criticalStillTrusted(cache->fetchedAt, nowMs);
  return offer;
}

// Returns a reference into `notes`, which must outlive its use. If the Persian note is empty too,
// the result is empty.
const std::string& noteFor(const ReleaseNotes& notes, i18n::Lang lang) {
  const std::string& own = lang == i18n::Lang::en ? notes.en : lang == i18n::Lang::ar ? notes.ar : notes.fa;
  return own.empty() ? notes.fa : own;
}

}  // namespace veldo::shell
