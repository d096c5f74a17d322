#pragma once
// Digits and number formats. Persian and Arabic write Persian digits with "٬" between
// thousands and "٫" before the fraction; English ASCII digits with "," and ".".
// Every function accepts a number or a numeric text (read as JavaScript's Number() reads
// it) and never throws. The forms without a language use currentLang().
#include <optional>
#include <string>
#include <string_view>

#include "core/i18n/messages.hpp"

namespace veldo::i18n {

// A text read as a number the way JavaScript's Number() does: surrounding blanks are
// ignored, an empty text is 0, "Infinity" and 0x/0o/0b integers are understood; anything
// else is NaN.
double numberOfText(std::string_view text);
// A number as a person types it into a field, the one reader of typed numbers: blanks
// around it, an optional leading "-" ("−" and "+" too), Latin, Persian or Arabic-Indic
// digits, "," "٬" or a blank between groups of three integer digits, and "." or "٫" once
// before the fraction. Nothing for any other text (an empty one, a lone sign, exponents,
// 0x prefixes, letters, two decimal marks, misplaced separators); a value too large for a
// double reads as infinity, so that bounds checks refuse it as too large.
std::optional<double> readTypedNumber(std::string_view typed);

// A number as JavaScript's String() writes it ("NaN", "Infinity", "1.5", "1e+21").
std::string numberText(double v);

// ASCII digits to Persian digits (U+06F0..U+06F9); everything else unchanged.
std::string toPersianDigits(std::string_view text);
// Persian and Arabic-Indic digits to ASCII; everything else unchanged.
std::string toLatinDigits(std::string_view text);

// Building blocks of the formats: "1234567" → "1,234,567", and an ASCII number text
// ("-1,234.5") in the language's digits and marks ("-۱٬۲۳۴٫۵").
std::string groupThousands(std::string_view digits);
std::string localNumberMarks(Lang lang, std::string_view ascii);

// The text (or the number's text) with Persian digits when the language is not English.
std::string localDigits(Lang lang, std::string_view text);
std::string localDigits(std::string_view text);
std::string localDigits(Lang lang, double v);
std::string localDigits(double v);

// Truncated toward zero and grouped by thousands: 1234567.89 → 1,234,567 / ۱٬۲۳۴٬۵۶۷.
// A non-finite value (a non-numeric text) is returned as its text.
std::string formatNumber(Lang lang, double v);
std::string formatNumber(double v);
std::string formatNumber(Lang lang, std::string_view text);
std::string formatNumber(std::string_view text);

// Rounded to `decimals`; a zero fraction gives formatNumber of the integer, otherwise
// the sign, the ungrouped integer part and the fraction without trailing zeros:
// 12.5 → 12.5 / ۱۲٫۵, 1.999 → 2, 1234.5 → 1234.5.
std::string formatDecimal(Lang lang, double v, int decimals = 2);
std::string formatDecimal(double v, int decimals = 2);
std::string formatDecimal(Lang lang, std::string_view text, int decimals = 2);
std::string formatDecimal(std::string_view text, int decimals = 2);

// A percentage: formatDecimal's two-decimal rules and the language's percent sign,
// "15%" in English, "۱۵٪" in Persian and Arabic.
std::string formatPercent(Lang lang, double v);
std::string formatPercent(double v);
// A quantity: rounded to three decimals (halves toward +infinity, as roundTo), the
// integer part grouped by thousands, the fraction without trailing zeros: 9.6 → 9.6 /
// ۹٫۶, 0.1254 → 0.125, 1234.5 → 1,234.5, 12 → 12. A non-finite value gives its text.
// Stock, recipe needs and movement quantities are shown with it (units.hpp adds the unit).
std::string formatQty(Lang lang, double v);
std::string formatQty(double v);

// Thousands (K), millions (M), billions (B) and thousand billions (T), the number cut
// down to two decimals: 1500000 → 1.5 M / ۱٫۵ میلیون; the minus is "−" outside English.
std::string formatCompact(Lang lang, double v);
std::string formatCompact(double v);
std::string formatCompact(Lang lang, std::string_view text);
std::string formatCompact(std::string_view text);

// v × 10^decimals rounded to the nearest integer, halves toward positive infinity, then
// divided back, on binary doubles (so 1.005 → 1, 0.125 → 0.13, -0.125 → -0.12).
// A non-finite value gives 0.
double roundTo(double v, int decimals);
double round2(double v);
double round2(std::string_view text);

}  // namespace veldo::i18n
