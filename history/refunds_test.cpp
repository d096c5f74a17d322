#include "history/refunds.hpp"

#include <gtest/gtest.h>

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/clock.hpp"
#include "core/store/test_support.hpp"

namespace veldo::history {
namespace {

JsonObject product(std::string_view id, double stock, std::string_view saleType = "", JsonArray recipe = {}) {
  JsonObject p{{"id", id}, {"name", id}, {"unit", "u"}, {"seller", "Sup"}, {"stock", stock}};
  if (!saleType.empty()) p["saleType"] = saleType;
  if (!recipe.empty()) p["recipe"] = recipe;
  return p;
}

// rice 10 (direct); latte, a menu item of milk and sugar.
stock::ProductTable table() {
  return stock::ProductTable(JsonArray{
      product("rice", 10),
      product("milk", 5),
      product("sugar", 1),
      product(
          "latte", 0, "recipe",
          JsonArray{JsonObject{{"productId", "milk"}, {"qty", 0.2}}, JsonObject{{"productId", "sugar"}, {"qty", 0.5}}}),
  });
}

JsonObject sale(double qty, double amount, double cash, std::string_view productId = "rice") {
  JsonObject t{{"id", "s1"},
               {"kind", "out"},
               {"productId", productId},
               {"qty", qty},
               {"jalaliDate", "1402/12/01"},
               {"createdAt", "2024-02-20T10:00:00.000Z"}};
  if (amount > 0) {
    t["amount"] = amount;
    t["cash"] = cash;
    t["accountId"] = "cash";
    t["person"] = "Sara";
  }
  return t;
}

JsonArray accounts() { return JsonArray{JsonObject{{"id", "cash"}, {"name", "Cash"}, {"balance", 500}}}; }
JsonArray persons() { return JsonArray{JsonObject{{"name", "Sara"}, {"balance", 60}, {"customerNo", 100}}}; }

double stockOf(const TakeBackResult& r, std::string_view id) {
  for (const auto& p : r.products)
    if (jsonString(p, "id") == id) return jsonNumberOr(p, "stock", -1);
  return -1;
}

class Refunds : public ::testing::Test {
 protected:
  void SetUp() override {
    i18n::setCurrentLang(i18n::Lang::en);
    clock::setForTest([] { return store::testing::kTestMs; });
  }
  void TearDown() override { clock::setForTest(nullptr); }
  const std::string now = "2024-03-01T08:15:30.123Z";
};

TEST_F(Refunds, CreditSaleRefundTakesCashAndCreditBackAndStock) {
  TakeBackResult r = refundSale(table(), accounts(), persons(), sale(2, 100, 40), now);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_DOUBLE_EQ(jsonNumberOr(r.accounts[0].get_object(), "balance", 0), 460);
  EXPECT_DOUBLE_EQ(jsonNumberOr(r.persons[0].get_object(), "balance", 0), 0);
  EXPECT_DOUBLE_EQ(stockOf(r, "rice"), 12);
  EXPECT_TRUE(r.sale.at("refunded").as_bool());
  EXPECT_EQ(jsonString(r.entry, "kind"), "in");
  EXPECT_EQ(jsonString(r.entry, "productId"), "rice");
  EXPECT_DOUBLE_EQ(jsonNumberOr(r.entry, "qty", 0), 2);
  EXPECT_EQ(jsonString(r.entry, "description"), "Refund with money");
  EXPECT_EQ(jsonString(r.entry, "jalaliDate"), i18n::todayJalali());
  EXPECT_FALSE(r.entry.contains("amount"));
  // The refunded sale, as it would be stored, is refused a second time and a return.
  TakeBackResult again = refundSale(table(), r.accounts, r.persons, r.sale, now);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.error, "This sale was already refunded.");
  EXPECT_EQ(returnToStock(table(), r.sale, now).error, "This sale was already refunded.");
}

TEST_F(Refunds, RefusalsInOrder) {
  JsonObject refunded = sale(1, 0, 0);
  refunded["refunded"] = true;
  JsonObject entry = sale(1, 50, 50);
  entry["kind"] = "in";
  struct Case {
    const char* what;
    JsonObject sale;
    std::string error;
  } cases[] = {
      {"no money, even when refunded", refunded, i18n::t("errors.refundNoMoney")},
      {"an entry", entry, i18n::t("errors.noRecord")},
      {"a missing product", sale(1, 50, 50, "gone"), i18n::t("errors.notFoundProduct")},
  };
  for (const auto& c : cases) {
    TakeBackResult r = refundSale(table(), accounts(), persons(), c.sale, now);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
  }
  EXPECT_EQ(refundRefusal(sale(1, 50, 50)), "");
  EXPECT_EQ(returnToStock(table(), entry, now).error, i18n::t("errors.noRecord"));
  EXPECT_EQ(returnToStock(table(), sale(1, 0, 0, "gone"), now).error, i18n::t("errors.notFoundProduct"));
}

TEST_F(Refunds, ReturnTwiceAddsTwiceThenRefundMovesMoneyOnly) {
  TakeBackResult first = returnToStock(table(), sale(3, 90, 90), now);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_DOUBLE_EQ(stockOf(first, "rice"), 13);
  EXPECT_DOUBLE_EQ(first.qty, 3);
  EXPECT_EQ(jsonString(first.entry, "description"), "Returned from outflows");
  EXPECT_FALSE(first.entry.contains("amount"));
  EXPECT_FALSE(first.sale.contains("refunded"));

  // The second return reads the stock the first one wrote.
  stock::ProductTable after = table();
  after.put(first.products[0]);
  TakeBackResult second = returnToStock(after, first.sale, now);
  ASSERT_TRUE(second.ok);
  EXPECT_DOUBLE_EQ(stockOf(second, "rice"), 16);
  EXPECT_DOUBLE_EQ(jsonNumberOr(second.sale, "returnedQty", 0), 6);

  TakeBackResult refund = refundSale(table(), accounts(), persons(), second.sale, now);
  ASSERT_TRUE(refund.ok) << refund.error;
  EXPECT_TRUE(refund.products.empty());
  EXPECT_TRUE(refund.entry.empty());
  EXPECT_DOUBLE_EQ(jsonNumberOr(refund.accounts[0].get_object(), "balance", 0), 410);
  EXPECT_TRUE(refund.sale.at("refunded").as_bool());
}

TEST_F(Refunds, MenuItemGivesBackItsIngredients) {
  JsonObject latte = sale(2, 80, 80, "latte");
  latte["consumed"] =
      JsonArray{JsonObject{{"productId", "milk"}, {"qty", 0.4}}, JsonObject{{"productId", "sugar"}, {"qty", 1}}};
  for (bool refund : {false, true}) {
    TakeBackResult r =
        refund ? refundSale(table(), accounts(), persons(), latte, now) : returnToStock(table(), latte, now);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_DOUBLE_EQ(stockOf(r, "milk"), 5.4);
    EXPECT_DOUBLE_EQ(stockOf(r, "sugar"), 2);
    EXPECT_DOUBLE_EQ(stockOf(r, "latte"), -1) << "the menu item holds no stock";
  }
}

}  // namespace
}  // namespace veldo::history
