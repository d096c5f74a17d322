/*
 * Decides whether a feed offers a usable newer release, and swaps its package in for the
 * executable. check() validates the configuration, fetches the feed and passes the text to
 * readFeed(), which yields an offer or a reason. install() repeats the key, signature and address
 * checks on the offer it is given, streams the package into a temporary file, verifies the bytes
 * read back and then renames. The order matters: the executable is not touched before the
 * signature holds, and the temporary file removes itself on each return before the rename.
 */
#include "host/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/api/build_settings.hpp"
#include "core/net/http_client.hpp"
#include "core/shell/release_check.hpp"
#include "core/store/base64.hpp"
#include "core/store/json_text.hpp"
#include "host/minisign.hpp"

namespace veldo::host {
namespace {

constexpr int kFeedTimeoutMs = 30000;
constexpr std::uint64_t kMaxFeedBytes = 1u << 20;
// The whole download; packages are tens of MiB and links can be slow.
constexpr int kPackageTimeoutMs = 30 * 60 * 1000;

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// write() may take fewer bytes than asked, so the loop goes on with the remainder; a call
// interrupted by a signal is retried.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// pread() takes its own offset, so the file position left at the end by the writes does not
// matter. Reaching the end before `size` bytes counts as failure.
bool readAll(int fd, std::string& out, std::uint64_t size) {
  out.assign(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// The package being downloaded: removed again unless it was put in place.
class TempFile {
 public:
  explicit TempFile(std::string pattern) : path_(std::move(pattern)) {
    // mkostemp() writes the chosen name over the X's in path_ itself, so path_ is the real file
    // name afterwards. On failure it is cleared, which leaves the destructor nothing to unlink.
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) path_.clear();
  }
  ~TempFile() {
    closeFd();
    if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // May be called twice: install() closes early to see the result, and the destructor then finds
  // fd_ at -1 and does nothing.
  bool closeFd() {
    if (fd_ < 0) return true;
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

// Makes the rename itself durable. Failures are ignored because the new executable is already in
// place by then.
void syncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

UpdateConfig buildUpdateConfig(std::string executablePath) {
  UpdateConfig config;
  config.feedUrl = build::kUpdateFeed;
  config.publicKey = build::kUpdatePublicKey;
  config.executablePath = std::move(executablePath);
  return config;
}

bool isNewerVersion(std::string_view candidate, std::string_view running) {
  return shell::isReleaseVersion(candidate) && shell::compareVersions(candidate, running) > 0;
}

bool isAllowedUpdateUrl(std::string_view url) {
  // Without the unsigned cast, bytes above 0x7f would be negative where char is signed and would
  // be refused as control characters.
  if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
    return false;
  size_t sep = url.find("://");
  if (sep == std::string_view::npos) return false;
  std::string scheme = lower(url.substr(0, sep));
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // A user name ("http://127.0.0.1@elsewhere/") would hide the real host.
  if (authority.find('@') != std::string_view::npos) return false;
  size_t colon = authority.find(':');
  std::string host = lower(authority.substr(0, colon));
  if (colon != std::string_view::npos && !isDigits(authority.substr(colon + 1))) return false;
  if (host.empty() || host.front() == '[') return false;
  if (scheme == "https") return true;
  // The whole host is compared, so "localhost.example.com" does not pass as this machine.
  return scheme == "http" && (host == "127.0.0.1" || host == "localhost");
}

UpdateCheck readFeed(const UpdateConfig& config, std::string_view feedText) {
  UpdateCheck result;
  auto json = parseJsonText(feedText);
  if (!json || !json->is_object()) {
    result.reason = "feed is not a JSON object";
    return result;
  }
  const JsonObject& feed = json->get_object();
  std::string version(jsonString(feed, "version"));
  if (!shell::isReleaseVersion(version)) {
    result.reason = "feed version \"" + version + "\" is not a release version";
    return result;
  }
  if (!isNewerVersion(version, config.runningVersion)) {
    result.reason = "no newer release (feed " + version + ", running " + config.runningVersion + ")";
    return result;
  }
  // Points into `json`, which therefore has to stay alive until the offer is built.
  const JsonObject* entry = nullptr;
  if (auto* platforms = feed.if_contains("platforms"); platforms && platforms->is_object())
    if (auto* e = platforms->get_object().if_contains(config.platform); e && e->is_object()) entry = &e->get_object();
  if (!entry) {
    result.reason = "feed has no package for " + config.platform;
    return result;
  }
  std::string url(jsonString(*entry, "url"));
  if (!isAllowedUpdateUrl(url)) {
    result.reason = "package address is not allowed: \"" + url + "\"";
    return result;
  }
  std::string_view encoded = jsonString(*entry, "signature");
  if (encoded.empty()) {
    result.reason = "package has no signature";
    return result;
  }
  auto signature = store::decodeBase64(encoded);
  if (!signature || signature->empty()) {
    result.reason = "package signature is not base64";
    return result;
  }
  // The signature is only decoded here; its format and validity are judged in install().
  result.offer = UpdateOffer{version, url, std::move(*signature), std::string(jsonString(feed, "notes"))};
  return result;
}

UpdateCheck check(const UpdateConfig& config) {
  UpdateCheck result;
  if (config.feedUrl.empty() || config.publicKey.empty()) {
    result.reason = "no update feed or key in this build";
    return result;
  }
  std::string error;
  // The parsed key is not used here: a key that install() would refuse stops the check before any
  // request is sent.
  if (!minisign::parsePublicKey(config.publicKey, &error)) {
    result.reason = "update key: " + error;
    return result;
  }
  if (!isAllowedUpdateUrl(config.feedUrl)) {
    result.reason = "feed address is not allowed";
    return result;
  }
  net::HttpRequest req;
  req.url = config.feedUrl;
  req.headers = {{"Accept", "application/json"}};
  req.timeoutMs = kFeedTimeoutMs;
  req.maxBytes = kMaxFeedBytes;
  net::HttpResponse res = net::request(req);
  if (!res.error.empty()) {
    result.reason = "feed: " + res.error;
    return result;
  }
  if (!res.ok()) {
    result.reason = "feed answered " + std::to_string(res.status);
    return result;
  }
  return readFeed(config, res.body);
}

void ProgressMeter::start(std::uint64_t total) {
  total_ = total;
  received_ = 0;
  finished_ = false;
}

void ProgressMeter::add(std::uint64_t length) { received_ += length; }

void ProgressMeter::finish() { finished_ = true; }

// With a total of 3, one byte gives (200 + 3) / 6 = 33 and two give (400 + 3) / 6 = 67. Rounding
// could reach 100 early: 997 of 1000 gives 200400 / 2000 = 100, which the cap turns into 99.
int ProgressMeter::percent() const {
  if (finished_) return 100;
  if (total_ == 0) return 0;
  if (received_ >= total_) return 99;
  // received / total × 100 rounded half up, in integers so that 0.5 % is exactly 1.
  return static_cast<int>(std::min<std::uint64_t>(99, (received_ * 200 + total_) / (2 * total_)));
}

std::string install(const UpdateConfig& config, const UpdateOffer& offer, const ProgressCallback& progress) {
  // Everything that can be refused without the package is refused first.
  std::string error;
  auto key = minisign::parsePublicKey(config.publicKey, &error);
  if (!key) return "update key: " + error;
  if (offer.signature.empty()) return "package has no signature";
  auto signature = minisign::parseSignature(offer.signature, &error);
  if (!signature) return "package signature: " + error;
  if (!isAllowedUpdateUrl(offer.url)) return "package address is not allowed";
  if (config.executablePath.empty()) return "no executable to replace";

  // Replace the file itself, not a link to it.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(config.executablePath.c_str(), nullptr), std::free);
  if (!real) return systemError("executable " + config.executablePath);
  std::string exe = real.get();
  struct stat st {};
  if (::stat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "executable is not a regular file";
  // realpath() returns an absolute path, so a slash is found. For a file directly under the root
  // it is at 0, where the plain substr() would give an empty folder name.
  size_t slash = exe.rfind('/');
  std::string dir = slash == 0 ? "/" : exe.substr(0, slash);

  // Next to the executable, so that the rename stays on one file system.
  TempFile tmp(dir + "/." + exe.substr(slash + 1) + ".update-XXXXXX");
  if (tmp.fd() < 0) return systemError("cannot create a file in " + dir);
  // Owner only while the content is unverified; the usual 0755 is set after the signature has been
  // checked.
  if (::fchmod(tmp.fd(), 0700) != 0) return systemError("chmod");

  ProgressMeter meter;
  // No percentage equals -1, so the first report, normally 0, gets through.
  int reported = -1;
  auto report = [&] {
    int p = meter.percent();
    if (p == reported) return;
    reported = p;
    if (progress) progress(p);
  };

  // Filled when onChunk returns false, and looked at first after the download so that it takes
  // precedence over the error in the response.
  std::string writeError;
  net::HttpRequest req;
  req.url = offer.url;
  req.timeoutMs = kPackageTimeoutMs;
  req.maxBytes = kMaxPackageBytes;
  net::DownloadHandlers handlers;
  handlers.onStart = [&](std::uint64_t total) {
    meter.start(total);
    report();
  };
  handlers.onChunk = [&](std::string_view chunk) {
    // An oversized announced length is refused at the first chunk, before anything is written.
    // With no announced length the total is 0 and passes, leaving req.maxBytes as the limit.
    if (meter.total() > kMaxPackageBytes) {
      writeError = "package is larger than 512 MiB";
      return false;
    }
    if (!writeAll(tmp.fd(), chunk)) {
      writeError = systemError("writing the package");
      return false;
    }
    meter.add(chunk.size());
    report();
    return true;
  };
  net::HttpResponse res = net::download(req, handlers);
  if (!writeError.empty()) return writeError;
  if (res.error == "too-large") return "package is larger than 512 MiB";
  if (!res.error.empty()) return "download: " + res.error;
  if (!res.ok()) return "download answered " + std::to_string(res.status);
  if (meter.received() == 0) return "package is empty";

  // Verify what is on disk, the very bytes that are renamed into place.
  std::string package;
  // received() counts just the chunks written in full, so it is the length expected on disk.
  if (!readAll(tmp.fd(), package, meter.received())) return systemError("reading the package back");
  std::string refused = minisign::verify(*key, *signature, package);
  if (!refused.empty()) return "package signature: " + refused;
  package.clear();
  package.shrink_to_fit();

  // The data is flushed before the rename; otherwise a crash could leave the executable's name on
  // a file whose content never reached the disk.
  if (::fsync(tmp.fd()) != 0) return systemError("fsync");
  if (::fchmod(tmp.fd(), 0755) != 0) return systemError("chmod");
  if (!tmp.closeFd()) return systemError("close");
  // rename() swaps the name in one step, so the path refers to either the old file or the new one.
  // A process already running the old file keeps it.
  if (::rename(tmp.path().c_str(), exe.c_str()) != 0) return systemError("replacing " + exe);
  tmp.keep();
  syncFolder(dir);

  // 100 is reported only from here, so a callback that sees it knows the executable has been
  // replaced.
  meter.finish();
  report();
  return "";
}

}  // namespace veldo::host
