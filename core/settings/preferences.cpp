/*
 * Builds the shell's Preferences from four separate store keys, each checked on its own, so one
 * bad value leaves the others intact.
 */
#include "core/settings/preferences.hpp"

#include "core/store/store.hpp"

namespace veldo::settings {

namespace {

bool flag(store::Store& store, std::string_view key) {
  Json v = store.readJson(key);
  // The type test comes first: a stored 1 or "true" is not a bool and reads as off.
  return v.is_bool() && v.get_bool();
}

}  // namespace

bool isAccent(std::string_view v) { return v == "silver" || v == "blue" || v == "gold" || v == "green"; }

Preferences loadPreferences(store::Store& store) {
  Preferences p;
  Json accent = store.readJson(kAccentKey);
  if (accent.is_string() && isAccent(accent.get_string())) p.accent = accent.get_string();
  p.themeAuto = flag(store, kThemeAutoKey);
  p.contrast = flag(store, kContrastKey);
  p.compactAll = flag(store, kCompactAllKey);
  return p;
}

}  // namespace veldo::settings
