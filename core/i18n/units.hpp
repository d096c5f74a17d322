#pragma once
// Quantities in a product's secondary unit (a box of 12 pieces: factor 12). Quantities
// are rounded to three decimals.
#include <string>
#include <string_view>

namespace veldo::i18n {

// The factor rounded to three decimals, or 0 when that is not above 0 (also for a
// non-number).
double normalizeFactor(double factor);
double normalizeFactor(std::string_view factor);

// quantity × factor and quantity ÷ factor, rounded to three decimals; 0 when the
// normalised factor is 0 or the quantity is not finite.
double toSubUnits(double quantity, double factor);
double fromSubUnits(double quantity, double factor);

// formatQty of the quantity, then a blank and the unit when the unit is not blank:
// "9.6 L", "۰٫۱۲۵ کیلو", "3" (no unit).
std::string formatQtyUnit(double quantity, std::string_view unit);

// formatQtyUnit of the quantity in its main unit, then " (144 عدد)" — the amount in the
// secondary unit and the unit's name — when there is a name, a factor, and the quantity
// and the converted amount are above 0.
std::string formatQtyWithSub(double quantity, std::string_view unit, std::string_view subUnit, double factor);

}  // namespace veldo::i18n
