#pragma once
// The one rule for money in the books: every amount is kept as round2 of itself, and
// every sum is rounded again right after each addition. Amounts held that way are whole
// cents, so a balance that should come to zero is exactly zero (0.1 + 0.2 − 0.3 → 0).
#include "core/i18n/numbers.hpp"
#include "core/store/json_text.hpp"

namespace veldo::accounting {

// round2 of the value; not-a-number and the infinities give 0.
inline double money(double v) { return i18n::round2(v); }
// The rounded sum of two amounts.
inline double addMoney(double a, double b) { return i18n::round2(i18n::round2(a) + i18n::round2(b)); }
inline double subMoney(double a, double b) { return i18n::round2(i18n::round2(a) - i18n::round2(b)); }

// A stored amount as JSON: whole amounts as integers (so 120 is written 120, not 120.0).
Json moneyJson(double v);
// A record's money field; 0 when missing or not a number.
double moneyOf(const JsonObject& record, std::string_view field);

}  // namespace veldo::accounting
