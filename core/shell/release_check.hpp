#pragma once
// The release notice: what the cloud service says about the newest release, cleaned of
// anything the program must not trust, cached for when the service cannot be reached, and
// what of it is offered to the user.
//
// The service answers GET <base>/api/app/latest with
//   {ok: true, release: {version, critical, url, notes: {fa, en, ar}}}.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/i18n/messages.hpp"
#include "core/store/json_text.hpp"

namespace veldo::shell {

inline constexpr std::string_view kLatestReleaseKey = "veldo:applatest";               // JSON
inline constexpr std::string_view kDismissedReleaseKey = "veldo:applatest:dismissed";  // plain text
inline constexpr std::string_view kLatestReleasePath = "/api/app/latest";
inline constexpr int kReleaseCheckEveryMs = 300000;
inline constexpr int kReleaseCheckTimeoutMs = 30000;
// A cached critical flag is trusted this long; after that the release is an ordinary one.
inline constexpr std::int64_t kCriticalTrustMs = 168LL * 60 * 60 * 1000;
inline constexpr std::size_t kNoteMaxCodePoints = 2000;
inline constexpr std::size_t kReleaseUrlMaxLength = 500;

struct ReleaseNotes {
  std::string fa, en, ar;
};

struct Release {
  std::string version;  // three dot-separated numbers
  bool critical = false;
  std::string url;  // empty when the service gave none the program may open
  ReleaseNotes notes;
};

// "1.2.3": exactly three dot-separated runs of ASCII digits.
bool isReleaseVersion(std::string_view version);

// Compares dot-separated numbers from the left; a missing or non-numeric field counts as
// 0, so 1.2 == 1.2.0. Returns <0, 0 or >0.
int compareVersions(std::string_view a, std::string_view b);

// An HTTPS address on one of the release hosts (comma-separated names, matched whole and
// without regard to case), whose path lies under /releases/ and ends in .exe, .deb,
// .AppImage or .tar.gz (any case), at most 500 characters.
bool isReleaseUrl(std::string_view url, std::string_view releaseHosts);

// A note text cut to 2000 code points; anything that is not a text gives "".
std::string cutNote(const Json* note);

// The release as the program keeps it: nothing when the version is not valid; a url that
// fails isReleaseUrl is dropped, the rest kept. `critical` only for the JSON value true.
std::optional<Release> cleanRelease(const Json& release, std::string_view releaseHosts);

// What one answer of the service means.
enum class ReplyKind {
  Release,      // a valid release: cache it
  Invalid,      // an answer without ok/release, or an invalid release: forget the cache
  Unreachable,  // no answer, a server failure (5xx) or not JSON: keep the cache
};
struct ReleaseReply {
  ReplyKind kind = ReplyKind::Unreachable;
  Release release;  // for ReplyKind::Release
};
// `networkError` is non-empty when no answer came.
ReleaseReply readReleaseReply(int status, std::string_view body, std::string_view networkError,
                              std::string_view releaseHosts);

// The cache record: the cleaned release plus `fetchedAt` (milliseconds).
JsonObject releaseJson(const Release& release);
JsonObject cacheRecord(const Release& release, std::int64_t fetchedAt);
struct CachedRelease {
  Release release;
  std::int64_t fetchedAt = 0;  // 0 when the record carries no usable time
};
// The cached release, cleaned again (the stored record is not trusted more than the
// service); nothing when absent or unusable.
std::optional<CachedRelease> readCachedRelease(const Json& stored, std::string_view releaseHosts);

// Whether a cached critical flag still counts at `nowMs`: only while the cache is at
// most 168 hours old (a time stamp in the future is not trusted either).
bool criticalStillTrusted(std::int64_t fetchedAt, std::int64_t nowMs);

// The release to offer: newer than the running version and not the dismissed one, with
// the critical flag after the 168-hour rule. Nothing otherwise.
std::optional<Release> offeredRelease(const std::optional<CachedRelease>& cache, std::int64_t nowMs,
                                      std::string_view runningVersion, std::string_view dismissedVersion);

// The note in a language, Persian when that one is empty.
const std::string& noteFor(const ReleaseNotes& notes, i18n::Lang lang);

}  // namespace veldo::shell
