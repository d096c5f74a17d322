/*
 * Turns typed sale figures into the amount to pay, rounding at each step so that the parts add up
 * as booked. salePlan runs salePricing once without points to see what discount is left, then
 * again with their value once both point checks pass. It keeps no state.
 */
#include "stock/sale_pricing.hpp"

#include <algorithm>
#include <cmath>

#include "core/i18n/numbers.hpp"

namespace veldo::stock {

namespace {

// NaN would slip through clamp, min and max, so it is turned into 0 first.
double finite(double v) { return std::isfinite(v) ? v : 0; }

double percent(double v) { return i18n::round2(std::clamp(finite(v), 0.0, 100.0)); }

}  // namespace

SalePricing salePricing(const SalePricingInput& in) {
  using i18n::round2;
  SalePricing r;
  r.amount = round2(finite(in.amount));
  double a = std::max(0.0, r.amount);
  r.discountPct = percent(in.discountPct);
  // 12.35 % of 200 gives 24.7.
  double d = r.discountPct > 0 ? std::min(a, round2(a * r.discountPct / 100))
                               : std::clamp(round2(finite(in.discount)), 0.0, a);
  double coupon = std::max(0.0, round2(finite(in.couponDiscount)));
  double points = std::max(0.0, round2(finite(in.pointsValue)));
  // Capped after the coupon and again after the points, so the net never falls below 0.
  r.discount = std::min(a, round2(std::min(a, round2(d + coupon)) + points));
  r.net = round2(std::max(0.0, r.amount - r.discount));
  r.taxPct = percent(in.taxPct);
  r.tax = round2(r.net * r.taxPct / 100);
  r.payable = round2(r.net + r.tax);
  return r;
}

SalePlan salePlan(const SalePlanInput& in, const crm::LoyaltySettings& club) {
  using i18n::round2;
  SalePlan plan;
  SalePricingInput pricing = in.pricing;
  // A value passed in by the caller must not count, or the points would be added twice.
  pricing.pointsValue = 0;
  plan.pricing = salePricing(pricing);
  double q = std::floor(finite(in.points));
  if (q > 0) {
    double a = std::max(0.0, plan.pricing.amount);
    if (q > crm::redeemablePoints(a, finite(in.available), club)) {
      plan.error = "inventory.pointsRefused";
      return plan;
    }
    double value = round2(q * club.redeemEach);
    // Checked before repricing, because salePricing would silently cap the excess and the customer
    // would lose points for nothing.
    if (round2(plan.pricing.discount + value) > a) {
      plan.error = "inventory.pointsOverDiscount";
      return plan;
    }
    plan.points = q;
    plan.pointsValue = value;
    pricing.pointsValue = value;
    plan.pricing = salePricing(pricing);
  }
  double qty = finite(in.qty), cost = finite(in.unitCost);
  if (qty > 0 && std::trunc(qty) == qty && plan.pricing.amount > 0 && cost > 0)
    plan.profit = round2(plan.pricing.payable - plan.pricing.tax - round2(qty * cost));
  return plan;
}

}  // namespace veldo::stock
