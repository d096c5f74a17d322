/*
 * Calls `undo.run` and `undo.state` by name through a registry and compares replies and events as
 * exact text. The one test follows an entry from a pending push, through the write that confirms
 * it, to its undo and a second undo that finds nothing.
 */
#include "core/undo/undo_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::undo {
namespace {

class UndoApiTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerUndoApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
  }
  void TearDown() override {
    // The stack's destructor takes its listeners off the store, so the context holding the stack
    // goes while the store is still there.
    ctx_.reset();
    StoreTest::TearDown();
  }
  std::string call(std::string_view name) { return toJsonText(registry_.call(*ctx_, name, JsonObject{})); }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& e : events_.waitAfter(seen_, 0)) {
      out.push_back(e.name + " " + e.data);
      // Remembering the last sequence number makes each call return only what was published since
      // the call before.
      seen_ = e.seq;
    }
    return out;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::uint64_t seen_ = 0;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(UndoApiTest, PushTellsThePageAndUndoRunsOnceWithItsCounter) {
  EXPECT_EQ(call("undo.state"), R"({"ok":true,"count":0,"counter":0,"lastPushAt":0})");

  api::Context copy = *ctx_;  // an operation's context: the same stack
  pushUndo(copy, i18n::t("undoOps.entry"));
  EXPECT_TRUE(events().empty()) << "told only once the change lands";
  // This commit confirms the pending push, and only then is the event published, with the clock's
  // time in milliseconds.
  ASSERT_TRUE(store().writeJson("veldo:main:tasks", JsonArray{JsonObject{{"id", "k"}}}));
  EXPECT_EQ(events(), std::vector<std::string>{R"(undoPushed {"at":1709280930123})"});
  EXPECT_EQ(call("undo.state"), R"({"ok":true,"count":1,"counter":0,"lastPushAt":1709280930123})");

  // Read after the write, so that the single step expected below belongs to `undo.run`.
  std::uint64_t revision = store().dataRevision();
  EXPECT_EQ(call("undo.run"), R"({"ok":true,"message":"Undone: Stock entry"})");
  EXPECT_EQ(events(), std::vector<std::string>{R"(undo {"counter":1})"});
  EXPECT_EQ(store().dataRevision(), revision + 1);
  // The key was absent at the push, so undoing removes it instead of leaving an empty list.
  EXPECT_FALSE(store().has("veldo:main:tasks"));
  EXPECT_EQ(call("undo.state"), R"({"ok":true,"count":0,"counter":1,"lastPushAt":0})");

  EXPECT_EQ(call("undo.run"), R"({"ok":false,"error":"Nothing to undo."})");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(store().dataRevision(), revision + 1);
}

}  // namespace
}  // namespace veldo::undo
