/*
 * Checks what StateNotices publishes after commits, a refused commit, an undo, a bare revision
 * change and a workspace switch. The fixture ties one store, one hub and one StateNotices
 * together; published() triggers a notice and collects the new events, and told() reduces a single
 * event to its keys and stores. Both also move the baseline, so a test calls published() to
 * discard its setup before the step it checks.
 */
#include "core/api/state_event.hpp"

#include <gtest/gtest.h>

#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::api {
namespace {

using store::testing::obj;

const std::string kProducts = "veldo:main:products";
const std::string kTxns = "veldo:main:transactions";

class StateNoticesTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    undo::registerUndoApi(registry_);
    ctx_ = std::make_unique<Context>(Context{store(), hub_});
    notices_ = std::make_unique<StateNotices>(store(), hub_);
  }
  void TearDown() override {
    // notices_ keeps a reference to the store, so it is released before the base fixture's
    // teardown.
    notices_.reset();
    ctx_.reset();
    StoreTest::TearDown();
  }
  // The "state" events published since the last look, as their JSON texts.
  std::vector<std::string> published() {
    notices_->publishIfChanged();
    std::vector<std::string> out;
    for (const auto& e : hub_.eventsAfter(seen_)) {
      // Moves past events of other names too, so the next call starts after everything already
      // looked at.
      seen_ = e.seq;
      if (e.name == "state") out.push_back(e.data);
    }
    return out;
  }
  // The one state event's keys and stores ("-" when it has none).
  std::string told() {
    auto events = published();
    // Zero or several events come back as a count, which matches no expected text and shows in the
    // failure message.
    if (events.size() != 1) return "events: " + std::to_string(events.size());
    auto data = parseJsonText(events[0])->as_object();
    if (!data.contains("keys")) return "-";
    return toJsonText(data.at("keys")) + " " + toJsonText(data.at("stores"));
  }
  // Both keys go into one batch, so a sale is one commit: the write sequence rises by 1, not 2.
  bool sell(std::string_view id) {
    store::Batch batch(store());
    batch.put(kProducts, obj(R"({"id":"p1","name":"Tea","stock":4})"));
    batch.put(kTxns, obj(std::string(R"({"id":")") + std::string(id) + R"(","productId":"p1","qty":1})"),
              store::Place::Front);
    return batch.commit();
  }

  Registry registry_;
  EventHub hub_;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<StateNotices> notices_;
  std::uint64_t seen_ = 0;
};

TEST_F(StateNoticesTest, AWriteTellsExactlyItsKeysOnceAndAFailedWriteTellsNothing) {
  ASSERT_TRUE(sell("t1"));
  auto events = published();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], R"({"revision":0,"writes":1,"since":0,"keys":["veldo:main:products","veldo:main:transactions"],)"
                       R"("stores":["products","transactions"]})");
  EXPECT_TRUE(published().empty());  // nothing moved since

  // The refused commit must leave the write sequence where it was; otherwise the next publish
  // would announce a sale that was never stored.
  store().failWritesForTest(store::WriteFailure::Error);
  EXPECT_FALSE(sell("t2"));
  store().failWritesForTest(store::WriteFailure::None);
  EXPECT_TRUE(published().empty());

  // Writes between two events are told together; another workspace's store and a global
  // key are keys, not stores of the page's workspace.
  ASSERT_TRUE(store().writeJson("veldo:w2:persons", JsonArray{JsonObject{{"name", "Sara"}}}));
  ASSERT_TRUE(store().writeText("veldo:main:invoiceseq:1403", "7"));
  ASSERT_TRUE(sell("t3"));
  // The keys come sorted, not in the order written: veldo:w2:persons was written first but stands
  // last. The stores list drops it because its workspace is w2, and drops the invoiceseq key as
  // well.
  EXPECT_EQ(told(),
            R"(["veldo:main:invoiceseq:1403","veldo:main:products","veldo:main:transactions","veldo:w2:persons"] )"
            R"(["products","transactions"])");
}

TEST_F(StateNoticesTest, AnUndoTellsTheKeysItRestored) {
  ASSERT_TRUE(store().writeJson(kProducts, JsonArray{obj(R"({"id":"p1","name":"Tea","stock":5})")}));
  ASSERT_TRUE(store().writeJson("veldo:main:persons", JsonArray{JsonObject{{"name", "Sara"}}}));
  // Takes the setup writes out of the way; persons was written there, so its absence below shows
  // that the undo did not touch it.
  published();
  undo::pushUndo(*ctx_, "sale");
  ASSERT_TRUE(sell("t1"));
  published();

  auto r = registry_.call(*ctx_, "undo.run", JsonObject{});
  ASSERT_EQ(r.at("ok"), true) << toJsonText(r);
  std::string restored = told();
  // told() puts one space between the two arrays, so the text after the last space is the stores
  // list.
  EXPECT_EQ(restored.substr(restored.rfind(' ') + 1), R"(["products","transactions"])") << restored;
  EXPECT_NE(restored.find(kProducts), std::string::npos);
  EXPECT_NE(restored.find(kTxns), std::string::npos);
  EXPECT_EQ(restored.find("persons"), std::string::npos);
}

TEST_F(StateNoticesTest, ChangesNoKeyDescribesTellNoKeysSoPagesReadEverything) {
  store().bumpDataRevision();  // moved without a write
  EXPECT_EQ(told(), "-");

  auto other = store::createWorkspace(store(), "Branch");
  ASSERT_TRUE(other);
  // Creating the workspace is announced here, so that the next event covers the switch alone.
  published();
  ASSERT_TRUE(store::setCurrentWorkspace(store(), other->id));
  EXPECT_EQ(told(), "-");

  // The next write in the new workspace is told by its keys again.
  ASSERT_TRUE(store().writeJson(store::storeKey(store(), "accounts"), JsonArray{JsonObject{{"id", "a1"}}}));
  // The event after the switch took the new workspace as baseline, so accounts now counts as one
  // of its stores.
  EXPECT_EQ(told(), R"(["veldo:)" + other->id + R"(:accounts"] ["accounts"])");
}

TEST_F(StateNoticesTest, TheGreetingCarriesTheStateWithoutKeys) {
  ASSERT_TRUE(sell("t1"));
  store().bumpDataRevision();
  EXPECT_EQ(toJsonText(notices_->current()), R"({"revision":1,"writes":1})");
}

}  // namespace
}  // namespace veldo::api
