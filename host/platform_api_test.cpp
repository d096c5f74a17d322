/*
 * Runs the registered desktop operations against a fake desktop and a fake updater whose fields
 * each test sets. Requests go through call(), which runs them on the core loop as the program
 * does, and the results of background jobs are picked up with waitEvent(). The events are read in
 * order through one shared position, so the order of the waits in a test matters.
 */
#include "host/platform_api.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/api/core_loop.hpp"
#include "core/api/events.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/test_support.hpp"

namespace veldo::host {
namespace {

// A desktop whose services answer as the test says.
class FakeDesktop : public Platform {
 public:
  bool isDesktop() const override { return desktop; }
  std::string notify(const std::string& title, const std::string&) override {
    lastTitle = title;
    return notifyResult;
  }
  bool openExternal(const std::string& url) override {
    opened = url;
    return true;
  }
  bool revealFile(const std::string&) override { return false; }
  std::optional<bool> autostartEnabled() override { return autostart; }
  bool setAutostart(bool on) override {
    if (!autostartWritable) return false;
    autostart = on;
    return true;
  }
  void relaunch() override { ++relaunched; }
  void closeWindow() override {}

  bool desktop = true;
  std::string notifyResult = "sent";
  std::string lastTitle, opened;
  std::optional<bool> autostart = false;
  bool autostartWritable = true;
  // Atomic because the loop's delayed call raises it while the test's own thread polls it.
  std::atomic<int> relaunched{0};
};

class FakeUpdater : public SelfUpdater {
 public:
  // Leaves the reason untouched, so a missing version would count as "nothing newer" and not as a
  // failed check.
  std::optional<std::string> check(std::string*) override { return version; }
  bool install(const std::function<void(int)>& progress, std::string* why) override {
    // Four different values, all reported before install() returns, so none is dropped as a
    // repeat.
    for (int p : {0, 40, 99, 100}) progress(p);
    if (!succeed && why) *why = "signature does not verify";
    return succeed;
  }
  std::optional<std::string> version = "1.123.0";
  bool succeed = true;
};

class PlatformApiTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    clock::setForTest(nullptr);  // the operations remember when they checked
    registerPlatformApi(registry_, desktop_, &updater_, loop_);
  }
  void TearDown() override {
    // The loop stops before the base class tears down, because posted work may still write to the
    // store.
    loop_.stop();
    StoreTest::TearDown();
  }
  // The body must be valid JSON, since the parsed value is used unchecked, and the reply must be
  // an object.
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    return loop_.call([&] {
      api::Context ctx{store(), events_, &loop_};
      return registry_.call(ctx, name, *parseJsonText(body)).as_object();
    });
  }
  // The next event of this name within a few seconds.
  std::optional<JsonObject> waitEvent(const std::string& name) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      for (const auto& e : events_.waitAfter(seen_, 200)) {
        // Moves past each event looked at, also those with another name, so a skipped event cannot
        // be waited for later. Events after the match stay unread for the next wait.
        seen_ = e.seq;
        if (e.name == name) return parseJsonText(e.data)->as_object();
      }
    }
    return std::nullopt;
  }

  FakeDesktop desktop_;
  FakeUpdater updater_;
  api::Registry registry_;
  api::EventHub events_;
  api::CoreLoop loop_;
  std::uint64_t seen_ = 0;
};

TEST_F(PlatformApiTest, StartAtLoginReportsTheHostStateOrTheEnvironmentError) {
  EXPECT_FALSE(call("desktop.autostart.get").at("enabled").as_bool());
  EXPECT_TRUE(call("desktop.autostart.set", R"({"enabled":true})").at("enabled").as_bool());
  EXPECT_EQ(desktop_.autostart, true);

  desktop_.autostartWritable = false;
  // The refused change must be reported to the caller and also leave exactly one entry in the
  // error log.
  auto refused = call("desktop.autostart.set", R"({"enabled":false})");
  EXPECT_FALSE(refused.at("ok").as_bool());
  EXPECT_EQ(jsonString(refused, "error"), i18n::t("settings.autoStartErr"));
  EXPECT_EQ(logged("autostart").size(), 1u);

  desktop_.autostart.reset();  // this environment cannot tell
  EXPECT_EQ(jsonString(call("desktop.autostart.get"), "error"), i18n::t("settings.autoStartErr"));
  // The fake now has an answer again, so the failure can only come from not being on a desktop.
  desktop_.desktop = false;  // a browser
  desktop_.autostart = true;
  EXPECT_FALSE(call("desktop.autostart.get").at("ok").as_bool());
}

