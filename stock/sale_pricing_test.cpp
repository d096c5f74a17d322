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
  SalePricingInput in;
  double discountPct, discount, net, tax, payable;
};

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
  std::string amount = autoAmount(&p, "3", true, p.wsPrice);
  ASSERT_EQ(amount, "300");
  SalePricing r = salePricing({std::stod(amount), 5, 0, 0, 9});
  EXPECT_DOUBLE_EQ(r.discount, 15);
  EXPECT_DOUBLE_EQ(r.net, 285);
  EXPECT_DOUBLE_EQ(r.tax, 25.65);
  EXPECT_DOUBLE_EQ(r.payable, 310.65);
}

}  // namespace
}  // namespace veldo::stock
