/*
 * Converts between Jalali and Gregorian dates by way of a continuous day number. yearInfo is the
 * heart of it: for a Jalali year it finds the March day on which the year begins and its place in
 * the leap cycle, and the Jalali conversions build on that. Failure travels as an empty optional,
 * and the error text is written only when a year is out of range, not for a bad month or day.
 */
#include "core/i18n/jalali.hpp"

#include <array>

namespace veldo::i18n {
namespace {

// Must stay in ascending order. The first entry is the first valid year and the last is one past
// the final valid year.
constexpr std::array<int, 20> kBreaks = {-61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,
                                         1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

// Truncating division and remainder, as the algorithm is written.
long div(long a, long b) { return a / b; }
// The remainder takes the sign of the dividend; yearInfo relies on getting -1 here.
long mod(long a, long b) { return a % b; }

struct YearInfo {
  int leap;       // years since the last leap year: 0 for a leap year
  int gregorian;  // the Gregorian year in which the Jalali year begins
  int march;      // the March day of Farvardin 1
};

std::optional<YearInfo> yearInfo(int jy, std::string* error) {
  if (!isValidJalaliYear(jy)) {
    if (error) *error = "Invalid Jalaali year " + std::to_string(jy);
    return std::nullopt;
  }
  long gy = jy + 621;
  long leapJ = -14;
  long jp = kBreaks[0];
  long jump = 0;
  // Adds up the leap years of the whole periods before jy, 8 for each 33 years. The range check
  // above guarantees that the loop breaks, leaving jp at the start of jy's period and jump as its
  // length.
  for (std::size_t i = 1; i < kBreaks.size(); ++i) {
    long jm = kBreaks[i];
    jump = jm - jp;
    if (jy < jm) break;
    leapJ += div(jump, 33) * 8 + div(mod(jump, 33), 4);
    jp = jm;
  }
  long n = jy - jp;
  leapJ += div(n, 33) * 8 + div(mod(n, 33) + 3, 4);
  if (mod(jump, 33) == 4 && jump - n == 4) leapJ += 1;
  long leapG = div(gy, 4) - div((div(gy, 100) + 1) * 3, 4) - 150;
  // For 1403 both leap counts are 341, so the year starts on 20 March; for 1402 they are 341 and
  // 340, giving 21 March.
  long march = 20 + leapJ - leapG;
  // Near the end of a period the leap cycle is counted towards the next break. This must come
  // after march, which needs the unshifted n.
  if (jump - n < 6) n = n - jump + div(jump + 4, 33) * 33;
  long leap = mod(mod(n + 1, 33) - 1, 4);
  // Marks the fifth year after a leap year. For 1407, n is 197 and 198 divides evenly by 33, so
  // the remainder is -1 and becomes 4; 1408 is then leap.
  if (leap == -1) leap = 4;
  return YearInfo{static_cast<int>(leap), static_cast<int>(gy), static_cast<int>(march)};
}

}  // namespace

bool isValidJalaliYear(int year) { return year >= kBreaks.front() && year < kBreaks.back(); }

std::optional<bool> isLeapJalaliYear(int year, std::string* error) {
  auto info = yearInfo(year, error);
  if (!info) return std::nullopt;
  return info->leap == 0;
}

std::optional<int> jalaliMonthLength(int year, int month, std::string* error) {
  auto leap = isLeapJalaliYear(year, error);
  if (!leap || month < 1 || month > 12) return std::nullopt;
  if (month <= 6) return 31;
  if (month <= 11) return 30;
  return *leap ? 30 : 29;
}

bool isValidJalaliDate(const JalaliDate& d) {
  auto len = jalaliMonthLength(d.year, d.month);
  return len && d.day >= 1 && d.day <= *len;
}

bool isValidGregorianDate(const GregorianDate& d) {
  if (d.month < 1 || d.month > 12 || d.day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  int len = d.month == 2 && leap ? 29 : kDays[d.month - 1];
  return d.day <= len;
}

int gregorianToDayNumber(const GregorianDate& g) {
  long gy = g.year, gm = g.month, gd = g.day;
  // div(gm - 8, 6) is -1 for January and February and 0 otherwise, so those months count with the
  // year before and the leap day falls at the end of the counted year.
  long d = div((gy + div(gm - 8, 6) + 100100) * 1461, 4) + div(153 * mod(gm + 9, 12) + 2, 5) + gd - 34840408;
  d = d - div(div(gy + 100100 + div(gm - 8, 6), 100) * 3, 4) + 752;
  return static_cast<int>(d);
}

GregorianDate dayNumberToGregorian(int dayNumber) {
  long jdn = dayNumber;
  long j = 4 * jdn + 139361631;
  j = j + div(div(4 * jdn + 183187720, 146097) * 3, 4) * 4 - 3908;
  long i = div(mod(j, 1461), 4) * 5 + 308;
  long gd = div(mod(i, 153), 5) + 1;
  long gm = mod(div(i, 153), 12) + 1;
  long gy = div(j, 1461) - 100100 + div(8 - gm, 6);
  return {static_cast<int>(gy), static_cast<int>(gm), static_cast<int>(gd)};
}

std::optional<int> jalaliToDayNumber(const JalaliDate& d, std::string* error) {
  auto info = yearInfo(d.year, error);
  if (!info || !isValidJalaliDate(d)) return std::nullopt;
  long jm = d.month;
  // The first six months have 31 days; the div term takes one day off for each 30-day month
  // already passed. For month 12 that is 341 - 5 = 336.
  return gregorianToDayNumber({info->gregorian, 3, info->march}) + (jm - 1) * 31 - div(jm, 7) * (jm - 7) + d.day - 1;
}

std::optional<JalaliDate> dayNumberToJalali(int dayNumber, std::string* error) {
  int gy = dayNumberToGregorian(dayNumber).year;
  int jy = gy - 621;
  auto info = yearInfo(jy, error);
  if (!info) return std::nullopt;
  // Days since 1 Farvardin of jy, negative when the date falls before it. The first six months
  // cover 0 to 185.
  long k = dayNumber - gregorianToDayNumber({gy, 3, info->march});
  if (k >= 0) {
    if (k <= 185) return JalaliDate{jy, static_cast<int>(1 + div(k, 31)), static_cast<int>(mod(k, 31) + 1)};
    k -= 186;
  } else {
    // The day falls in the end of the previous Jalali year, which must be valid too.
    if (!yearInfo(jy - 1, error)) return std::nullopt;
    jy -= 1;
    // Counts from 1 Mehr of the previous year, whose last day has k = -1. When jy is one year
    // after a leap year, that year had an extra day: 20 March 2025 gives -1 + 179 + 1 = 179, which
    // is 1403/12/30.
    k += 179;
    if (info->leap == 1) k += 1;
  }
  return JalaliDate{jy, static_cast<int>(7 + div(k, 30)), static_cast<int>(mod(k, 30) + 1)};
}

std::optional<GregorianDate> toGregorian(const JalaliDate& d, std::string* error) {
  auto n = jalaliToDayNumber(d, error);
  if (!n) return std::nullopt;
  return dayNumberToGregorian(*n);
}

std::optional<JalaliDate> toJalali(const GregorianDate& g, std::string* error) {
  if (!isValidGregorianDate(g)) return std::nullopt;
  return dayNumberToJalali(gregorianToDayNumber(g), error);
}

// Day numbers of supported Jalali dates are positive, so the result stays within 0 to 6: 20 March
// 2024 is 2460390 and gives 3, a Wednesday.
int weekdayOfDayNumber(int dayNumber) { return (dayNumber + 1) % 7; }

}  // namespace veldo::i18n
