/*
 * Checks planSale and quoteSale on records built in memory, with no store and no commit. Each test
 * starts from the same small shop, edits a one-line draft, plans it with a fresh invoice book and
 * reads the outcome back from the planned transaction, products, persons and accounts. The
 * expected figures are worked by hand, while the refusal texts come from the message table. Since
 * messages and typed dates both follow the current language, the fixture has to set it before a
 * draft is planned.
 */
#include "stock/sale_path.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "crm/coupons.hpp"

namespace veldo::stock {
namespace {

// Builds a product with the fields the cases share; a field in `extra` replaces a default of the
// same name, as rice does when its unit becomes kg instead of box.
JsonObject product(std::string_view id, std::string_view name, double stock, JsonObject extra = {}) {
  JsonObject p{{"id", id}, {"name", name}, {"unit", "box"}, {"seller", "Sup"}, {"type", "t"}, {"stock", stock}};
  for (const auto& [k, v] : extra) p[k] = v;
  return p;
}

// A book in memory that never finds a number taken.
struct Book : InvoiceBook {
  // Last number per year. A year with no entry reads as null rather than 0, so a plan can tell a
  // year never counted from one already started. Tests read this map afterwards to see how many
  // numbers were used.
  std::map<std::string, std::int64_t> counters;
  Json counter(std::string_view y) override {
    auto it = counters.find(std::string(y));
    return it == counters.end() ? Json(nullptr) : Json(it->second);
  }
  void setCounter(std::string_view y, std::int64_t v) override { counters[std::string(y)] = v; }
  std::int64_t pricedSalesOfYear(std::string_view) override { return 0; }
  bool taken(std::string_view) override { return false; }
};

// tea 10 boxes (buy 40); rice 10 kg sold in grams too; latte = 0.2 milk + 0.5 sugar +
// 0.1 milk, with milk 5 and sugar 1. Sara is a club member with 50 points; a point is
// worth 1 and at most 20 % of a sale is paid in points.
SaleRecords records() {
  // Both Sara and the account start at balance 0, so a balance found in a plan is exactly what
  // that one sale added.
  SaleRecords r;
  r.products = ProductTable(JsonArray{
      product("tea", "Tea", 10, {{"buyPrice", 40}, {"sellPrice", 60}, {"wsPrice", 50}}),
      product("rice", "Rice", 10, {{"unit", "kg"}, {"subUnit", "g"}, {"subFactor", 1000}}),
      product("milk", "Milk", 5, {{"saleType", "raw"}}),
      product("sugar", "Sugar", 1, {{"saleType", "raw"}}),
      product("latte", "Latte", 0,
              {{"saleType", "recipe"},
               {"recipe", JsonArray{JsonObject{{"productId", "milk"}, {"qty", 0.2}},
                                    JsonObject{{"productId", "sugar"}, {"qty", 0.5}},
                                    JsonObject{{"productId", "milk"}, {"qty", 0.1}}}}}),
  });
  r.accounts = JsonArray{JsonObject{{"id", "cash"}, {"name", "Cash"}, {"balance", 0}}};
  r.persons = JsonArray{JsonObject{{"name", "Sara"}, {"balance", 0}, {"customerNo", 100}}};
  r.coupons = crm::loadCoupons(JsonArray{JsonObject{{"id", "SAVE5"}, {"kind", "amount"}, {"v", 5}, {"active", true}}});
  r.club.redeemEach = 1;
  r.club.maxRedeemPct = 20;
  r.availablePoints = 50;
  // The same day as the 2024/03/29 the drafts type: today's date is held in the stored Jalali
  // form, while the draft's date is typed in the calendar of the current language, English here.
  r.today = "1403/01/10";
  return r;
}

// A one-line sale with no cash part set, so it is paid in full unless a case sets `cash`. An
// amount of 0 passed here is a typed zero, not an automatic price; a case that wants the automatic
// price has to reset the optional.
SaleDraft draft(std::string productId, std::string qty, double amount) {
  SaleDraft d;
  d.lines.push_back(SaleLine{std::move(productId), std::move(qty), false, "retail", amount});
  d.accountId = "cash";
  d.jalaliDate = "2024/03/29";
  return d;
}

// A missing field reads as 0, so a person who has never redeemed points passes a check for 0
// redeemed.
double number(const JsonObject& o, std::string_view field) { return jsonNumberOr(o, field, 0); }

// First object whose field equals the value, or null when there is none. The pointer leads into
// `list`, which must outlive it.
const JsonObject* named(const JsonArray& list, std::string_view field, std::string_view value) {
  for (const auto& e : list)
    if (e.is_object() && jsonString(e.get_object(), field) == value) return &e.get_object();
  return nullptr;
}

class SalePath : public ::testing::Test {
 protected:
  // The language is global state, so it is set before every test: under another calendar the typed
  // 2024/03/29 would be read as a different day.
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
};

// Runs one-line sales through the whole path. The first case gives 2000 g ÷ 1000 = 2 kg, so rice
// goes from 10 to 8. On 100, 10 % is 10 and the coupon adds 5, a discount of 15; the net 85
// carries 7.65 tax, 92.65 to pay. With 50 in cash, Sara owes the remaining 42.65.
TEST_F(SalePath, PlanTable) {
  struct Case {
    const char* name;
    SaleDraft draft;
    // The stored transaction and what the sale leaves.
    double amount, discount, tax, cash;
    // Stock expected after the sale, by product id; a product left out of the map is not checked.
    std::map<std::string, double> stock;
    double saraBalance, saraRedeemed, account;
  };
  // Expected refusals hold the finished message, including any detail appended to it, so they must
  // be built after the language is set.
  struct Refusal {
    const char* name;
    SaleDraft draft;
    std::string error;
  };
  // Edits a copy of the draft and returns it, which lets each table row state just what differs
  // from the plain sale.
  auto with = [](SaleDraft d, const std::function<void(SaleDraft&)>& edit) {
    edit(d);
    return d;
  };
  Case cases[] = {
      {"the page's chain: 10 %, coupon 5, tax 9 %, 50 in cash (the typed 30 ignored)",
       with(draft("rice", "2000", 100),
            [](SaleDraft& d) {
              d.lines[0].subUnit = true;
              d.discountPct = 10;
              d.discount = 30;
              // Lower case and padded on purpose: the code must still match the stored SAVE5.
              d.coupon = " save5 ";
              d.taxPct = 9;
              d.cash = 50;
              d.customer = "Sara";
            }),
       92.65,
       15,
       7.65,
       50,
       {{"rice", 8}},
       42.65,
       0,
       50},
      {"a discount amount is clamped to the amount: nothing left to book",
       with(draft("tea", "1", 100), [](SaleDraft& d) { d.discount = 150; }),
       0,
       100,
       0,
       0,
       {{"tea", 9}},
       0,
       0,
       0},
      {"points are valued into the discount and redeemed once",
       with(draft("tea", "1", 100),
            [](SaleDraft& d) {
              d.discount = 20;
              // Counts as 10 whole points worth 10, which join the typed 20 for a discount of 30.
              // The limit here is 20 % of 100, so 20 points.
              d.points = 10.7;
              d.customer = "Sara";
            }),
       70,
       30,
       0,
       70,
       {{"tea", 9}},
       0,
       10,
       70},
      {"coupon, points and tax together",
       with(draft("tea", "2", 100),
            [](SaleDraft& d) {
              d.coupon = "SAVE5";
              d.points = 10;
              d.taxPct = 10;
              // A typed zero, unlike an unset cash part, puts the whole 93.5 on Sara's account.
              d.cash = 0;
              d.customer = "Sara";
            }),
       93.5,
       15,
       8.5,
       0,
       {{"tea", 8}},
       93.5,
       10,
       0},
      {"a menu item takes its merged needs from the ingredients",
       draft("latte", "2", 50),
       50,
       0,
       0,
       50,
       {{"milk", 4.4}, {"sugar", 0}, {"latte", 0}},
       0,
       0,
       50},
      {"no amount: the wholesale price of the quantity",
       with(draft("tea", "2", 0),
            [](SaleDraft& d) {
              // With no amount the line is priced from the product: 2 × the wholesale 50 = 100,
              // where retail would give 120.
              d.lines[0].amount.reset();
              d.lines[0].priceMode = "wholesale";
            }),
       100,
       0,
       0,
       100,
       {{"tea", 8}},
       0,
       0,
       100},
  };
  // Limits sit just past the edge: 21 points where 20 are allowed, 95 + 10 discount on 100, 3
  // lattes needing 1.5 sugar with 1 in stock, 11 boxes of 10. The last one is 0.3 kg, refused
  // although 2000 g of the same product sells.
  Refusal refusals[] = {
      {"points beyond what the sale may take are refused",
       with(draft("tea", "1", 100),
            [](SaleDraft& d) {
              d.points = 21;
              d.customer = "Sara";
            }),
       i18n::t("inventory.pointsRefused")},
      {"points never pay for a discount the sale cannot give",
       with(draft("tea", "1", 100),
            [](SaleDraft& d) {
              d.discount = 95;
              d.points = 10;
              d.customer = "Sara";
            }),
       i18n::t("inventory.pointsOverDiscount")},
      {"a coupon that does not exist", with(draft("tea", "1", 100), [](SaleDraft& d) { d.coupon = "NOPE"; }),
       i18n::t("crm.cpNotFound")},
      {"a menu item short of an ingredient", draft("latte", "3", 50), i18n::t("errors.recipeShort") + ": Sugar"},
      {"more than the stock", draft("tea", "11", 0),
       i18n::t("errors.noStock") + " (" + i18n::t("common.stock") + ": 10 box)."},
      {"raw materials are not sold", draft("milk", "1", 0), i18n::t("errors.rawNoSale")},
      {"a credit part without a person", with(draft("tea", "1", 60), [](SaleDraft& d) { d.cash = 10; }),
       i18n::t("errors.creditNoPerson")},
      {"300 g of a kilogram product is no quantity",
       with(draft("rice", "300", 10), [](SaleDraft& d) { d.lines[0].subUnit = true; }), i18n::t("errors.badQty")},
  };
  for (const auto& c : refusals) {
    // Fresh records and a fresh book for each case, so no case depends on the order of the table.
    SaleRecords r = records();
    Book book;
    PlannedSale plan = planSale(c.draft, r, book, "2024-03-29T10:00:00.000Z");
    EXPECT_FALSE(plan.ok) << c.name;
    EXPECT_EQ(plan.error, c.error) << c.name;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaleRecords r = records();
    Book book;
    PlannedSale plan = planSale(c.draft, r, book, "2024-03-29T10:00:00.000Z");
    ASSERT_TRUE(plan.ok) << plan.error;
    // Asserted before lines[0] is read, because indexing an empty vector is undefined.
    ASSERT_EQ(plan.lines.size(), 1u);
    const JsonObject& t = plan.lines[0].transaction;
    EXPECT_EQ(jsonString(t, "kind"), "out");
    EXPECT_DOUBLE_EQ(number(t, "amount"), c.amount);
    EXPECT_DOUBLE_EQ(number(t, "discount"), c.discount);
    EXPECT_DOUBLE_EQ(number(t, "tax"), c.tax);
    EXPECT_DOUBLE_EQ(number(t, "cash"), c.cash);
    // A sale discounted down to 0 is still booked and still takes stock, but gets no invoice
    // number.
    EXPECT_EQ(t.contains("invoiceNo"), c.amount > 0);
    // Points stay inside the discount: gross = amount + discount − tax.
    if (c.amount > 0) {
      // For the first case, 92.65 + 15 − 7.65 gives back the 100 typed.
      EXPECT_DOUBLE_EQ(i18n::round2(c.amount + c.discount - c.tax), plan.quote.plan.pricing.amount);
    }
    // Copied into a JsonArray because `named` searches that type; it has to stay alive while `p`
    // points into it.
    JsonArray changed(plan.products.begin(), plan.products.end());
    for (const auto& [id, stock] : c.stock) {
      const JsonObject* p = named(changed, "id", id);
      // A product absent from the plan was not changed, so its stock is read from the records; the
      // latte is such a case.
      double left = p ? number(*p, "stock") : r.products.find(id)->stock;
      // A tolerance, since stock such as 5 − 0.6 has no exact binary value.
      EXPECT_NEAR(left, stock, 1e-9) << id;
    }
    // Sara is expected in every plan, also when the draft names no customer; her balance must then
    // stay 0.
    const JsonObject* sara = named(plan.persons, "name", "Sara");
    ASSERT_TRUE(sara);
    EXPECT_DOUBLE_EQ(number(*sara, "balance"), c.saraBalance);
    EXPECT_DOUBLE_EQ(number(*sara, "pointsRedeemed"), c.saraRedeemed);
    const JsonObject* account = named(plan.accounts, "id", "cash");
    ASSERT_TRUE(account);
    EXPECT_DOUBLE_EQ(number(*account, "balance"), c.account);
  }
}

TEST_F(SalePath, AMenuItemSaleRecordsWhatEachIngredientGave) {
  SaleRecords r = records();
  Book book;
  // The time is a plain word here, as nothing in this test looks at it. Two lattes need 2 × 0.3 =
  // 0.6 milk and 2 × 0.5 = 1 sugar, which are the quantities recorded as consumed.
  PlannedSale plan = planSale(draft("latte", "2", 50), r, book, "now");
  ASSERT_TRUE(plan.ok) << plan.error;
  // Milk is named twice in the recipe: one need of 0.3 a latte.
  EXPECT_EQ(toJsonText(plan.lines[0].transaction.at("consumed")),
            R"([{"productId":"milk","qty":0.6},{"productId":"sugar","qty":1}])");
  EXPECT_EQ(plan.products.size(), 2u);  // the latte's own stock is untouched
}

// Several lines (the quick sale, the batch invoice): one transaction and one invoice
// number each, the coupon shared by the amounts, the typed cash used up in line order.
TEST_F(SalePath, SeveralLinesShareTheDiscountAndTheCash) {
  SaleRecords r = records();
  r.coupons = crm::loadCoupons(JsonArray{JsonObject{{"id", "C30"}, {"kind", "amount"}, {"v", 30}, {"active", true}}});
  SaleDraft d = draft("tea", "1", 100);
  d.lines.push_back(SaleLine{"tea", "2", false, "retail", 50});
  d.lines.push_back(SaleLine{"rice", "1", false, "retail", 200});
  d.coupon = "c30";
  d.cash = 150;
  d.customer = "Sara";
  Book book;
  PlannedSale plan = planSale(d, r, book, "now");
  ASSERT_TRUE(plan.ok) << plan.error;
  ASSERT_EQ(plan.lines.size(), 3u);
  // The amounts 100, 50 and 200 total 350. Of the 30 coupon, 30 × 100 ÷ 350 = 8.57 and 30 × 50 ÷
  // 350 = 4.29, and the last line takes the 17.14 left, so no cent is lost to rounding. The lines
  // then come to 91.43, 45.71 and 182.86; the 150 in cash covers the first two and leaves 12.86
  // for the third.
  double discounts[] = {8.57, 4.29, 17.14}, cash[] = {91.43, 45.71, 12.86};
  std::set<std::string> numbers;
  for (std::size_t i = 0; i < 3; ++i) {
    const JsonObject& t = plan.lines[i].transaction;
    EXPECT_DOUBLE_EQ(number(t, "discount"), discounts[i]) << i;
    EXPECT_DOUBLE_EQ(number(t, "cash"), cash[i]) << i;
    EXPECT_EQ(jsonString(t, "coupon"), "C30");
    numbers.insert(std::string(jsonString(t, "invoiceNo")));
  }
  EXPECT_EQ(numbers.size(), 3u);
  // Numbers are counted under the Jalali year 1403, in which the typed date falls.
  EXPECT_EQ(book.counters["1403"], 3);
  // Tea sold on two lines leaves once, with both quantities taken.
  ASSERT_EQ(plan.products.size(), 2u);
  // 10 − 1 − 2 = 7, so the second tea line started from the stock the first had left.
  EXPECT_DOUBLE_EQ(number(plan.products[0], "stock"), 7);
  EXPECT_DOUBLE_EQ(number(*named(plan.persons, "name", "Sara"), "balance"), 320 - 150);

  // A line short of stock refuses the whole sale.
  d.lines[1].qtyText = "10";
  // Planning again from the same records starts at 10 boxes, as the first plan left them
  // unchanged. The first line takes 1, so the second asks for 10 of the 9 the message reports.
  EXPECT_EQ(planSale(d, r, book, "now").error,
            i18n::t("errors.noStock") + " (" + i18n::t("common.stock") + ": 9 box).");
}

TEST_F(SalePath, TheQuoteIsWhatThePlanBooks) {
  SaleRecords r = records();
  SaleDraft d = draft("tea", "2", 120);
  d.discountPct = 10;
  d.taxPct = 9;
  SaleQuote q = quoteSale(d, r);
  EXPECT_TRUE(q.error.empty());
  // 10 % off 120 leaves 108, and 9 % tax adds 9.72. The profit excludes that tax: 108 less 2 boxes
  // at 40 is 28.
  EXPECT_DOUBLE_EQ(q.plan.pricing.payable, 117.72);
  ASSERT_TRUE(q.plan.profit);
  EXPECT_DOUBLE_EQ(*q.plan.profit, 108 - 80);
  Book book;
  PlannedSale plan = planSale(d, r, book, "now");
  ASSERT_TRUE(plan.ok);
  // The plan is given the draft, not the quote, so this holds only if both price it alike.
  EXPECT_DOUBLE_EQ(number(plan.lines[0].transaction, "amount"), q.plan.pricing.payable);
}

}  // namespace
}  // namespace veldo::stock
