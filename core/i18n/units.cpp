/*
 * Converts quantities between a main unit and a secondary one and renders them as text. Both
 * conversions pass the factor through normalizeFactor first, so they calculate with the
 * three-decimal factor, and 0 stands for no usable factor.
 */
#include "core/i18n/units.hpp"

#include <cmath>

#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::i18n {

double normalizeFactor(double factor) {
  double f = roundTo(factor, 3);  // non-finite gives 0
  return f > 0 ? f : 0;
}

double normalizeFactor(std::string_view factor) { return normalizeFactor(numberOfText(factor)); }

double toSubUnits(double quantity, double factor) {
  double f = normalizeFactor(factor);
  if (f == 0 || !std::isfinite(quantity)) return 0;
  return roundTo(quantity * f, 3);
}

double fromSubUnits(double quantity, double factor) {
  double f = normalizeFactor(factor);
  // Tested before the division below, which would otherwise divide by zero.
  if (f == 0 || !std::isfinite(quantity)) return 0;
  return roundTo(quantity / f, 3);
}

std::string formatQtyUnit(double quantity, std::string_view unit) {
  std::string out = formatQty(quantity);
  if (std::string_view name = trimSpace(unit); !name.empty()) out += " " + std::string(name);
  return out;
}

std::string formatQtyWithSub(double quantity, std::string_view unit, std::string_view subUnit, double factor) {
  std::string out = formatQtyUnit(quantity, unit);
  std::string_view name = trimSpace(subUnit);
  if (name.empty() || normalizeFactor(factor) <= 0 || !std::isfinite(quantity) || quantity <= 0) return out;
  double sub = toSubUnits(quantity, factor);
  // A quantity above 0 can still convert to nothing: 0.0001 × 1 rounds to 0, and the bracket is
  // left out.
  if (sub <= 0) return out;
  return out + " (" + formatQtyUnit(sub, name) + ")";
}

}  // namespace veldo::i18n
