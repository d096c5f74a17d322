#pragma once
// Calendar dates and moments. Every stored date is Jalali text yyyy/mm/dd with ASCII
// digits in every language; dates are shown and typed in Jalali for Persian and in
// Gregorian for English and Arabic. Moments are ISO-8601 UTC texts. "Today" is the local
// date of clock::nowMs().
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/i18n/jalali.hpp"
#include "core/i18n/messages.hpp"

namespace veldo::i18n {

// yyyy/mm/dd with ASCII digits.
std::string storedDateText(const JalaliDate& d);

// The moment as ISO-8601 UTC text with milliseconds (clock::nowIso).
std::string nowIso();
// Milliseconds of an ISO-8601 text: a date alone is UTC midnight, a time without zone is
// local time, "Z" or ±hh:mm give the zone. Nothing when it does not parse.
std::optional<std::int64_t> parseMoment(std::string_view iso);

// The local date of a moment as stored Jalali text.
std::optional<std::string> jalaliOf(std::int64_t ms);
std::optional<std::string> jalaliOf(std::string_view iso);
std::string todayJalali();

// A typed or stored Jalali date read leniently: Persian or Arabic-Indic digits, blanks
// around it and "-" for "/" are accepted; then it must be four digits, "/", one or two
// digits, "/", one or two digits, and a valid date.
std::optional<JalaliDate> readJalali(std::string_view text);
// The ISO-8601 text of UTC midnight of the equal Gregorian day: ۱۴۰۳-۱۲-۳۰ gives
// 2025-03-20T00:00:00.000Z. Nothing for anything else.
std::optional<std::string> parseJalali(std::string_view text);

// Day arithmetic on stored dates: `to` minus `from` in days, and a date moved by days.
std::optional<int> daysBetween(std::string_view from, std::string_view to);
std::optional<std::string> addDays(std::string_view stored, int days);

// ASCII digits, "-" to "/", trimmed, and month and day zero-padded when the text has
// the date shape; any other text is returned so normalised but otherwise unchanged.
std::string normalizeDate(std::string_view text);

// Today in the language's calendar: stored Jalali for Persian, Gregorian yyyy/mm/dd of
// the local date otherwise (the placeholder of date fields).
std::string todayText(Lang lang);
std::string todayText();

// A stored date for display, in the language's digits: the Jalali date in Persian, the
// equal Gregorian yyyy/mm/dd otherwise (Persian digits in Arabic); in English and Arabic a
// text that is not a valid date is returned unchanged.
std::string showDate(std::string_view stored, Lang lang);
std::string showDate(std::string_view stored);
// Persian ۵ مهر ۱۴۰۳; Arabic ۲۶ سبتمبر ۲۰۲۴ (Gregorian, Persian digits); English Sep 26, 2024.
std::string showDateLong(std::string_view stored, Lang lang);
std::string showDateLong(std::string_view stored);

// The Jalali years a typed date may fall in (Gregorian 1900 to 2121): a year outside is a
// typing mistake or a date of the wrong calendar, not a business date.
inline constexpr int kFirstInputYear = 1279;
inline constexpr int kLastInputYear = 1499;

// A typed date as stored Jalali text, the one reader of the dates the page sends: Persian
// reads Jalali; English and Arabic read Gregorian, and also the stored Jalali form (a year
// from kFirstInputYear to kLastInputYear cannot be a Gregorian year taken). Digits may be
// Persian or Arabic-Indic, "-" may stand for "/". Nothing when it is not a valid date in
// the years taken.
std::optional<std::string> inputToJalali(std::string_view typed, Lang lang);
// inputToJalali in the given or the current language.
std::optional<std::string> toStoredDate(std::string_view typed, Lang lang);
std::optional<std::string> toStoredDate(std::string_view typed);
bool isValidInputDate(std::string_view typed, Lang lang);
bool isValidInputDate(std::string_view typed);

}  // namespace veldo::i18n
