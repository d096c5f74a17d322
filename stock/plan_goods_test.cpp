/*
 * Creates instalment plans through the accounting operations and checks what happens to the stock
 * of the product they name. The fixture registers the goods functions along with the accounting
 * and undo operations, then stores one product with 5 pieces. One test follows a sale, its undo
 * and a purchase; the other shows that a refused plan leaves the store exactly as it was.
 */
#include "stock/plan_goods.hpp"

#include <gtest/gtest.h>

#include "accounting/accounting_api.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::stock {
namespace {

// A plan that sells or buys a product: the stock moves with no money in the plan's batch.
class PlanGoods : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    // Connects stock's functions to accounting; the plan calls below depend on them to list
    // products and move stock.
    addPlanGoods();
    accounting::registerAccountingApi(registry_);
    undo::registerUndoApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    // Read once, so a plan's start date and its own date agree even if midnight passes during the
    // test.
    today_ = i18n::todayText();
    store::Batch b(store());
    b.put(key("products"), JsonObject{{"id", "tv"},
                                      {"name", "TV"},
                                      {"unit", "pcs"},
                                      {"seller", "Sony"},
                                      {"type", "Goods"},
                                      {"stock", 5},
                                      {"buyPrice", 100},
                                      {"sellPrice", 150}});
    ASSERT_TRUE(b.commit());
  }
  void TearDown() override {
    ctx_.reset();
    StoreTest::TearDown();
  }
  std::string key(std::string_view name) { return store::storeKey(store(), name); }
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  // The quantity is text, as a user would type it, which lets the tests pass an empty or too small
  // one. The "receivable" kind sells the product and "payable" buys it.
  JsonObject plan(std::string kind, std::string qty, double count = 3) {
    return {{"person", "Ali"}, {"kind", kind},       {"total", 900},    {"count", count},   {"intervalDays", 30},
            {"startDate", today_}, {"mode", "ledger"}, {"date", today_}, {"productId", "tv"}, {"qty", qty}};
  }
  // Falls back to -1, so a missing stock field cannot pass for an empty stock.
  double stock() { return jsonNumberOr(*store().getRecord(key("products"), "tv"), "stock", -1); }
  std::size_t count(std::string_view name) { return store().readList(key(name)).size(); }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
  std::string today_;
};

TEST_F(PlanGoods, ASaleMovesTheStockWithThePlanAndUndoesWithIt) {
  auto offered = call("accounting.planProducts");
  ASSERT_EQ(offered.at("products").as_array().size(), 1u);
  EXPECT_EQ(jsonString(offered.at("products").as_array().at(0).as_object(), "label"), "TV — Sony (5 pcs)");

  auto made = call("accounting.createPlan", plan("receivable", "2"));
  ASSERT_TRUE(made.at("ok").as_bool()) << jsonString(made, "error");
  // 5 in stock less the 2 sold.
  EXPECT_EQ(stock(), 3);
  auto moves = store().readList(key("transactions"));
  ASSERT_EQ(moves.size(), 1u);
  const auto& t = moves.front().as_object();
  EXPECT_EQ(jsonString(t, "kind"), "out");
  EXPECT_EQ(jsonString(t, "description"), "Installment: TV × 2");
  // The amount belongs to the plan; on the movement as well it would count the sale twice. Without
  // money the movement gets no invoice number either.
  EXPECT_FALSE(t.contains("amount"));
  EXPECT_FALSE(t.contains("invoiceNo"));
  auto p = store().readList(key("installments")).front().as_object();
  EXPECT_EQ(jsonString(p, "productName"), "TV");
  EXPECT_EQ(jsonNumberOr(p, "qty", 0), 2);
  auto view = call("accounting.plans");
  EXPECT_EQ(jsonString(view.at("plans").as_array().at(0).as_object(), "productText"), "TV × 2");

  // One undo step takes back the goods and the plan together.
  ASSERT_TRUE(call("undo.run").at("ok").as_bool());
  EXPECT_EQ(stock(), 5);
  EXPECT_EQ(count("transactions"), 0u);
  EXPECT_EQ(count("installments"), 0u);
  EXPECT_EQ(count("installs"), 0u);

  ASSERT_TRUE(call("accounting.createPlan", plan("payable", "1.5")).at("ok").as_bool());
  // The undo brought the stock back to 5, so buying 1.5 gives 6.5. The undone sale is gone from
  // the list, which leaves the purchase as its first record.
  EXPECT_EQ(stock(), 6.5);
  EXPECT_EQ(jsonString(store().readList(key("transactions")).front().as_object(), "kind"), "in");
}

TEST_F(PlanGoods, ARefusalOfTheGoodsOrOfThePlanWritesNothing) {
  struct Case {
    // The error is a message key, translated only when compared.
    JsonObject body;
    const char* error;
  };
  Case cases[] = {
      {plan("receivable", "6"), "accounting.insNoStock"},
      {plan("receivable", "0.0004"), "common.empty"},
      {plan("receivable", ""), "common.empty"},
      {plan("receivable", "2", 1), "accounting.insBadCount"},  // after the goods were computed
      {plan("payable", "2", 400), "accounting.insCountMax"},
  };
  // Replaces the empty quantity with a valid one and names an unknown product, so the product
  // alone causes this refusal.
  cases[2].body["productId"] = "gone";
  cases[2].body["qty"] = "1";
  // Taken once before the loop, so each case is compared with the untouched store and a leftover
  // from an earlier case would show too.
  auto texts = store().exportTexts();
  for (const auto& c : cases) {
    EXPECT_EQ(jsonString(call("accounting.createPlan", c.body), "error"), i18n::t(c.error)) << c.error;
    EXPECT_TRUE(store().exportTexts() == texts) << c.error;
  }
}

}  // namespace
}  // namespace veldo::stock
