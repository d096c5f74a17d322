#include "stock/sale_pricing.hpp"

#include <algorithm>
#include <cmath>

#include "core/i18n/numbers.hpp"

namespace veldo::stock {

namespace {

double finite(double v) { return std::isfinite(v) ? v : 0; }

double percent(double v) { return i18n::round2(std::clamp(finite(v), 0.0, 100.0)); }

}  // namespace

SalePricing salePricing(const SalePricingInput& in) {
  using i18n::round2;
  SalePricing r;
  r.amount = round2(finite(in.amount));
  double a = std::max(0.0, r.amount);
  r.discountPct = percent(in.discountPct);
  double d = r.discountPct > 0 ? std::min(a, round2(a * r.discountPct / 100))
                               : std::clamp(round2(finite(in.discount)), 0.0, a);
  double coupon = std::max(0.0, round2(finite(in.couponDiscount)));
  r.discount = std::min(a, round2(d + coupon));
  r.net = round2(std::max(0.0, r.amount - r.discount));
  r.taxPct = percent(in.taxPct);
  r.tax = round2(r.net * r.taxPct / 100);
  r.payable = round2(r.net + r.tax);
  return r;
}

}  // namespace veldo::stock
