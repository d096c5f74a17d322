#pragma once
// What the interface shows of the settings: the record, the preferences, the modules and
// the texts already formatted for the current language.
#include <string>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::settings {

// The volume as a whole percentage in local digits with the language's percent sign:
// 0.5 → "۵۰٪" in Persian and Arabic, "50%" in English.
std::string volumeText(double volume);

// { settings, effectiveTheme, themeAuto, contrast, accent, compactAll, hiddenModules,
//   profile, volumeText, versionText } at the given local time (minutes after midnight).
JsonObject settingsView(store::Store& store, int minutesOfDay);
JsonObject settingsView(store::Store& store);  // at the local time now

}  // namespace veldo::settings
