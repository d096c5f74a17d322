#pragma once
// The application settings record `veldo:settings` (sound, volume, theme, text size):
// every field sanitised on read, the whole record written back on every change.
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::settings {

inline constexpr std::string_view kSettingsKey = "veldo:settings";

struct Settings {
  bool soundEnabled = true;
  double volume = 0.5;         // 0..1
  std::string theme = "dark";  // "dark" or "light"
  std::string fontSize = "m";  // "s", "m" or "l"
};

// The record read field by field; anything missing or damaged takes its default.
Settings settingsOf(const Json& stored);
Settings loadSettings(store::Store& store);
JsonObject toJson(const Settings& s);

// Writes the whole sanitised record; false when the store refuses the write.
bool saveSettings(store::Store& store, const Settings& s);

// At start: the record is written back sanitised, so a damaged one is repaired once.
// A failed write is ignored (the defaults are used until a write succeeds).
void startSettings(store::Store& store);

double clampVolume(double v);
bool isTheme(std::string_view v);
bool isFontSize(std::string_view v);

}  // namespace veldo::settings
