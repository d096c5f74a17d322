/*
 * Runs the corrections of a recorded movement through the registry against the fixture's store and
 * checks what the records hold afterwards. SetUp commits the same small shop before each test, so
 * balances, stock and the number of entries can be compared with known starting values. The
 * history calls and undo.run share one registry and one context, which lets a test take back what
 * an earlier call wrote. Messages are compared in English, so the language is set before the first
 * call.
 */
#include "history/history_actions_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/locks.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/test_support.hpp"
#include "core/store/tombstones.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::history {
namespace {

// rice 10; cash 1000; Sara owes 60 from s1, a sale of 2 rice for 100 with 40 in cash.
class HistoryActions : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerHistoryActions(registry_);
    undo::registerUndoApi(registry_);
    // Built from store(), so it has to come after StoreTest::SetUp.
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    store::Batch b(store());
    b.put(key("products"), JsonObject{{"id", "rice"}, {"name", "Rice"}, {"unit", "kg"}, {"stock", 10}});
    b.put(key("accounts"), JsonObject{{"id", "cash"}, {"name", "Cash"}, {"balance", 1000}});
    b.put(key("persons"), JsonObject{{"name", "Sara"}, {"balance", 60}, {"customerNo", 100}});
    b.put(key("transactions"), JsonObject{{"id", "s1"},
                                          {"productId", "rice"},
                                          {"kind", "out"},
                                          {"qty", 2},
                                          {"jalaliDate", "1402/12/01"},
                                          {"amount", 100},
                                          {"cash", 40},
                                          {"accountId", "cash"},
                                          {"person", "Sara"},
                                          {"createdAt", "2024-02-20T10:00:00.000Z"}});
    ASSERT_TRUE(b.commit());
  }
  void TearDown() override {
    // The context was made from the base fixture's store, so it goes before the base tears down.
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  // -1 stands for a record or number that is not there; the tests expect values of zero or more,
  // so a missing one can't pass for a match.
  double field(std::string_view list, std::string_view id, std::string_view name) {
    auto r = store().getRecord(key(list), id);
    return r ? jsonNumberOr(*r, name, -1) : -1;
  }
  std::size_t transactions() {
    std::size_t n = 0;
    // The comma expression counts the record, then returns true to keep the walk going.
    store().forEachRecordText(key("transactions"), [&](std::string_view, std::string_view) { return ++n, true; });
    return n;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(HistoryActions, RefundWritesMoneyStockAndEntryOnceAndUndoes) {
  JsonObject check = call("history.refund", {{"id", "s1"}, {"check", true}});
  EXPECT_TRUE(check.at("ok").as_bool());
  EXPECT_EQ(transactions(), 1u) << "a check writes nothing";

  JsonObject r = call("history.refund", {{"id", "s1"}});
  ASSERT_TRUE(r.at("ok").as_bool()) << jsonString(r, "error");
  EXPECT_EQ(jsonString(r, "message"), "Return registered and money refunded.");
  // The 40 taken in cash leaves the account (1000 − 40) and the unpaid 60 leaves Sara's balance
  // (60 − 60): together the sale's full 100.
  EXPECT_EQ(field("accounts", "cash", "balance"), 960);
  EXPECT_EQ(field("persons", "Sara", "balance"), 0);
  EXPECT_EQ(field("products", "rice", "stock"), 12);
  EXPECT_EQ(transactions(), 2u);
  EXPECT_TRUE(store().getRecord(key("transactions"), "s1")->at("refunded").as_bool());

  // The dry run and the real call must give the same refusal.
  for (bool check : {true, false})
    EXPECT_EQ(jsonString(call("history.refund", {{"id", "s1"}, {"check", check}}), "error"),
              "This sale was already refunded.");
  // Quantity and date are the sale's own, so it is the refunded mark that refuses the edit, not a
  // bad value.
  EXPECT_EQ(jsonString(call("history.edit", {{"id", "s1"}, {"qty", 2}, {"jalaliDate", "1402/12/01"}}), "error"),
            "This sale was already refunded.");

  // The refused calls in between must leave nothing to undo: one undo takes back the whole refund,
  // its entry included.
  ASSERT_TRUE(call("undo.run").at("ok").as_bool());
  EXPECT_EQ(field("accounts", "cash", "balance"), 1000);
  EXPECT_EQ(field("persons", "Sara", "balance"), 60);
  EXPECT_EQ(field("products", "rice", "stock"), 10);
  EXPECT_EQ(transactions(), 1u);
}

TEST_F(HistoryActions, ReturnThenRefundPutsTheGoodsBackOnce) {
  JsonObject back = call("history.returnToStock", {{"id", "s1"}});
  ASSERT_TRUE(back.at("ok").as_bool()) << jsonString(back, "error");
  EXPECT_EQ(jsonString(back, "message"), "2 units returned to stock.");
  EXPECT_EQ(field("products", "rice", "stock"), 12);
  // The sale remembers the 2 units already returned, so the refund below moves money but adds no
  // stock: 12 stays 12.
  EXPECT_EQ(field("transactions", "s1", "returnedQty"), 2);
  ASSERT_TRUE(call("history.refund", {{"id", "s1"}}).at("ok").as_bool());
  EXPECT_EQ(field("products", "rice", "stock"), 12);
  EXPECT_EQ(field("accounts", "cash", "balance"), 960);
  EXPECT_EQ(transactions(), 2u) << "the return's entry only";
  EXPECT_EQ(jsonString(call("history.returnToStock", {{"id", "s1"}}), "error"), "This sale was already refunded.");
}

TEST_F(HistoryActions, DeleteLeavesATombstoneAndStock) {
  JsonObject r = call("history.delete", {{"id", "s1"}, {"from", "outs"}});
  ASSERT_TRUE(r.at("ok").as_bool());
  EXPECT_EQ(jsonString(r, "message"), i18n::t("archive.deleted"));
  EXPECT_EQ(transactions(), 0u);
  // Deleting the sale removes the record but does not put its 2 units back.
  EXPECT_EQ(field("products", "rice", "stock"), 10);
  Json tombs = store().readJson(store::kTombstonesKey);
  ASSERT_TRUE(tombs.is_object());
  EXPECT_TRUE(tombs.get_object().contains(store::tombstoneKey("main", "transactions", "s1")));
  // The record is gone by now, so a second delete finds nothing.
  EXPECT_EQ(jsonString(call("history.delete", {{"id", "s1"}}), "error"), i18n::t("errors.noRecord"));
}

TEST_F(HistoryActions, ViewersChangeNothing) {
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, Json("viewer")));
  // Comparing the whole store before and after also catches writes outside the records the other
  // tests look at.
  auto before = store().exportTexts();
  for (const char* op : {"history.edit", "history.delete", "history.returnToStock", "history.refund"}) {
    // One body serves the four operations: quantity and date for the edit, and check false so that
    // the refund is a real one.
    JsonObject r = call(op, {{"id", "s1"}, {"qty", 3}, {"jalaliDate", "1402/12/01"}, {"check", false}});
    EXPECT_FALSE(r.at("ok").as_bool()) << op;
    EXPECT_EQ(jsonString(r, "error"), i18n::t("role.viewerBlock")) << op;
  }
  EXPECT_EQ(store().exportTexts(), before);
}

}  // namespace
}  // namespace veldo::history
