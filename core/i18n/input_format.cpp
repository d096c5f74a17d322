/*
 * Formats and reads the number field and builds the date picker's months and texts. Number text
 * passes through an ASCII raw form: display groups and localizes it, and reading strips it back.
 * The picker side works on Jalali dates throughout, taking its calendar facts from day numbers and
 * turning to the field's own calendar only when it reads or writes the field. Nothing here keeps
 * state, though the one-argument fieldDate depends on the current language.
 */
#include "core/i18n/input_format.hpp"

#include <cstdio>

#include "core/i18n/calendar_names.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::i18n {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string digitsOnly(std::string_view s) {
  std::string out;
  for (char c : s)
    if (isDigit(c)) out += c;
  return out;
}

}  // namespace

std::string numberInputDisplay(std::string_view raw, NumberMode mode, Lang lang) {
  std::size_t point = raw.find('.');
  // With no point, substr(0, npos) takes the whole text. The integer part is grouped on its own so
  // that no separators land in the fraction.
  std::string shown = groupThousands(digitsOnly(raw.substr(0, point)));
  if (mode == NumberMode::Decimal && point != std::string_view::npos) {
    // Extra digits are cut, not rounded: "12.34567" keeps "3456".
    std::string frac = digitsOnly(raw.substr(point + 1)).substr(0, 4);
    shown = (shown.empty() ? "0" : shown) + "." + frac;
  }
  return localNumberMarks(lang, shown);
}

std::string numberInputRead(std::string_view typed, NumberMode mode) {
  std::string out;
  bool seenPoint = false;
  // The loop has no step of its own; nextCodePoint moves i past each character. In integer mode a
  // point is dropped like any separator, so "12.5" reads as "125".
  for (std::size_t i = 0; i < typed.size();) {
    char32_t cp = nextCodePoint(typed, i);
    if (cp >= '0' && cp <= '9')
      out += static_cast<char>(cp);
    else if (cp >= 0x06F0 && cp <= 0x06F9)
      out += static_cast<char>('0' + (cp - 0x06F0));
    else if (cp >= 0x0660 && cp <= 0x0669)  // an Arabic keyboard's digits
      out += static_cast<char>('0' + (cp - 0x0660));
    else if ((cp == '.' || cp == 0x066B) && mode == NumberMode::Decimal && !seenPoint) {
      out += '.';
      seenPoint = true;
    }
    // Everything else — "٬", ",", blanks, further points, other letters — is dropped.
  }
  return out;
}

std::optional<MonthGrid> monthGrid(int year, int month, Lang lang) {
  auto days = jalaliMonthLength(year, month);
  if (!days) return std::nullopt;
  auto first = jalaliToDayNumber({year, month, 1});
  if (!first) return std::nullopt;
  MonthGrid g;
  g.days = *days;
  // Shifts Sunday = 0 to Saturday = 0. 1403/01/01 is a Wednesday, 3, so it lands in column 4.
  g.firstColumn = (weekdayOfDayNumber(*first) + 1) % 7;
  // Rounds up to whole rows: (4 + 31 + 6) / 7 = 5 for Farvardin 1403.
  g.weeks = (g.firstColumn + g.days + 6) / 7;
  if (lang == Lang::fa) {
    g.header = std::string(jalaliMonthFa(month)) + " " + toPersianDigits(std::to_string(year));
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d/%02d", year, month);
    g.header = buf;
  }
  g.heads = weekdayHeads(lang);
  for (int d = 1; d <= g.days; ++d) g.dayLabels.push_back(localDigits(lang, std::to_string(d)));
  return g;
}

JalaliMonth stepMonth(JalaliMonth m, int delta) {
  // Counts months from zero so that years wrap by division: 1403/12 plus 1 is 16848, which is
  // 1404/01.
  int index = m.year * 12 + (m.month - 1) + delta;
  // Rounds down for negative indexes too, which keeps the month within 1 to 12: index -1 gives
  // year -1, month 12.
  int year = index >= 0 ? index / 12 : -((-index + 11) / 12);
  return {year, index - year * 12 + 1};
}

std::optional<JalaliDate> fieldDate(std::string_view value, Lang lang) {
  auto stored = inputToJalali(value, lang);
  if (!stored) return std::nullopt;
  return readJalali(*stored);
}

JalaliMonth openingMonth(std::string_view value, Lang lang, const JalaliDate& today) {
  JalaliMonth fallback{today.year, today.month};
  if (lang != Lang::fa) {
    auto d = fieldDate(value, lang);
    return d ? JalaliMonth{d->year, d->month} : fallback;
  }
  // Persian fields may be half typed, so only the year and month are read here: "1403/07" already
  // opens on Mehr. The length check makes the indexing below valid, and the four digits keep stoi
  // from throwing.
  std::string s = normalizeDate(value);
  if (s.size() < 6 || !isDigit(s[0]) || !isDigit(s[1]) || !isDigit(s[2]) || !isDigit(s[3]) || s[4] != '/')
    return fallback;
  int year = std::stoi(s.substr(0, 4));
  std::size_t i = 5;
  int month = 0, n = 0;
  while (i < s.size() && isDigit(s[i]) && n < 2) month = month * 10 + (s[i++] - '0'), ++n;
  // A third digit would make it something other than a month.
  if (n == 0 || (i < s.size() && isDigit(s[i])) || month < 1 || month > 12 || !isValidJalaliYear(year)) return fallback;
  return {year, month};
}

// The field's own text keeps ASCII digits, as the page's picker writes it.
std::string pickedText(const JalaliDate& day, Lang lang) { return toLatinDigits(showDate(storedDateText(day), lang)); }

std::string fieldDate(std::string_view stored) {
  auto d = readJalali(stored);
  return d ? pickedText(*d, currentLang()) : std::string(stored);
}

}  // namespace veldo::i18n
