/*
 * Runs the release operations through a registry against a test store, with a scripted function in
 * place of the network GET. Most cases use a context without a core loop, so a check fetches,
 * applies its answer and publishes "update" before the call returns. What the next check receives
 * is set in `next_`, and the store's clock is moved by hand to age the cache. The last case runs a
 * real core loop and holds the GET back with promises to fix the order of events between threads.
 */
#include "core/shell/release_api.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "cloud/server_url.hpp"
#include "core/api/build_settings.hpp"
#include "core/api/core_loop.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/shell/release_check.hpp"
#include "core/store/test_support.hpp"

namespace veldo::shell {
namespace {

constexpr std::int64_t kHour = 60LL * 60 * 1000;
// Its host must be among the release hosts given in SetUp, or cleanRelease drops the url and the
// expected offer text no longer matches.
const std::string kUrl = "https://dl.veldo.app/releases/veldo-99.0.0.AppImage";

net::HttpResponse answer(int status, std::string body) {
  net::HttpResponse res;
  res.status = status;
  res.body = std::move(body);
  return res;
}

net::HttpResponse offline() {
  net::HttpResponse res;
  res.error = "offline";
  return res;
}

// The version goes into the JSON unescaped, so pass only plain text. The Arabic note is left empty
// on purpose, to reach the fallback in noteFor.
std::string releaseBody(const std::string& version, bool critical) {
  return R"({"ok":true,"release":{"version":")" + version + R"(","critical":)" + (critical ? "true" : "false") +
         R"(,"url":")" + kUrl + R"(","notes":{"fa":"رفع خطا","en":"Fixes","ar":""}}})";
}

class ReleaseApiTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    registerReleaseApi(registry_);
    setReleaseServer(cloud::serverBase);  // as the program is wired
    setReleaseHostsForTest("dl.veldo.app");
    // Setting the fetch also clears what pages were last told, so a test does not compare its
    // first offer with one announced in an earlier test.
    setReleaseFetchForTest([this](const net::HttpRequest& req) {
      ++fetches_;
      lastRequest_ = req;
      return next_;
    });
    previousLang_ = i18n::currentLang();
    i18n::setCurrentLang(i18n::Lang::en);
  }
  // The hooks are globals that outlive the fixture, and the fetch lambda holds `this`; it has to
  // be replaced before the fixture is destroyed.
  void TearDown() override {
    setReleaseFetchForTest(nullptr);
    setReleaseHostsForTest(std::nullopt);
    i18n::setCurrentLang(previousLang_);
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    // No loop is given here, so update.check runs to its end in this thread. The body is
    // dereferenced right after parsing and must therefore be valid JSON.
    api::Context ctx{store(), events_};
    return registry_.call(ctx, name, *parseJsonText(body)).as_object();
  }
  // A check with this answer; whether it published "update".
  bool checkWith(net::HttpResponse res) {
    next_ = std::move(res);
    // Taken before the call, so that only events published by this check are counted.
    auto seq = events_.lastSeq();
    EXPECT_TRUE(call("update.check").at("ok").as_bool());
    return updateEvents(seq) > 0;
  }
  int updateEvents(std::uint64_t afterSeq) {
    int n = 0;
    for (const auto& e : events_.waitAfter(afterSeq, 0)) n += e.name == "update";
    return n;
  }
  Json offer() { return call("update.state").at("offer"); }

  api::Registry registry_;
  api::EventHub events_;
  net::HttpResponse next_;
  net::HttpRequest lastRequest_;
  int fetches_ = 0;
  i18n::Lang previousLang_ = i18n::Lang::en;
};

TEST_F(ReleaseApiTest, NoUsableServerMeansNoCheckAndNoOffer) {
  // The case expects no server at all, which it cannot count on when the build carries a usable
  // address of its own.
  if (!cloud::cleanServerUrl(build::kCloudUrl).empty()) GTEST_SKIP() << "built with a cloud service";
  for (const char* url : {"", "http://cloud.veldo.app", "ftp://x.y"}) {
    ASSERT_TRUE(store().writeText(cloud::kSyncUrlKey, url));
    EXPECT_FALSE(checkWith(answer(200, releaseBody("99.0.0", false))));
    // The scripted answer is a valid release, so a count of 0 shows that the check stopped at the
    // empty base address, before the fetch.
    EXPECT_EQ(fetches_, 0) << url;
  }
  // A cache from a server that is no longer set is not offered either.
  ASSERT_TRUE(
      store().writeJson(kLatestReleaseKey, cacheRecord(Release{"99.0.0", false, "", {}}, store::testing::kTestMs)));
  EXPECT_TRUE(offer().is_null());
}