TEST_F(PlatformApiTest, NotificationsAndTheOpenerPassOnlyWhatTheyMay) {
  desktop_.notifyResult = "unsupported";
  EXPECT_EQ(jsonString(call("desktop.notify", R"({"title":"Veldo","body":"hi"})"), "result"), "unsupported");
  EXPECT_EQ(desktop_.lastTitle, "Veldo");
  EXPECT_FALSE(call("desktop.notify", R"({"body":"no title"})").at("ok").as_bool());

  EXPECT_TRUE(call("desktop.openExternal", R"({"url":"https://example.com/x"})").at("opened").as_bool());
  desktop_.opened.clear();
  EXPECT_FALSE(call("desktop.openExternal", R"({"url":"file:///bin/sh"})").at("opened").as_bool());
  EXPECT_EQ(desktop_.opened, "");  // never reached the system opener
}

TEST_F(PlatformApiTest, ACheckAnswersThroughTheEventStreamAndThenFromMemory) {
  EXPECT_EQ(jsonString(call("desktop.update.check"), "state"), "checking");
  auto found = waitEvent("updateChecked");
  ASSERT_TRUE(found);
  EXPECT_EQ(jsonString(*found, "version"), "1.123.0");
  // Comes well within the minute for which a result stays fresh, so the answer is given at once
  // and no second check runs.
  auto again = call("desktop.update.check");
  EXPECT_EQ(jsonString(again, "state"), "done");
  EXPECT_TRUE(again.at("available").as_bool());
}

TEST_F(PlatformApiTest, AnInstallReportsProgressAndRelaunchesOnlyWhenItSucceeded) {
  // Nothing found yet: nothing to install.
  EXPECT_FALSE(call("desktop.update.install").at("ok").as_bool());
  call("desktop.update.check");
  ASSERT_TRUE(waitEvent("updateChecked"));

  updater_.succeed = false;
  EXPECT_TRUE(call("desktop.update.install").at("ok").as_bool());
  // Waiting for "updateDone" also reads past the progress events of the failed install. The wait
  // for "updateProgress" further down therefore finds the first one of the second install, with 0
  // percent.
  auto failed = waitEvent("updateDone");
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->at("ok").as_bool());
  EXPECT_EQ(jsonString(*failed, "error"), i18n::t("update.failed"));
  EXPECT_EQ(logged("update.install"), std::vector<std::string>{"signature does not verify"});

  updater_.succeed = true;
  // Starts a new job and is not taken for a repeat, because the installing flag was cleared before
  // the failure was published.
  call("desktop.update.install");
  auto progress = waitEvent("updateProgress");
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->at("percent").as_int64(), 0);
  auto done = waitEvent("updateDone");
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->at("ok").as_bool());
  // The relaunch comes 500 ms after "updateDone". Polling 50 times at 50 ms allows up to 2.5
  // seconds but ends as soon as it has happened.
  for (int i = 0; i < 50 && desktop_.relaunched == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(desktop_.relaunched.load(), 1);
}

TEST_F(PlatformApiTest, OutsideTheDesktopThereIsNothingToInstall) {
  desktop_.desktop = false;
  EXPECT_FALSE(call("desktop.info").at("desktop").as_bool());
  // Outside the desktop the reply is final and no "updateChecked" event follows, although an
  // updater is registered and has a version to offer.
  EXPECT_FALSE(call("desktop.update.check").at("available").as_bool());
  EXPECT_EQ(jsonString(call("desktop.update.install"), "error"), "not-desktop");
}

}  // namespace
}  // namespace veldo::host
