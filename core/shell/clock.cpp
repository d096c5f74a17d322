/*
 * Formats one moment as the header's date and time. The moment is broken into local fields once,
 * the date goes through the Jalali calendar for Persian only, and the digits are localised last
 * over the whole text.
 */
#include "core/shell/clock.hpp"

#include <cstdio>
#include <ctime>

#include "core/i18n/dates.hpp"
#include "core/i18n/jalali.hpp"
#include "core/i18n/numbers.hpp"
#include "core/store/clock.hpp"

namespace veldo::shell {

std::string clockText(i18n::Lang lang, std::int64_t ms) {
  // Division truncates toward zero, so moments before 1970 are shifted to round down: -1 ms
  // belongs to second -1, not 0.
  std::int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return "";

  // Date and time from the same local moment, so the two never straddle midnight.
  i18n::GregorianDate g{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  std::string date;
  if (lang == i18n::Lang::fa) {
    auto j = i18n::toJalali(g);
    if (!j) return "";
    date = i18n::storedDateText(*j);
  } else {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", g.year, g.month, g.day);
    date = buf;
  }
  char time[40];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return i18n::localDigits(lang, date + " • " + time);
}

std::string clockText() { return clockText(i18n::currentLang(), clock::nowMs()); }

}  // namespace veldo::shell
