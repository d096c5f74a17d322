/*
 * Tables of inputs and expected results follow a release announcement from reply text to offer.
 * readReleaseReply sorts the answer, cleanRelease checks its fields, cacheRecord and
 * readCachedRelease store it and read it back, and offeredRelease decides whether to show it. The
 * helpers for versions, addresses and notes have their own tests. The tests share only the
 * constants below and take the time as a fixed value, so no network or real clock is involved.
 */
#include "core/shell/release_check.hpp"

#include <gtest/gtest.h>

#include "core/store/test_support.hpp"

namespace veldo::shell {
namespace {

using store::testing::obj;

constexpr std::string_view kHosts = "dl.veldo.app, Mirror.Veldo.app";
// Milliseconds, 3,600,000 per hour, the same unit as kNow, so the two can be added and subtracted
// directly.
constexpr std::int64_t kHour = 60LL * 60 * 1000;
// The cache test spells this time out as 1709280930123, so a different value here needs that text
// changed too.
constexpr std::int64_t kNow = store::testing::kTestMs;

// Two rules of different strictness: isReleaseVersion wants exactly three groups of ASCII digits,
// while compareVersions accepts looser text such as "1.122" or "1.122.x" and still gives an order.
TEST(ReleaseCheck, VersionsAreThreeNumbersComparedFromTheLeft) {
  struct {
    const char* version;
    bool valid;
  } forms[] = {
      {"1.2.3", true},   {"0.0.0", true},   {"10.200.3000", true}, {"1.2", false},    {"1.2.3.4", false},
      {"v1.2.3", false}, {"1..3", false},   {"1.2.x", false},      {" 1.2.3", false}, {"1.2.3-beta", false},
      {"", false},       {"1.2.3.", false}, {"١.٢.٣", false},
  };
  for (const auto& f : forms) EXPECT_EQ(isReleaseVersion(f.version), f.valid) << f.version;

  // Against the running version 1.122.0; missing and non-numeric fields count as 0.
  struct {
    const char* other;
    // The sign of other compared with 1.122.0: 1 is newer, 0 equal, -1 older. Fields compare as
    // numbers, not text, so "01.122.000" is equal and 1220 is above 122. The twenty-digit field
    // exceeds 64 bits and must still count as newer rather than wrap around.
    int sign;
  } order[] = {
      {"1.122", 0},
      {"1.122.0", 0},
      {"1.122.1", 1},
      {"1.123.0", 1},
      {"2.0.0", 1},
      {"1.121.9", -1},
      {"1.122.x", 0},
      {"1.122.0.1", 1},
      {"01.122.000", 0},
      {"1.1220.0", 1},
      {"99999999999999999999.0.0", 1},
  };
  for (const auto& o : order) {
    // Only the sign of the result matters, so it is reduced to -1, 0 or 1: a result of 7 gives 1 -
    // 0 = 1.
    int c = compareVersions(o.other, "1.122.0");
    EXPECT_EQ((c > 0) - (c < 0), o.sign) << o.other;
    // Swapping the arguments must flip the sign, which shows that missing and odd fields are
    // treated alike on both sides.
    int back = compareVersions("1.122.0", o.other);
    EXPECT_EQ((back > 0) - (back < 0), -o.sign) << o.other;
  }
}

// One failing part refuses the whole address. Scheme, host and file ending ignore case, but the
// path does not, so "/Releases/" is refused. The ending is judged on the path alone:
// "veldo.exe?from=banner" is kept, and "veldo.txt?file=veldo.exe" is refused.
TEST(ReleaseCheck, PackageUrlsOnlyOnOwnHostsUnderReleases) {
  // This is 30 characters long, so the longest kept address gets 500 - 30 - 4 = 466 letters before
  // its ".exe". The rows compute that from base.size(), so they stay at the limit if the host
  // changes.
  const std::string base = "https://dl.veldo.app/releases/";
  struct {
    std::string url;
    bool kept;
  } cases[] = {
      {base + "veldo-1.2.3.exe", true},
      {"https://mirror.veldo.app/releases/1.2.3/veldo.AppImage", true},
      {"HTTPS://DL.VELDO.APP/releases/veldo.DEB", true},
      {base + "veldo.TAR.GZ", true},
      {"https://dl.veldo.app:443/releases/veldo.exe", true},
      {base + "veldo.exe?from=banner", true},
      {"http://dl.veldo.app/releases/veldo.exe", false},  // not HTTPS
      {"ftp://dl.veldo.app/releases/veldo.exe", false},
      {"https://evil.app/releases/veldo.exe", false},
      {"https://dl.veldo.app.evil.app/releases/veldo.exe", false},
      {"https://veldo.app/releases/veldo.exe", false},
      {"https://dl.veldo.app@evil.app/releases/veldo.exe", false},
      {"https://dl.veldo.app:99999/releases/veldo.exe", false},
      {"https://dl.veldo.app/downloads/veldo.exe", false},  // wrong path
      {"https://dl.veldo.app/Releases/veldo.exe", false},
      {"https://dl.veldo.app/releases/../admin/veldo.exe", false},
      {"https://dl.veldo.app/veldo.exe", false},
      {base + "veldo.zip", false},  // wrong ending
      {base + "veldo.exe.txt", false},
      {base + "veldo.txt?file=veldo.exe", false},
      {base + ".exe", false},
      {base + "my veldo.exe", false},
      {"https://dl.veldo.app?/releases/veldo.exe", false},
      {base + std::string(500 - base.size() - 4, 'a') + ".exe", true},   // 500 characters
      {base + std::string(501 - base.size() - 4, 'a') + ".exe", false},  // too long
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isReleaseUrl(c.url, kHosts), c.kept) << c.url;
  EXPECT_FALSE(isReleaseUrl(base + "veldo.exe", ""));  // a build without release hosts opens none
  // A list of nothing but separators and spaces must count as no hosts, the same as an empty list.
  EXPECT_FALSE(isReleaseUrl(base + "veldo.exe", " , "));
}

// The version decides whether there is a release at all. Any other unusable field only falls back
// to its default: critical to false, the url to none, a note to empty text.
TEST(ReleaseCheck, CleanedReleaseKeepsOnlyWhatCanBeTrusted) {
  const std::string url = "https://dl.veldo.app/releases/veldo.deb";
  struct Case {
    std::string json;
    // Empty when the release is refused as a whole. Comparing the written text also fixes the
    // order of the fields, and that a missing url is left out while empty notes are still written.
    std::optional<std::string> cleaned;  // releaseJson of the result
  } cases[] = {
      {R"({"version":"1.123.0","critical":true,"url":")" + url + R"(","notes":{"fa":"ف","en":"e","ar":"ع"}})",
       R"({"version":"1.123.0","critical":true,"url":")" + url + R"(","notes":{"fa":"ف","en":"e","ar":"ع"}})"},
      // Only the JSON value true is critical.
      {R"({"version":"1.123.0","critical":"true"})",
       R"({"version":"1.123.0","critical":false,"notes":{"fa":"","en":"","ar":""}})"},
      {R"({"version":"1.123.0","critical":1})",
       R"({"version":"1.123.0","critical":false,"notes":{"fa":"","en":"","ar":""}})"},
      // A refused address drops the url and keeps the rest.
      {R"({"version":"1.123.0","url":"https://evil.app/releases/veldo.deb","notes":{"fa":"ف","en":"e"}})",
       R"({"version":"1.123.0","critical":false,"notes":{"fa":"ف","en":"e","ar":""}})"},
      {R"({"version":"1.123.0","url":5,"notes":{"fa":7,"en":null,"ar":["x"]}})",
       R"({"version":"1.123.0","critical":false,"notes":{"fa":"","en":"","ar":""}})"},
      {R"({"version":"1.123.0","notes":"new"})",
       R"({"version":"1.123.0","critical":false,"notes":{"fa":"","en":"","ar":""}})"},
      {R"({"version":"1.2","critical":true})", std::nullopt},
      {R"({"version":"1.2.3.4"})", std::nullopt},
      {R"({"version":"v1.2.3"})", std::nullopt},
      {R"({"version":123})", std::nullopt},
      {R"({"critical":true})", std::nullopt},
      {R"("1.2.3")", std::nullopt},
  };
  for (const auto& c : cases) {
    // The parse result is dereferenced unchecked, so each row must be valid JSON. Wrong shapes,
    // such as the bare text "1.2.3", are for cleanRelease to refuse.
    auto r = cleanRelease(*parseJsonText(c.json), kHosts);
    EXPECT_EQ(r ? std::optional(toJsonText(releaseJson(*r))) : std::nullopt, c.cleaned) << c.json;
  }
}

// The limit counts code points, neither bytes nor UTF-16 units. 2001 Persian letters are 4002
// bytes and are cut to 4000, while 2000 emoji, 8000 bytes, stay whole.
TEST(ReleaseCheck, NotesAreCutToTwoThousandCodePoints) {
  // cutNote takes a pointer so that an absent note can be passed as null; this wraps plain text
  // for it.
  auto cut = [](const std::string& text) {
    Json note(text);
    return cutNote(&note);
  };
  std::string persian;
  for (int i = 0; i < 2001; ++i) persian += "ب";  // two bytes each
  std::string emoji;
  for (int i = 0; i < 2000; ++i) emoji += "😀";  // four bytes each
  EXPECT_EQ(cut(persian), persian.substr(0, 4000));
  EXPECT_EQ(cut(emoji), emoji);
  // One character past the limit is dropped without splitting the four bytes of the emoji before
  // it.
  EXPECT_EQ(cut(emoji + "x"), emoji);
  EXPECT_EQ(cut("short"), "short");
  EXPECT_EQ(cutNote(nullptr), "");
}

// Unreachable covers no connection, the 5xx answers and a body that is not JSON. Invalid means
// that JSON arrived but holds no usable release, even with status 404. The status outranks the
// body: 503 with a good release is still Unreachable.
TEST(ReleaseCheck, AnswersAreReleasesInvalidOrUnreachable) {
  const std::string good = R"({"ok":true,"release":{"version":"1.123.0"}})";
  struct {
    int status;
    std::string body;
    // Set only in the rows with status 0, where no HTTP answer came.
    const char* error;
    ReplyKind kind;
  } cases[] = {
      {200, good, "", ReplyKind::Release},
      {0, "", "offline", ReplyKind::Unreachable},
      {0, "", "timeout", ReplyKind::Unreachable},
      {503, good, "", ReplyKind::Unreachable},
      {500, R"({"ok":false})", "", ReplyKind::Unreachable},
      {200, "<html>busy</html>", "", ReplyKind::Unreachable},
      {200, "", "", ReplyKind::Unreachable},
      {200, R"({"ok":false})", "", ReplyKind::Invalid},
      {404, R"({"ok":false,"error":"none"})", "", ReplyKind::Invalid},
      {200, R"({"ok":true})", "", ReplyKind::Invalid},
      {200, R"({"ok":"true","release":{"version":"1.123.0"}})", "", ReplyKind::Invalid},
      {200, R"({"release":{"version":"1.123.0"}})", "", ReplyKind::Invalid},
      {200, R"({"ok":true,"release":{"version":"1.123"}})", "", ReplyKind::Invalid},
      {200, R"({"ok":true,"release":null})", "", ReplyKind::Invalid},
      {200, "[]", "", ReplyKind::Invalid},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readReleaseReply(c.status, c.body, c.error, kHosts).kind, c.kind) << c.status << " " << c.body;
  // The loop compares kinds only; this checks that the release itself comes along.
  EXPECT_EQ(readReleaseReply(200, good, "", kHosts).release.version, "1.123.0");
}

// A record without a usable version reads as none, but a bad time only loses the time.
TEST(ReleaseCheck, CacheRoundTripsAndUnusableRecordsReadAsNone) {
  Release r{"1.123.0", true, "https://dl.veldo.app/releases/veldo.exe", {"ف", "e", "ع"}};
  // The record is flat: fetchedAt sits beside the release's own fields in one object.
  Json stored = cacheRecord(r, kNow);
  EXPECT_EQ(toJsonText(stored),
            R"({"version":"1.123.0","critical":true,"url":"https://dl.veldo.app/releases/veldo.exe",)"
            R"("notes":{"fa":"ف","en":"e","ar":"ع"},"fetchedAt":1709280930123})");
  auto back = readCachedRelease(stored, kHosts);
  // Stops the test here on failure, because the next lines dereference back.
  ASSERT_TRUE(back);
  EXPECT_EQ(toJsonText(releaseJson(back->release)), toJsonText(releaseJson(r)));
  EXPECT_EQ(back->fetchedAt, kNow);

  // The stored record is cleaned again: a build with other release hosts drops the url.
  EXPECT_EQ(readCachedRelease(stored, "other.app")->release.url, "");
  for (const char* damaged : {"null", "{}", R"("1.123.0")", R"({"version":"1.123"})"})
    EXPECT_FALSE(readCachedRelease(*parseJsonText(damaged), kHosts)) << damaged;
  // A text, a negative number and a number beyond the 64-bit range each read as 0, which the offer
  // test below treats as having no time.
  for (const char* time : {R"("1709280930123")", "-5", "1e300"})
    EXPECT_EQ(
        readCachedRelease(obj(std::string(R"({"version":"1.123.0","fetchedAt":)") + time + "}"), kHosts)->fetchedAt, 0)
        << time;
}

// A version is offered when it is newer than the running one and is not the dismissed one;
// dismissal holds even for a critical release. The critical mark survives only while the cache is
// 0 to 168 hours old, that is up to 604,800,000 ms inclusive. One millisecond more makes the offer
// ordinary but does not withdraw it.
TEST(ReleaseCheck, OfferFollowsVersionDismissalAndTheCriticalAge) {
  // The url and notes stay empty, so these rows also show that an offer does not depend on either.
  auto cache = [](const char* version, bool critical, std::int64_t fetchedAt) {
    return std::optional(CachedRelease{Release{version, critical, "", {}}, fetchedAt});
  };
  struct Case {
    const char* what;
    std::optional<CachedRelease> cache;
    const char* dismissed;
    bool offered;
    bool critical;
  } cases[] = {
      {"newer, critical, fresh", cache("1.123.0", true, kNow), "", true, true},
      {"critical at exactly 168 hours", cache("1.123.0", true, kNow - 168 * kHour), "", true, true},
      {"critical cache older than 168 hours is ordinary", cache("1.123.0", true, kNow - 168 * kHour - 1), "", true,
       false},
      {"critical cache without a time is ordinary", cache("1.123.0", true, 0), "", true, false},
      {"critical cache stamped in the future is ordinary", cache("1.123.0", true, kNow + kHour), "", true, false},
      {"ordinary stays ordinary", cache("2.0.0", false, kNow), "", true, false},
      {"the running version", cache("1.122.0", true, kNow), "", false, false},
      {"an older version", cache("1.121.9", false, kNow), "", false, false},
      {"dismissed", cache("1.123.0", true, kNow), "1.123.0", false, false},
      {"another version dismissed", cache("1.123.1", false, kNow), "1.123.0", true, false},
      {"no cache", std::nullopt, "", false, false},
  };
  for (const auto& c : cases) {
    auto offer = offeredRelease(c.cache, kNow, "1.122.0", c.dismissed);
    EXPECT_EQ(offer.has_value(), c.offered) << c.what;
    // Without an offer there is nothing to compare, so the critical column has no effect in rows
    // that expect none.
    if (offer) {
      EXPECT_EQ(offer->critical, c.critical) << c.what;
    }
  }
}

// An empty note is replaced by the Persian one, whichever language was asked for. If that is empty
// too, the result is empty text.
TEST(ReleaseCheck, NotesFallBackToPersian) {
  ReleaseNotes notes{"فارسی", "", "عربي"};
  EXPECT_EQ(noteFor(notes, i18n::Lang::en), "فارسی");
  EXPECT_EQ(noteFor(notes, i18n::Lang::ar), "عربي");
  EXPECT_EQ(noteFor(notes, i18n::Lang::fa), "فارسی");
  EXPECT_EQ(noteFor(ReleaseNotes{"", "", ""}, i18n::Lang::en), "");
}

}  // namespace
}  // namespace veldo::shell
