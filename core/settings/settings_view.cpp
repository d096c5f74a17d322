/*
 * Gathers the record, the preferences and the module state into one JSON object for the interface.
 * The time of day is a parameter, so the automatic theme can be tested at a fixed hour; the
 * shorter overload supplies the present one.
 */
#include "core/settings/settings_view.hpp"

#include <cmath>

#include "core/i18n/numbers.hpp"
#include "core/settings/auto_theme.hpp"
#include "core/settings/modules.hpp"
#include "core/settings/preferences.hpp"
#include "core/settings/settings_record.hpp"

namespace veldo::settings {

std::string volumeText(double volume) {
  auto lang = i18n::currentLang();
  // Clamped again, so a caller may pass an unsanitised volume. lround takes halves away from zero:
  // 0.755 gives 76.
  long percent = std::lround(clampVolume(volume) * 100);
  return i18n::formatPercent(lang, static_cast<double>(percent));
}

JsonObject settingsView(store::Store& store, int minutesOfDay) {
  Settings s = loadSettings(store);
  Preferences p = loadPreferences(store);
  JsonArray hidden;
  for (const auto& m : hiddenModules(store)) hidden.emplace_back(m);
  // `settings` keeps the chosen theme, while `effectiveTheme` may differ from it when the
  // automatic rule is on.
  return JsonObject{
      {"settings", toJson(s)},
      {"effectiveTheme", effectiveTheme(s.theme, p.themeAuto, minutesOfDay)},
      {"themeAuto", p.themeAuto},
      {"contrast", p.contrast},
      {"accent", p.accent},
      {"compactAll", p.compactAll},
      {"hiddenModules", std::move(hidden)},
      {"profile", moduleProfile(store)},
      {"volumeText", volumeText(s.volume)},
      {"versionText", i18n::localDigits(VELDO_VERSION)},
  };
}

JsonObject settingsView(store::Store& store) { return settingsView(store, localMinutesNow()); }

}  // namespace veldo::settings
