/*
 * Turns amounts into JSON numbers and reads them back from records, rounding in both directions.
 */
#include "accounting/money.hpp"

#include <cmath>
#include <cstdint>

namespace veldo::accounting {

Json moneyJson(double v) {
  double r = money(v);
  if (r == 0) return std::int64_t{0};  // never -0
  // The size bound also keeps the cast within the int64 range.
  if (std::trunc(r) == r && std::fabs(r) < 9007199254740992.0) return static_cast<std::int64_t>(r);
  return r;
}

double moneyOf(const JsonObject& record, std::string_view field) {
  const auto* v = record.if_contains(field);
  if (!v) return 0;
  auto n = jsonNumber(*v);
  return n ? money(*n) : 0;
}

}  // namespace veldo::accounting
