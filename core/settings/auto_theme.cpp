/*
 * Resolves the theme to light or dark from the caller's choice or the minutes of the day, which
 * localMinutesNow reads.
 */
#include "core/settings/auto_theme.hpp"

#include <ctime>

#include "core/store/clock.hpp"

namespace veldo::settings {

std::string effectiveTheme(std::string_view chosen, bool themeAuto, int minutesOfDay) {
  if (!themeAuto) return chosen == "light" ? "light" : "dark";
  return minutesOfDay >= 7 * 60 && minutesOfDay < 19 * 60 ? "light" : "dark";
}

int localMinutesNow() {
  std::time_t t = static_cast<std::time_t>(clock::nowMs() / 1000);
  std::tm tm{};
  // Noon stands in when the conversion fails, which the automatic rule shows as light.
  if (!localtime_r(&t, &tm)) return 12 * 60;
  return tm.tm_hour * 60 + tm.tm_min;
}

}  // namespace veldo::settings
