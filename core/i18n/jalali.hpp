#pragma once
// The Jalali (Persian solar) calendar: K. M. Borkowski's arithmetic algorithm with 33-year
// cycles between break years. Jalali years -61 to 3177 are valid; outside them the
// conversions report "Invalid Jalaali year <year>" through `error` and give nothing.
#include <optional>
#include <string>

namespace veldo::i18n {

struct JalaliDate {
  int year = 0, month = 0, day = 0;
  bool operator==(const JalaliDate&) const = default;
};

struct GregorianDate {
  int year = 0, month = 0, day = 0;
  bool operator==(const GregorianDate&) const = default;
};

bool isValidJalaliYear(int year);
// Whether a Jalali year is leap (its Esfand has 30 days); nothing outside the range.
std::optional<bool> isLeapJalaliYear(int year, std::string* error = nullptr);
// 31 for months 1 to 6, 30 for 7 to 11, 30 or 29 for 12; nothing for a bad year or month.
std::optional<int> jalaliMonthLength(int year, int month, std::string* error = nullptr);
bool isValidJalaliDate(const JalaliDate& d);

bool isValidGregorianDate(const GregorianDate& d);

// Day numbers (Julian day numbers) for day arithmetic and weekdays.
int gregorianToDayNumber(const GregorianDate& d);
GregorianDate dayNumberToGregorian(int dayNumber);
// Nothing for an invalid date (a bad year also sets `error`).
std::optional<int> jalaliToDayNumber(const JalaliDate& d, std::string* error = nullptr);
std::optional<JalaliDate> dayNumberToJalali(int dayNumber, std::string* error = nullptr);

std::optional<GregorianDate> toGregorian(const JalaliDate& d, std::string* error = nullptr);
std::optional<JalaliDate> toJalali(const GregorianDate& d, std::string* error = nullptr);

// 0 = Sunday … 6 = Saturday.
int weekdayOfDayNumber(int dayNumber);

}  // namespace veldo::i18n
