#pragma once
// The interface preferences the shell reads (`veldo:ui:…`): accent, automatic theme,
// contrast and compact lists are JSON values; a missing or damaged value reads as its
// default.
#include <string>
#include <string_view>

namespace veldo::store {
class Store;
}

namespace veldo::settings {

inline constexpr std::string_view kAccentKey = "veldo:ui:accent";
inline constexpr std::string_view kThemeAutoKey = "veldo:ui:themeAuto";
inline constexpr std::string_view kContrastKey = "veldo:ui:contrast";
inline constexpr std::string_view kCompactAllKey = "veldo:ui:compactAll";

bool isAccent(std::string_view v);  // "silver", "blue", "gold", "green"

struct Preferences {
  std::string accent = "silver";
  bool themeAuto = false;
  bool contrast = false;
  bool compactAll = false;
};

// Each flag is on only when stored exactly true; the accent only when it is one of the four.
Preferences loadPreferences(store::Store& store);

}  // namespace veldo::settings
