#pragma once
// What the page formats on each key press: the number input's display and reading, and
// the date picker's month grid. The interface has its own copies of these rules (they
// must run without a round trip); both are checked against cases/input_cases.json, and
// this is the reference.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/jalali.hpp"
#include "core/i18n/messages.hpp"

namespace veldo::i18n {

enum class NumberMode { Integer, Decimal };

// The raw value as the field shows it: integer digits grouped by thousands and, in
// decimal mode when the raw value has a point, the point and at most 4 fraction digits;
// Persian digits, "٬" and "٫" outside English. Empty shows empty; a lone point shows "0.".
std::string numberInputDisplay(std::string_view raw, NumberMode mode, Lang lang);

// What was typed back to the raw value: separators and blanks removed, Persian and
// Arabic-Indic digits to ASCII, "٫" to "."; integer mode keeps only digits, decimal mode the digits before the
// first point and, after one point, all further digits.
std::string numberInputRead(std::string_view typed, NumberMode mode);

struct MonthGrid {
  int days = 0;         // days in the month
  int firstColumn = 0;  // column of day 1, Saturday = 0
  int weeks = 0;        // rows, blank cells filling the grid to whole weeks
  std::string header;   // "فروردین ۱۴۰۳" in Persian, "1403/01" otherwise
  std::array<std::string_view, 7> heads;
  std::vector<std::string> dayLabels;  // 1 … days in local digits
};

// Nothing when the year is outside the calendar or the month outside 1 to 12.
std::optional<MonthGrid> monthGrid(int year, int month, Lang lang);

struct JalaliMonth {
  int year = 0, month = 0;
  bool operator==(const JalaliMonth&) const = default;
};

// The month `delta` months away, wrapping the year ("‹" and "›").
JalaliMonth stepMonth(JalaliMonth m, int delta);

// The day a date field holds, as the Jalali date stored for it (inputToJalali): the field
// is typed in the language's calendar (Jalali in Persian, Gregorian otherwise, where the
// stored form is read too). Nothing when it is not a date the store takes.
std::optional<JalaliDate> fieldDate(std::string_view value, Lang lang);

// The month the picker opens on: in Persian, the field's year and month when the value
// starts with four digits and a month from 1 to 12; in English and Arabic, the month of
// the field's full Gregorian date; otherwise today's month.
JalaliMonth openingMonth(std::string_view value, Lang lang, const JalaliDate& today);

// What choosing a day writes into the field: the stored Jalali text in Persian, the equal
// Gregorian yyyy/mm/dd in English and Arabic (where typed dates are read as Gregorian),
// so the stored value is the chosen Jalali day in every language.
std::string pickedText(const JalaliDate& day, Lang lang);
// A stored date as a date field of the current language starts with it (pickedText of the
// day); a text that is not a date is returned as it is.
std::string fieldDate(std::string_view stored);

}  // namespace veldo::i18n
