#pragma once
// The price of a sale as the stock-out form computes it, from the typed amount down to
// what the customer pays:
//   A = round2(amount)
//   P = discount percent clamped to 0…100 (2 decimals)
//   D = round2(A × P ÷ 100) capped at A when P > 0, else the discount amount clamped to
//       0…A (a typed percent wins over a typed amount)
//   D = min(A, D + coupon discount)   (the coupon is applied on A by the caller)
//   D = min(A, D + points value)      (the loyalty points used, valued by salePlan)
//   N = round2(max(0, A − D)),  T = round2(N × tax percent ÷ 100),  payable = round2(N + T)
// Inputs that are not numbers count as 0.
#include <optional>
#include <string>

#include "crm/loyalty.hpp"

namespace veldo::stock {

struct SalePricingInput {
  double amount = 0;
  double discountPct = 0;
  double discount = 0;        // the typed amount; ignored when a percent above 0 is typed
  double couponDiscount = 0;  // what applyCoupon granted on A
  double taxPct = 0;
  double pointsValue = 0;  // what the points used are worth (salePlan derives it)
};

struct SalePricing {
  double amount = 0;       // A
  double discountPct = 0;  // P
  double discount = 0;     // D, the coupon and the points included
  double net = 0;          // N
  double taxPct = 0;       // clamped to 0…100 (2 decimals)
  double tax = 0;          // T
  double payable = 0;
};

SalePricing salePricing(const SalePricingInput& input);

// The whole plan of a sale as it will be booked: the pricing chain with the loyalty
// points the user chose to use and what the sale earns. The page only shows these
// figures; the sale books exactly them.
//
// Points: q = ⌊points⌋; none when q ≤ 0. q must not exceed redeemablePoints(A,
// available) (inventory.pointsRefused), and their value q × redeemEach must fit in what
// is left of A after the typed discount and the coupon (inventory.pointsOverDiscount):
// points are never spent on a discount the sale cannot give. The value is added into D,
// so the stored discount, the customer's points and the money booked always agree.
//
// Profit: payable − tax − qty × unit cost (= N − cost), for a whole quantity above 0,
// an amount above 0 and a unit cost above 0; the caller leaves it out for sellers.
struct SalePlanInput {
  SalePricingInput pricing;  // its pointsValue is ignored: the plan derives it
  double points = 0;         // the points the user chose to use
  double available = 0;      // the customer's available points (0: no known customer)
  double qty = 0;            // in the product's main unit
  double unitCost = 0;       // buy price, or the recipe cost of a menu item
};

struct SalePlan {
  SalePricing pricing;
  double points = 0;       // q, when used
  double pointsValue = 0;  // q × redeemEach, inside pricing.discount
  std::optional<double> profit;
  std::string error;  // a message key; the sale is refused when set
};

SalePlan salePlan(const SalePlanInput& input, const crm::LoyaltySettings& club);

}  // namespace veldo::stock