TEST_F(ReleaseApiTest, CheckCachesTheReleaseAndOffersIt) {
  // The spaces and the trailing slash are deliberate: the requested address expected below has
  // neither.
  ASSERT_TRUE(store().writeText(cloud::kSyncUrlKey, " http://127.0.0.1:39017/ "));
  EXPECT_TRUE(offer().is_null());
  EXPECT_TRUE(checkWith(answer(200, releaseBody("99.0.0", true))));
  EXPECT_EQ(lastRequest_.method, "GET");
  EXPECT_EQ(lastRequest_.url, "http://127.0.0.1:39017/api/app/latest");
  EXPECT_EQ(lastRequest_.timeoutMs, 30000);

  // Compared as text, so the order in which offerJson adds its members matters here too.
  EXPECT_EQ(toJsonText(offer()), R"({"version":"99.0.0","critical":true,"url":")" + kUrl +
                                     R"(","notes":"Fixes","versionText":"99.0.0","currentText":")" VELDO_VERSION
                                     R"("})");
  EXPECT_EQ(call("update.state").at("percentTexts").as_array().size(), 101u);
  auto cached = store().readJson(kLatestReleaseKey).as_object();
  EXPECT_EQ(cached.at("fetchedAt").as_int64(), store::testing::kTestMs);

  // Arabic has no note of its own: the Persian one, with Persian digits in the versions.
  i18n::setCurrentLang(i18n::Lang::ar);
  // Changing the language does not count as a changed offer: offerText writes all three notes as
  // they are, not the one chosen for the page. The repeated check below therefore stays silent.
  auto ar = offer().as_object();
  EXPECT_EQ(jsonString(ar, "notes"), "رفع خطا");
  EXPECT_EQ(jsonString(ar, "versionText"), "۹۹.۰.۰");
  EXPECT_EQ(call("update.state").at("percentTexts").as_array().at(45), "۴۵");

  // The same answer again changes nothing the page shows.
  EXPECT_FALSE(checkWith(answer(200, releaseBody("99.0.0", true))));
}

TEST_F(ReleaseApiTest, UnreachableKeepsTheCacheButNotAnOldCriticalFlag) {
  ASSERT_TRUE(store().writeText(cloud::kSyncUrlKey, "http://localhost:39017"));
  ASSERT_TRUE(checkWith(answer(200, releaseBody("99.0.0", true))));
  const std::string cachedText = readText(kLatestReleaseKey);

  // Three ways to be Unreachable: a network error, a status of 500 or more even with a valid body,
  // and a 200 whose body is not JSON.
  for (auto res : {offline(), answer(502, releaseBody("99.1.0", false)), answer(200, "<html>")}) {
    EXPECT_FALSE(checkWith(res));
    EXPECT_EQ(readText(kLatestReleaseKey), cachedText);
  }
  EXPECT_TRUE(offer().at("critical").as_bool());

  // A week and an hour later, still unreachable: an ordinary banner, and the page hears so.
  setTime(store::testing::kTestMs + 169 * kHour);
  // 169 hours is past the 168-hour limit. The check writes nothing, but the offer now reads
  // critical false while the announced text still says true, so "update" is published.
  EXPECT_TRUE(checkWith(offline()));
  EXPECT_FALSE(offer().at("critical").as_bool());
  EXPECT_EQ(offer().at("version"), "99.0.0");

  // Reachable again: the fresh answer is trusted as critical.
  EXPECT_TRUE(checkWith(answer(200, releaseBody("99.0.0", true))));
  EXPECT_TRUE(offer().at("critical").as_bool());
}

TEST_F(ReleaseApiTest, InvalidAnswerForgetsTheCache) {
  ASSERT_TRUE(store().writeText(cloud::kSyncUrlKey, "http://localhost:39017"));
  // The first body lacks a true `ok`, the second has a version of two fields; both are Invalid.
  // The cache is filled anew in each round, so each body has something to remove.
  for (const char* body : {R"({"ok":false})", R"({"ok":true,"release":{"version":"99.0"}})"}) {
    ASSERT_TRUE(checkWith(answer(200, releaseBody("99.0.0", false))));
    EXPECT_TRUE(checkWith(answer(200, body))) << body;
    EXPECT_FALSE(store().has(kLatestReleaseKey)) << body;
    EXPECT_TRUE(offer().is_null());
  }
}

