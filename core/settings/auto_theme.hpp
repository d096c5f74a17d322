#pragma once
// The theme the interface shows: the chosen one, or with the automatic day/night rule
// light from 07:00 to 18:59 local time and dark otherwise.
#include <string>
#include <string_view>

namespace veldo::settings {

// minutesOfDay: local minutes after midnight, 0..1439.
std::string effectiveTheme(std::string_view chosen, bool themeAuto, int minutesOfDay);

// Local minutes after midnight of clock::nowMs().
int localMinutesNow();

}  // namespace veldo::settings
