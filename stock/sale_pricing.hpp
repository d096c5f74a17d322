#pragma once
// The price of a sale as the stock-out form computes it, from the typed amount down to
// what the customer pays:
//   A = round2(amount)
//   P = discount percent clamped to 0…100 (2 decimals)
//   D = round2(A × P ÷ 100) capped at A when P > 0, else the discount amount clamped to
//       0…A (a typed percent wins over a typed amount)
//   D = min(A, D + coupon discount)   (the coupon is applied on A by the caller)
//   N = round2(max(0, A − D)),  T = round2(N × tax percent ÷ 100),  payable = round2(N + T)
// Inputs that are not numbers count as 0.
namespace veldo::stock {

struct SalePricingInput {
  double amount = 0;
  double discountPct = 0;
  double discount = 0;        // the typed amount; ignored when a percent above 0 is typed
  double couponDiscount = 0;  // what applyCoupon granted on A
  double taxPct = 0;
};

struct SalePricing {
  double amount = 0;       // A
  double discountPct = 0;  // P
  double discount = 0;     // D, the coupon included
  double net = 0;          // N
  double taxPct = 0;       // clamped to 0…100 (2 decimals)
  double tax = 0;          // T
  double payable = 0;
};

SalePricing salePricing(const SalePricingInput& input);

}  // namespace veldo::stock
