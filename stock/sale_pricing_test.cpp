/*
 * Checks the pricing chain and the points plan as plain functions on numbers, with hand-worked
 * results in tables. The first test fixes the order of clamping, rounding and discounts, the
 * second feeds in an amount computed from a wholesale price, and the third covers points, refusals
 * and profit under the default club settings. No records or shared fixtures are involved; just the
 * second test sets the language.
 */
#include "stock/sale_pricing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/i18n/messages.hpp"
#include "stock/inventory_rules.hpp"

namespace veldo::stock {
namespace {

struct PricingCase {
  const char* what;
  // Filled by position in the tables: amount, percent, typed discount, coupon, tax percent. The
  // points value is left at 0.
  SalePricingInput in;
  double discountPct, discount, net, tax, payable;
};

// Rounding shows in two rows: 12.346 % becomes 12.35 % before it is applied, so 200 loses 24.7,
// and 99.999 becomes 100 before the 10 % tax. The NaN row must give zeros throughout, as one NaN
// let through would spread to the total.
TEST(SalePricing, FollowsTheChainFromAmountToPayable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const PricingCase cases[] = {
      {"percent, coupon and tax", {100, 10, 0, 5, 9}, 10, 15, 85, 7.65, 92.65},
      {"percent and amount typed: only the percent", {100, 10, 30, 0, 0}, 10, 10, 90, 0, 90},
      {"amount alone", {100, 0, 30, 0, 0}, 0, 30, 70, 0, 70},
      {"amount above the price", {100, 0, 250, 0, 9}, 0, 100, 0, 0, 0},
      {"negative amount clamped", {100, 0, -20, 0, 0}, 0, 0, 100, 0, 100},
      {"percent above 100 clamped", {80, 150, 0, 0, 0}, 100, 80, 0, 0, 0},
      {"coupon on top of a full discount stays at A", {50, 90, 0, 20, 0}, 90, 50, 0, 0, 0},
      {"percent rounded to 2 decimals", {200, 12.346, 0, 0, 0}, 12.35, 24.7, 175.3, 0, 175.3},
      {"amount rounded first, tax rounded", {99.999, 0, 0, 0, 10}, 0, 0, 100, 10, 110},
      {"tax percent clamped", {10, 0, 0, 0, 250}, 0, 0, 10, 10, 20},
      {"no numbers", {nan, nan, nan, nan, nan}, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SalePricing r = salePricing(c.in);
    EXPECT_DOUBLE_EQ(r.discountPct, c.discountPct);
    EXPECT_DOUBLE_EQ(r.discount, c.discount);
    EXPECT_DOUBLE_EQ(r.net, c.net);
    EXPECT_DOUBLE_EQ(r.tax, c.tax);
    EXPECT_DOUBLE_EQ(r.payable, c.payable);
  }
}

TEST(SalePricing, WholesaleAmountGoesThroughTheSameChain) {
  i18n::setCurrentLang(i18n::Lang::en);
  Product p;
  p.id = "p1";
  p.sellPrice = 120;
  p.wsPrice = 100;
  // The amount comes back as text, as a form field would hold it: 3 × the wholesale 100 = 300,
  // where the sale price would give 360.
  std::string amount = autoAmount(&p, "3", true, p.wsPrice);
  ASSERT_EQ(amount, "300");
  // 5 % of 300 is 15, leaving 285; 9 % of that is 25.65.
  SalePricing r = salePricing({std::stod(amount), 5, 0, 0, 9});
  EXPECT_DOUBLE_EQ(r.discount, 15);
  EXPECT_DOUBLE_EQ(r.net, 285);
  EXPECT_DOUBLE_EQ(r.tax, 25.65);
  EXPECT_DOUBLE_EQ(r.payable, 310.65);
}

// The plan the preview shows and the sale books: the points' value always sits inside the
// discount, whatever discount the page typed or cleared. Default club settings: a point is
// worth 1,000 and at most 20 % of the amount may be paid with points.
TEST(SalePlan, PointsAreValuedIntoTheDiscountAndTheProfitIsWhatIsEarned) {
  // With these settings 100,000 allows 20,000 in points, so 20 points pass and 21 are refused even
  // though the customer has 50.
  const crm::LoyaltySettings club;
  const std::optional<double> none;
  struct Case {
    const char* what;
    SalePricingInput pricing;  // amount, percent, discount amount, coupon, tax
    double points, available, qty, cost;
    // A message key, not a translated text, so this test does not depend on the language.
    const char* error;
    // On a refusal these are the figures without points: the typed discounts still apply, as in
    // the 90 % row that keeps its 90,000 discount and 10,000 to pay.
    double usedPoints, discount, tax, payable;
    std::optional<double> profit;
  } cases[] = {
      {"points alone, discount cleared", {100000, 0, 0, 0, 0}, 20, 50, 2, 30000, "", 20, 20000, 0, 80000, 20000.0},
      {"points with a typed percent", {100000, 10, 0, 0, 0}, 20, 50, 2, 30000, "", 20, 30000, 0, 70000, 10000.0},
      {"points with a typed amount", {100000, 0, 15000, 0, 0}, 10, 50, 1, 0, "", 10, 25000, 0, 75000, none},
      {"points with coupon and tax", {100000, 0, 0, 5000, 9}, 20, 50, 1, 50000, "", 20, 25000, 6750, 81750, 25000.0},
      {"points above what is redeemable",
       {100000, 0, 0, 0, 0},
       21,
       50,
       1,
       0,
       "inventory.pointsRefused",
       0,
       0,
       0,
       100000,
       none},
      {"points above what the customer has",
       {100000, 0, 0, 0, 0},
       10,
       5,
       1,
       0,
       "inventory.pointsRefused",
       0,
       0,
       0,
       100000,
       none},
      {"no known customer", {100000, 0, 0, 0, 0}, 1, 0, 1, 0, "inventory.pointsRefused", 0, 0, 0, 100000, none},
      {"points beyond what the other discounts leave",
       {100000, 90, 0, 0, 0},
       20,
       50,
       1,
       0,
       "inventory.pointsOverDiscount",
       0,
       90000,
       0,
       10000,
       none},
      {"points exactly filling what is left", {100000, 80, 0, 0, 0}, 20, 50, 1, 0, "", 20, 100000, 0, 0, none},
      {"a fraction of a point is not used", {100000, 0, 0, 0, 0}, 2.7, 50, 1, 0, "", 2, 2000, 0, 98000, none},
      {"no points: the chain alone", {100, 10, 0, 5, 9}, 0, 50, 2, 40, "", 0, 15, 7.65, 92.65, 5.0},
      {"profit of a full discount is the cost lost", {100, 100, 0, 0, 0}, 0, 0, 2, 40, "", 0, 100, 0, 0, -80.0},
      {"no profit for a part quantity", {100, 0, 0, 0, 0}, 0, 0, 1.5, 40, "", 0, 0, 0, 100, none},
      {"no profit without an amount", {0, 0, 0, 0, 0}, 0, 0, 2, 40, "", 0, 0, 0, 0, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In the row with coupon and tax, 5,000 + 20,000 leaves 75,000 and the tax is 6,750, so 81,750
    // is due. Less that tax and the 50,000 cost, the profit is 25,000.
    SalePlan plan = salePlan({c.pricing, c.points, c.available, c.qty, c.cost}, club);
    EXPECT_EQ(plan.error, c.error);
    EXPECT_DOUBLE_EQ(plan.points, c.usedPoints);
    EXPECT_DOUBLE_EQ(plan.pointsValue, c.usedPoints * club.redeemEach);
    EXPECT_DOUBLE_EQ(plan.pricing.discount, c.discount);
    EXPECT_DOUBLE_EQ(plan.pricing.tax, c.tax);
    EXPECT_DOUBLE_EQ(plan.pricing.payable, c.payable);
    // Compared as optionals, so a profit that does not apply is kept apart from a profit of 0.
    EXPECT_EQ(plan.profit, c.profit);
    if (plan.error.empty() && plan.profit) {  // what the sale earns: payable − tax − cost
      EXPECT_DOUBLE_EQ(*plan.profit, plan.pricing.payable - plan.pricing.tax - c.qty * c.cost);
    }
  }
}

}  // namespace
}  // namespace veldo::stock
