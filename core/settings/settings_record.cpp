/*
 * Turns whatever the store holds under the settings key into a complete, valid record and back
 * into JSON. Reading starts from the defaults and takes over only fields that pass their check, so
 * one damaged field never costs the others.
 */
#include "core/settings/settings_record.hpp"

#include <algorithm>
#include <cmath>

#include "core/store/store.hpp"

namespace veldo::settings {

double clampVolume(double v) {
  // NaN would pass through std::clamp unchanged, as its comparisons are false. Infinities also
  // take the default instead of an end of the range.
  if (!std::isfinite(v)) return 0.5;
  return std::clamp(v, 0.0, 1.0);
}

bool isTheme(std::string_view v) { return v == "dark" || v == "light"; }
bool isFontSize(std::string_view v) { return v == "s" || v == "m" || v == "l"; }

Settings settingsOf(const Json& stored) {
  Settings s;
  if (!stored.is_object()) return s;
  const JsonObject& o = stored.get_object();
  // Only a literal false turns sound off; 0 or "false" leaves it on.
  if (auto it = o.find("soundEnabled"); it != o.end() && it->value().is_bool() && !it->value().get_bool())
    s.soundEnabled = false;
  if (auto it = o.find("volume"); it != o.end())
    if (auto v = jsonNumber(it->value())) s.volume = clampVolume(*v);
  if (jsonString(o, "theme") == "light") s.theme = "light";
  // "m" needs no test, being the default already.
  if (std::string_view f = jsonString(o, "fontSize"); f == "s" || f == "l") s.fontSize = f;
  return s;
}

Settings loadSettings(store::Store& store) { return settingsOf(store.readJson(kSettingsKey)); }

JsonObject toJson(const Settings& s) {
  return JsonObject{{"soundEnabled", s.soundEnabled},
                    {"volume", s.volume},
                    {"theme", s.theme},
                    {"fontSize", s.fontSize}};
}

bool saveSettings(store::Store& store, const Settings& s) { return store.writeJson(kSettingsKey, toJson(s)); }

void startSettings(store::Store& store) { saveSettings(store, loadSettings(store)); }

}  // namespace veldo::settings