TEST_F(ReleaseApiTest, DismissedVersionIsNotOfferedAgainButANewerOneIs) {
  ASSERT_TRUE(store().writeText(cloud::kSyncUrlKey, "http://localhost:39017"));
  ASSERT_TRUE(checkWith(answer(200, releaseBody("99.0.0", false))));

  const std::string bad = i18n::t("errors.badRequest");
  for (const char* body : {"{}", R"({"version":99})", R"({"version":"99.0"})"})
    EXPECT_EQ(jsonString(call("update.dismiss", body), "error"), bad) << body;
  EXPECT_FALSE(offer().is_null());

  auto seq = events_.lastSeq();
  EXPECT_TRUE(call("update.dismiss", R"({"version":"99.0.0"})").at("ok").as_bool());
  EXPECT_EQ(updateEvents(seq), 1);
  EXPECT_EQ(readText(kDismissedReleaseKey), "99.0.0");
  EXPECT_TRUE(offer().is_null());
  // The answer is cached again, but the offer is "null" before and after, so there is nothing to
  // announce.
  EXPECT_FALSE(checkWith(answer(200, releaseBody("99.0.0", true))));  // even as critical

  EXPECT_TRUE(checkWith(answer(200, releaseBody("99.0.1", false))));
  EXPECT_EQ(offer().at("version"), "99.0.1");
}

// On the running core the GET waits on a worker thread and its result comes back to the
// core thread; a result that arrives after the loop has ended is dropped.
TEST_F(ReleaseApiTest, CheckWaitsOffTheCoreThread) {
  ASSERT_TRUE(store().writeText(cloud::kSyncUrlKey, "http://localhost:39017"));
  // Holds the GET open until set_value below. The state is shared with the lambda because the
  // worker thread runs its own copy of the fetch function.
  auto release = std::make_shared<std::promise<void>>();
  auto released = release->get_future().share();
  auto fetchThread = std::make_shared<std::atomic<std::thread::id>>();
  auto fetchCount = std::make_shared<std::atomic<int>>(0);
  setReleaseFetchForTest([released, fetchThread, fetchCount](const net::HttpRequest&) {
    *fetchThread = std::this_thread::get_id();
    ++*fetchCount;
    released.wait();
    return answer(200, releaseBody("99.0.0", false));
  });

  auto loop = std::make_unique<api::CoreLoop>();
  api::Context ctx{store(), events_, loop.get()};
  auto seq = events_.lastSeq();
  // The loop answers other calls while the GET is waiting; a second check is not doubled.
  loop->call([&] { startReleaseCheck(ctx); });
  // The first check has set `checking` and its GET is still blocked, so this one returns without
  // fetching; the count of 1 below proves it.
  loop->call([&] { registry_.call(ctx, "update.check", JsonObject{}); });
  EXPECT_TRUE(loop->call([&] { return registry_.call(ctx, "update.state", JsonObject{}).at("offer").is_null(); }));

  release->set_value();
  auto events = events_.waitAfter(seq, 5000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front().name, "update");
  EXPECT_EQ(fetchCount->load(), 1);
  // A default thread id means no thread, so this shows that the fetch stored its own id.
  EXPECT_NE(fetchThread->load(), std::thread::id());
  std::thread::id coreThread = loop->call([] { return std::this_thread::get_id(); });
  EXPECT_NE(fetchThread->load(), coreThread);
  EXPECT_EQ(loop->call([&] {
    return toJsonText(registry_.call(ctx, "update.state", JsonObject{}).at("offer").at("version"));
  }),
            "\"99.0.0\"");

  // A check still waiting when the loop ends: its result goes nowhere.
  auto late = std::make_shared<std::promise<void>>();
  // Set by the fetch just before it returns, which tells the test that the worker has got past its
  // wait.
  auto lateDone = std::make_shared<std::promise<void>>();
  setReleaseFetchForTest([wait = late->get_future().share(), lateDone](const net::HttpRequest&) {
    wait.wait();
    lateDone->set_value();
    return answer(200, releaseBody("99.9.0", false));
  });
  loop->call([&] { registry_.call(ctx, "update.check", JsonObject{}); });
  // The GET is still blocked at this point, so ending the loop must not wait for the worker;
  // otherwise the test would hang before reaching set_value.
  loop.reset();
  late->set_value();
  lateDone->get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the worker try to post
  // Had the late result been applied, the cache would hold 99.9.0.
  EXPECT_EQ(jsonString(store().readJson(kLatestReleaseKey).as_object(), "version"), "99.0.0");
}

}  // namespace
}  // namespace veldo::shell
