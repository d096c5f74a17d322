/*
 * Checks the update rules on plain values, then runs check() and install() against a real HTTP
 * server on loopback. The fixture gives each test a temporary folder with a small "executable", a
 * port of its own and a signing key. The server reads feed_ and package_ when a request arrives,
 * so a test chooses the answer by assigning feed_ before it calls check(). Install tests compare
 * the executable's bytes and the folder listing as well as the returned text, so a half-finished
 * replacement or a leftover temporary file shows up.
 */
#include "host/updater.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "host/minisign_test_support.hpp"

namespace veldo::host {
namespace {

using host::testing::encodeBase64;
using host::testing::TestSigner;

TEST(UpdaterRules, ReleaseVersionsAreThreeNumbersComparedFromTheLeft) {
  struct Case {
    const char* candidate;
    const char* running;
    bool newer;
  };
  // The candidate is judged strictly and the running version leniently. "1.122.1" beats "1.122"
  // because the latter reads as 1.122.0, while "1.123" is turned down for its shape although 123
  // is greater than 122.
  const Case cases[] = {
      {"1.123.0", "1.122.0", true},     {"1.122.0", "1.122.0", false},
      {"1.121.9", "1.122.0", false},    {"1.122.1", "1.122", true},  // missing fields of the running version are 0
      {"1.122.0", "1.122", false},      {"2.0.0", "1.999.999", true},
      {"1.10.0", "1.9.0", true},         // numbers, not texts
      {"1.122.1", "1.122.0-dev", true},  // a non-numeric field counts as 0
      {"1.123", "1.122.0", false},       // not a release version
      {"1.123.0.1", "1.122.0", false},  {"v1.123.0", "1.122.0", false},
      {"1..3", "1.0.0", false},         {"1.123.0 ", "1.122.0", false},
      {"1.-1.0", "1.0.0", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isNewerVersion(c.candidate, c.running), c.newer) << c.candidate << " vs " << c.running;
}

TEST(UpdaterRules, PackagesComeOverHttpsOrFromThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"https://releases.example.com/veldo-1.123.0", true},
      {"HTTPS://releases.example.com:8443/v", true},
      {"http://127.0.0.1:8080/pkg", true},
      {"http://localhost/pkg", true},
      {"http://LOCALHOST:1/pkg", true},
      {"http://example.com/pkg", false},
      {"http://127.0.0.2/pkg", false},
      {"http://localhost.example.com/pkg", false},
      {"http://127.0.0.1@example.com/pkg", false},  // the host is example.com
      {"https://user@example.com/pkg", false},
      {"http://127.0.0.1:80x/pkg", false},
      {"ftp://example.com/pkg", false},
      {"file:///usr/bin/veldo", false},
      {"https:///pkg", false},
      {"https://exa mple.com/pkg", false},
      {"example.com/pkg", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(isAllowedUpdateUrl(url), allowed) << url;
}

TEST(UpdaterRules, ProgressMeterCountsToNinetyNineUntilFinished) {
  enum Kind { Start, Chunk, Finish };
  struct Step {
    // What `n` means depends on the kind: the announced total for Start, the chunk's length for
    // Chunk, and unused for Finish.
    Kind kind;
    std::uint64_t n;
    // The value expected right after this step.
    int percent;
  };
  // Each inner list is the life of one meter. In the first, the total is 200: 1 byte gives (200 +
  // 200) / 400 = 1, 99 bytes give (19800 + 200) / 400 = 50, and 199 bytes give 100, capped to 99.
  // In the third, 4 of 1000 gives 1800 / 2000 = 0 and 5 gives 2000 / 2000 = 1.
  const std::vector<std::vector<Step>> cases = {
      {{Start, 200, 0}, {Chunk, 1, 1}, {Chunk, 98, 50}, {Chunk, 100, 99}, {Chunk, 1, 99}, {Finish, 0, 100}},
      {{Start, 3, 0}, {Chunk, 1, 33}, {Chunk, 1, 67}, {Finish, 0, 100}},    // rounded, not cut
      {{Start, 1000, 0}, {Chunk, 4, 0}, {Chunk, 1, 1}},                     // 0.5 % rounds up
      {{Start, 0, 0}, {Chunk, 500, 0}, {Chunk, 500, 0}, {Finish, 0, 100}},  // no length given
      {{Start, 10, 0}, {Chunk, 25, 99}},                                    // more than announced
      {{Start, 10, 0}, {Chunk, 5, 50}, {Start, 100, 0}, {Chunk, 5, 5}},     // a new start resets
      {{Finish, 0, 100}, {Start, 10, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    ProgressMeter meter;
    // Before start() the total is 0, which reads as unknown and so gives 0.
    EXPECT_EQ(meter.percent(), 0);
    for (size_t s = 0; s < cases[i].size(); ++s) {
      const Step& step = cases[i][s];
      if (step.kind == Start) meter.start(step.n);
      if (step.kind == Chunk) meter.add(step.n);
      if (step.kind == Finish) meter.finish();
      EXPECT_EQ(meter.percent(), step.percent) << "case " << i << " step " << s;
    }
  }
}

// Opened as binary so that the bytes compare exactly. A file that cannot be opened yields an empty
// string, which then fails the caller's comparison.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A release site on loopback serving a feed and a package, and an "executable" to replace.
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the final name into its argument, so this has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/veldo-updater-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    exe_ = dir_ + "/veldo";
    writeExe(kOldExe);

    // More than 300 KiB, so that the download has room to report steps between 0 and 100. The
    // numbered lines make the content differ along its length, so pieces written in the wrong
    // order would not match.
    for (size_t i = 0; package_.size() < 300 * 1024; ++i) package_ += "new build line " + std::to_string(i) + "\n";
    server_.Get("/releases/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(feed_, "application/json");
    });
    server_.Get("/pkg", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(package_, "application/octet-stream");
    });
    // Serves the same bytes without a Content-Length, which leaves the progress meter with no
    // total to measure against.
    server_.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
        // Sends pieces of 64 KiB; the last one is cut to what remains.
        for (size_t at = 0; at < package_.size(); at += 64 * 1024)
          sink.write(package_.data() + at, std::min<size_t>(64 * 1024, package_.size() - at));
        sink.done();
        return true;
      });
    });
    // Bound before the thread starts, so the port number is known and base() can be used as soon
    // as SetUp() returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void TearDown() override {
    // stop() makes listen_after_bind() return; without it the join would wait forever. The
    // handlers use members of this fixture, so the thread has to end before they are destroyed.
    server_.stop();
    thread_.join();
    std::filesystem::remove_all(dir_);
  }

  void writeExe(const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its mode is set.
    std::ofstream(exe_, std::ios::binary) << text;
    ::chmod(exe_.c_str(), 0755);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  UpdateConfig config() const {
    UpdateConfig c;
    c.feedUrl = base() + "/releases/latest.json";
    c.publicKey = signer_.publicKeyBase64();
    c.executablePath = exe_;
    c.platform = "linux-x86_64";
    c.runningVersion = "1.122.0";
    return c;
  }
  // A feed offering `version` with one platform entry.
  static std::string feed(const std::string& version, const std::string& url, const std::string& signatureField,
                          const std::string& platform = "linux-x86_64") {
    // The arguments are pasted in without JSON escaping, so they must hold no quotes or
    // backslashes. That is why the signature is passed as base64 and not as its multi-line text.
    return R"({"version":")" + version + R"(","notes":"Faster reports","pub_date":"2025-01-01T00:00:00Z",)" +
           R"("platforms":{")" + platform + R"(":{"url":")" + url + R"(","signature":")" + signatureField + R"("}}})";
  }
  // Bypasses the feed, so install() can be given offers that check() would never make. The version
  // is a filler here, as install() does not read it.
  UpdateOffer offerFor(const std::string& path, const std::string& signature) const {
    return UpdateOffer{"1.123.0", base() + path, signature, ""};
  }
  std::set<std::string> folder() const {
    std::set<std::string> names;
    // The iterator also lists names that start with a dot, as the updater's temporary file does,
    // so a leftover one would appear in the set.
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  mode_t exeMode() const {
    struct stat st {};
    ::stat(exe_.c_str(), &st);
    // Drops the file type bits and keeps the permissions, so the result compares directly with
    // 0755.
    return st.st_mode & 07777;
  }

  static constexpr const char* kOldExe = "#!/bin/sh\necho old build\n";
  TestSigner signer_;
  std::string dir_;
  std::string exe_;
  std::string package_;
  std::string feed_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(Updater, CheckOffersOnlyANewerSignedPackageForThisPlatform) {
  const std::string sigText = signer_.sign(package_);
  const std::string sigField = encodeBase64(sigText);
  const std::string pkg = base() + "/pkg";
  struct Case {
    const char* name;
    std::string feed;
    bool offered;
  };
  // check() reads only the feed, so the row with a package on releases.example.com passes without
  // that host being contacted.
  const Case cases[] = {
      {"newer", feed("1.123.0", pkg, sigField), true},
      {"newer, package on https", feed("2.0.0", "https://releases.example.com/veldo", sigField), true},
      {"the running version", feed("1.122.0", pkg, sigField), false},
      {"older", feed("1.121.9", pkg, sigField), false},
      {"two-field version", feed("1.123", pkg, sigField), false},
      {"prefixed version", feed("v1.123.0", pkg, sigField), false},
      {"only another platform", feed("1.123.0", pkg, sigField, "windows-x86_64"), false},
      {"package over plain http elsewhere", feed("1.123.0", "http://releases.example.com/veldo", sigField), false},
      {"no signature", feed("1.123.0", pkg, ""), false},
      {"signature not base64", feed("1.123.0", pkg, "not base64!"), false},
      {"no platforms", R"({"version":"1.123.0","notes":""})", false},
      {"platforms not an object", R"({"version":"1.123.0","platforms":["linux-x86_64"]})", false},
      {"version not a text", R"({"version":1.123,"platforms":{}})", false},
      {"not JSON", "<html>maintenance</html>", false},
  };
  for (const auto& c : cases) {
    feed_ = c.feed;
    UpdateCheck result = check(config());
    EXPECT_EQ(result.offer.has_value(), c.offered) << c.name << ": " << result.reason;
    // Offer and reason exclude each other: a refused feed must say why, and an accepted one leaves
    // the reason empty.
    EXPECT_EQ(result.reason.empty(), c.offered) << c.name;
  }

  feed_ = feed("1.123.0", pkg, sigField);
  UpdateCheck result = check(config());
  ASSERT_TRUE(result.offer);
  EXPECT_EQ(result.offer->version, "1.123.0");
  EXPECT_EQ(result.offer->url, pkg);
  // The offer carries the decoded signature text, not the base64 field from the feed.
  EXPECT_EQ(result.offer->signature, sigText);
  EXPECT_EQ(result.offer->notes, "Faster reports");
}

TEST_F(Updater, CheckAsksNothingWithoutAFeedOrKey) {
  struct Case {
    const char* name;
    std::function<void(UpdateConfig&)> edit;
  };
  // The feed itself is a good one, so each refusal below comes from the edit to the configuration.
  feed_ = feed("1.123.0", base() + "/pkg", encodeBase64(signer_.sign(package_)));
  // The first three edits are refused before any request. The fourth gets an error status from the
  // running server, and the last finds no server to answer.
  const Case cases[] = {
      {"no feed", [](UpdateConfig& c) { c.feedUrl.clear(); }},
      {"no key", [](UpdateConfig& c) { c.publicKey.clear(); }},
      {"a broken key", [](UpdateConfig& c) { c.publicKey = "RWQ"; }},
      {"feed missing on the server", [this](UpdateConfig& c) { c.feedUrl = base() + "/releases/none.json"; }},
      {"feed on nothing", [](UpdateConfig& c) { c.feedUrl = "http://127.0.0.1:1/latest.json"; }},
  };
  for (const auto& c : cases) {
    UpdateConfig cfg = config();
    c.edit(cfg);
    UpdateCheck result = check(cfg);
    EXPECT_FALSE(result.offer) << c.name;
    EXPECT_FALSE(result.reason.empty()) << c.name;
  }
}

TEST_F(Updater, InstallReplacesTheExecutableWithAVerifiedPackage) {
  feed_ = feed("1.123.0", base() + "/pkg", encodeBase64(signer_.sign(package_)));
  UpdateCheck offered = check(config());
  ASSERT_TRUE(offered.offer) << offered.reason;
  std::vector<int> progress;
  EXPECT_EQ(install(config(), *offered.offer, [&](int p) { progress.push_back(p); }), "");

  EXPECT_EQ(readFile(exe_), package_);
  // The temporary file starts out as 0700, so this also shows that the mode was widened before the
  // rename.
  EXPECT_EQ(exeMode(), 0755u);
  EXPECT_EQ(folder(), std::set<std::string>{"veldo"});
  ASSERT_GE(progress.size(), 3u);  // 0, steps on the way, 100
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  for (size_t i = 0; i + 1 < progress.size(); ++i) {
    EXPECT_LE(progress[i], 99);
    // Strictly rising values show that a percentage is not repeated when several chunks leave it
    // unchanged.
    EXPECT_LT(progress[i], progress[i + 1]);  // reported only when it moves
  }
}

// A rename onto the given path would turn the link into a regular file and leave its target old;
// resolving the path first avoids both, and the checks below look at each.
TEST_F(Updater, InstallThroughALinkReplacesTheFileItPointsTo) {
  std::string link = dir_ + "/veldo-link";
  ASSERT_EQ(::symlink(exe_.c_str(), link.c_str()), 0);
  UpdateConfig cfg = config();
  cfg.executablePath = link;
  // A null callback is allowed: install() tests it before calling.
  EXPECT_EQ(install(cfg, offerFor("/pkg", signer_.sign(package_)), nullptr), "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(exe_), package_);
}

TEST_F(Updater, InstallRefusesAnythingNotVerifiedAndLeavesTheExecutableAsItWas) {
  TestSigner other;
  std::string tampered = package_;
  // One flipped bit keeps the length equal, so a signature made over this copy is well formed and
  // fails only on the content the server sends.
  tampered[1000] ^= 0x01;
  struct Case {
    const char* name;
    UpdateOffer offer;
    // Just the beginning is compared, because the rest can hold details such as key numbers.
    std::string reason;  // its beginning
  };
  const Case cases[] = {
      {"no signature", offerFor("/pkg", ""), "package has no signature"},
      {"a malformed signature", offerFor("/pkg", "untrusted comment: x\n"), "package signature: "},
      {"signed by another key", offerFor("/pkg", other.sign(package_)), "package signature: signed with key"},
      {"signature of other bytes", offerFor("/pkg", signer_.sign(tampered)), "package signature: signature does not"},
      {"the legacy form of other bytes", offerFor("/pkg", signer_.sign(tampered, false)),
       "package signature: signature does not"},
      {"a changed trusted comment",
       offerFor("/pkg",
                [&] {
                  std::string s = signer_.sign(package_);
                  // Both texts are ten characters long, so the layout stays intact. The package's
                  // own signature still matches, which leaves the separate signature over the
                  // trusted comment to catch the change.
                  s.replace(s.find("file:veldo"), 10, "file:other");
                  return s;
                }()),
       "package signature: trusted comment"},
      {"package missing on the server", offerFor("/missing", signer_.sign(package_)), "download answered 404"},
      {"package over plain http elsewhere",
       UpdateOffer{"1.123.0", "http://releases.example.com/veldo", signer_.sign(package_), ""},
       "package address is not allowed"},
  };
  for (const auto& c : cases) {
    std::vector<int> progress;
    std::string reason = install(config(), c.offer, [&](int p) { progress.push_back(p); });
    EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.name << ": " << reason;
    EXPECT_EQ(readFile(exe_), kOldExe) << c.name;
    EXPECT_EQ(exeMode(), 0755u) << c.name;
    EXPECT_EQ(folder(), std::set<std::string>{"veldo"}) << c.name;
    // A refused package may have been downloaded in full, but 100 is reserved for a finished
    // replacement.
    for (int p : progress) EXPECT_LE(p, 99) << c.name;
  }

  // A folder the updater cannot write to changes nothing either.
  if (::geteuid() != 0) {
    ::chmod(dir_.c_str(), 0555);
    // With the folder at 0555 the temporary file cannot be created. Root is not held back by these
    // bits, hence the condition around this part. The mode is restored before the assertions so
    // that TearDown() can delete the folder.
    std::string reason = install(config(), offerFor("/pkg", signer_.sign(package_)), nullptr);
    ::chmod(dir_.c_str(), 0755);
    EXPECT_NE(reason, "");
    EXPECT_EQ(readFile(exe_), kOldExe);
  }
}

TEST_F(Updater, WithoutAnAnnouncedLengthProgressStaysAtZeroUntilTheEnd) {
  std::vector<int> progress;
  EXPECT_EQ(install(config(), offerFor("/chunked", signer_.sign(package_)), [&](int p) { progress.push_back(p); }), "");
  // The first report is 0, each chunk gives 0 again and is not repeated, and finish() adds the
  // 100, so exactly two values arrive.
  EXPECT_EQ(progress, (std::vector<int>{0, 100}));
  EXPECT_EQ(readFile(exe_), package_);
}

}  // namespace
}  // namespace veldo::host
