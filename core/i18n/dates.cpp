/*
 * Converts dates between typed or stored text, calendar parts and milliseconds since 1970. Date
 * text passes through cleaned and dateShape, which judge its form alone; whether the day exists is
 * checked afterwards by readJalali or inputToJalali. Display goes from stored Jalali to the
 * language's calendar, and input comes back the other way into stored text. A failed step gives an
 * empty optional, which the display functions that parse answer with the text they were given.
 * Overloads without a language ask for the current one at each call.
 */
#include "core/i18n/dates.hpp"

#include <array>
#include <cstdio>
#include <ctime>

#include "core/i18n/calendar_names.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/clock.hpp"

namespace veldo::i18n {
namespace {

constexpr int kUnixEpochDayNumber = 2440588;  // 1970-01-01
constexpr std::int64_t kMsPerDay = 86400000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII digits, trimmed, "-" to "/".
std::string cleaned(std::string_view text) {
  std::string s(trimSpace(toLatinDigits(text)));
  for (char& c : s)
    if (c == '-') c = '/';
  return s;
}

struct Parts {
  int year, month, day;
};

// Four digits, "/", one or two digits, "/", one or two digits.
std::optional<Parts> dateShape(std::string_view s) {
  // Reads up to maxLen digits and moves the index past them. A longer run is not an error here:
  // the fifth digit of "14033/1/1" is left standing where the slash is expected, and the shape
  // fails there.
  auto number = [&](std::size_t& i, std::size_t minLen, std::size_t maxLen) -> std::optional<int> {
    std::size_t start = i;
    int v = 0;
    while (i < s.size() && isDigit(s[i]) && i - start < maxLen) v = v * 10 + (s[i++] - '0');
    if (i - start < minLen) return std::nullopt;
    return v;
  };
  std::size_t i = 0;
  auto y = number(i, 4, 4);
  if (!y || i >= s.size() || s[i++] != '/') return std::nullopt;
  auto m = number(i, 1, 2);
  if (!m || i >= s.size() || s[i++] != '/') return std::nullopt;
  auto d = number(i, 1, 2);
  // The text must end with the day, so "1403/7/5x" is refused. Ranges are not looked at:
  // "1403/99/99" has the shape.
  if (!d || i != s.size()) return std::nullopt;
  return Parts{*y, *m, *d};
}

std::string ymd(int y, int m, int d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, m, d);
  return buf;
}

std::optional<GregorianDate> localDateOf(std::int64_t ms) {
  // Integer division cuts towards zero, so negative moments are shifted to round down: -1 ms gives
  // -1000 / 1000 = -1, the last second before 1970, where plain division would give 0.
  std::int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return GregorianDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::optional<GregorianDate> gregorianOfStored(std::string_view stored) {
  auto j = readJalali(stored);
  if (!j) return std::nullopt;
  return toGregorian(*j);
}

// Reads exactly `len` digits at s[i].
std::optional<int> fixedDigits(std::string_view s, std::size_t& i, std::size_t len) {
  // The index moves only on success, after all the digits have been read.
  if (i + len > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t k = 0; k < len; ++k) {
    if (!isDigit(s[i + k])) return std::nullopt;
    v = v * 10 + (s[i + k] - '0');
  }
  i += len;
  return v;
}

}  // namespace

std::string storedDateText(const JalaliDate& d) { return ymd(d.year, d.month, d.day); }

std::string nowIso() { return clock::nowIso(); }

std::optional<std::int64_t> parseMoment(std::string_view iso) {
  std::string_view s = trimSpace(iso);
  std::size_t i = 0;
  auto y = fixedDigits(s, i, 4);
  if (!y || i >= s.size() || s[i++] != '-') return std::nullopt;
  auto mo = fixedDigits(s, i, 2);
  if (!mo || i >= s.size() || s[i++] != '-') return std::nullopt;
  auto d = fixedDigits(s, i, 2);
  if (!d || !isValidGregorianDate({*y, *mo, *d})) return std::nullopt;
  // The difference in days is widened before the multiplication, since about 25 days of
  // milliseconds already exceed a 32-bit int. 1970-01-02 is one day after the epoch and gives
  // 86400000.
  std::int64_t dayMs = static_cast<std::int64_t>(gregorianToDayNumber({*y, *mo, *d}) - kUnixEpochDayNumber) * kMsPerDay;
  if (i == s.size()) return dayMs;  // a date alone is UTC midnight
  if (s[i] != 'T' && s[i] != ' ') return std::nullopt;
  ++i;
  auto hh = fixedDigits(s, i, 2);
  if (!hh || i >= s.size() || s[i++] != ':') return std::nullopt;
  auto mi = fixedDigits(s, i, 2);
  if (!mi) return std::nullopt;
  int sec = 0, millis = 0;
  if (i < s.size() && s[i] == ':') {
    ++i;
    auto ss = fixedDigits(s, i, 2);
    if (!ss) return std::nullopt;
    sec = *ss;
    if (i < s.size() && s[i] == '.') {
      ++i;
      std::size_t start = i;
      // The first digit is worth 100 ms, then 10, 1 and 0: ".5" gives 500 and ".123456" gives 123,
      // with further digits read but adding nothing.
      int scale = 100;
      while (i < s.size() && isDigit(s[i])) {
        millis += (s[i] - '0') * scale;
        scale /= 10;
        ++i;
      }
      if (i == start) return std::nullopt;
    }
  }
  // Hour 24 is taken only as 24:00 exactly, the midnight that ends the day; 24:00:01 is refused.
  if (*hh > 24 || *mi > 59 || sec > 59 || (*hh == 24 && (*mi || sec || millis))) return std::nullopt;
  std::int64_t timeMs = ((*hh * 60 + *mi) * 60 + sec) * 1000LL + millis;
  if (i == s.size()) {
    // No zone: local time, as the interface's Date reads it.
    std::tm tm{};
    tm.tm_year = *y - 1900;
    tm.tm_mon = *mo - 1;
    tm.tm_mday = *d;
    tm.tm_hour = *hh;
    tm.tm_min = *mi;
    tm.tm_sec = sec;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(t) * 1000 + millis;
  }
  if (s[i] == 'Z' && i + 1 == s.size()) return dayMs + timeMs;
  if (s[i] != '+' && s[i] != '-') return std::nullopt;
  int sign = s[i++] == '+' ? 1 : -1;
  auto oh = fixedDigits(s, i, 2);
  if (!oh || i >= s.size() || s[i++] != ':') return std::nullopt;
  auto om = fixedDigits(s, i, 2);
  if (!om || i != s.size() || *oh > 23 || *om > 59) return std::nullopt;
  // A zone east of UTC is ahead of it, so its offset is subtracted: 03:30 at +03:30 is 210 minutes
  // minus 210, midnight UTC. For a minus sign the offset is added.
  return dayMs + timeMs - sign * (*oh * 60 + *om) * 60000LL;
}

std::optional<std::string> jalaliOf(std::int64_t ms) {
  auto g = localDateOf(ms);
  if (!g) return std::nullopt;
  auto j = toJalali(*g);
  if (!j) return std::nullopt;
  return storedDateText(*j);
}

std::optional<std::string> jalaliOf(std::string_view iso) {
  auto ms = parseMoment(iso);
  if (!ms) return std::nullopt;
  return jalaliOf(*ms);
}

// Gives an empty text, not a missing value, when the clock's moment cannot be converted.
std::string todayJalali() { return jalaliOf(clock::nowMs()).value_or(""); }

std::optional<JalaliDate> readJalali(std::string_view text) {
  auto p = dateShape(cleaned(text));
  if (!p) return std::nullopt;
  JalaliDate d{p->year, p->month, p->day};
  if (!isValidJalaliDate(d)) return std::nullopt;
  return d;
}

std::optional<std::string> parseJalali(std::string_view text) {
  auto g = gregorianOfStored(text);
  if (!g) return std::nullopt;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT00:00:00.000Z", g->year, g->month, g->day);
  return std::string(buf);
}

std::optional<int> daysBetween(std::string_view from, std::string_view to) {
  auto a = readJalali(from), b = readJalali(to);
  if (!a || !b) return std::nullopt;
  auto na = jalaliToDayNumber(*a), nb = jalaliToDayNumber(*b);
  if (!na || !nb) return std::nullopt;
  return *nb - *na;
}

std::optional<std::string> addDays(std::string_view stored, int days) {
  auto d = readJalali(stored);
  if (!d) return std::nullopt;
  auto n = jalaliToDayNumber(*d);
  if (!n) return std::nullopt;
  // Counting in day numbers leaves month lengths and leap years to the conversion: 1403/12/30
  // moved by 1 becomes 1404/01/01.
  auto moved = dayNumberToJalali(*n + days);
  if (!moved) return std::nullopt;
  return storedDateText(*moved);
}

std::string normalizeDate(std::string_view text) {
  std::string s = cleaned(text);
  // The shape is enough here, the date need not exist: "1403-7-5" becomes "1403/07/05", and
  // "1403/13/40" stays as it is.
  if (auto p = dateShape(s)) return ymd(p->year, p->month, p->day);
  return s;
}

std::string todayText(Lang lang) {
  if (lang == Lang::fa) return todayJalali();
  auto g = localDateOf(clock::nowMs());
  return g ? ymd(g->year, g->month, g->day) : "";
}
std::string todayText() { return todayText(currentLang()); }

std::string showDate(std::string_view stored, Lang lang) {
  // Stored text is already Jalali, so only its digits change; text that is no date passes through
  // the same way.
  if (lang == Lang::fa) return toPersianDigits(stored);
  auto g = gregorianOfStored(stored);
  if (!g) return std::string(stored);
  std::string shown = ymd(g->year, g->month, g->day);
  return lang == Lang::ar ? toPersianDigits(shown) : shown;
}
std::string showDate(std::string_view stored) { return showDate(stored, currentLang()); }

std::string showDateLong(std::string_view stored, Lang lang) {
  if (lang == Lang::fa) {
    auto p = dateShape(cleaned(stored));
    // dateShape leaves ranges open, and a month outside 1 to 12 would show with an empty name.
    if (!p || p->month < 1 || p->month > 12) return std::string(stored);
    return toPersianDigits(std::to_string(p->day) + " " + std::string(jalaliMonthFa(p->month)) + " " +
                           std::to_string(p->year));
  }
  auto g = gregorianOfStored(stored);
  if (!g) return std::string(stored);
  if (lang == Lang::ar)
    return toPersianDigits(std::to_string(g->day) + " " + std::string(gregorianMonthAr(g->month)) + " " +
                           std::to_string(g->year));
  return std::string(gregorianMonthEn(g->month)) + " " + std::to_string(g->day) + ", " + std::to_string(g->year);
}
std::string showDateLong(std::string_view stored) { return showDateLong(stored, currentLang()); }

std::optional<std::string> inputToJalali(std::string_view typed, Lang lang) {
  auto p = dateShape(cleaned(typed));
  if (!p) return std::nullopt;
  std::optional<JalaliDate> j;
  // A year in the range of the Jalali years taken is the stored form in every language
  // (what the picker's Persian form and an older field value hold); otherwise English and
  // Arabic read the Gregorian calendar.
  if (lang == Lang::fa || p->year <= kLastInputYear) {
    JalaliDate d{p->year, p->month, p->day};
    if (isValidJalaliDate(d)) j = d;
  } else {
    j = toJalali(GregorianDate{p->year, p->month, p->day});
  }
  // Bounds the result of both branches. It stops a Gregorian year typed in Persian, where 2024
  // would be read as a Jalali year, and a year such as 1200 in any language.
  if (!j || j->year < kFirstInputYear || j->year > kLastInputYear) return std::nullopt;
  return storedDateText(*j);
}

std::optional<std::string> toStoredDate(std::string_view typed, Lang lang) { return inputToJalali(typed, lang); }
std::optional<std::string> toStoredDate(std::string_view typed) { return toStoredDate(typed, currentLang()); }

// Runs the whole conversion and drops the result, so a date counts as valid exactly when
// toStoredDate can store it.
bool isValidInputDate(std::string_view typed, Lang lang) { return inputToJalali(typed, lang).has_value(); }
bool isValidInputDate(std::string_view typed) { return isValidInputDate(typed, currentLang()); }

}  // namespace veldo::i18n
