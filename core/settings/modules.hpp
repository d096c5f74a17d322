#pragma once
// Which modules the menu shows: `veldo:ui:hiddenModules` (a JSON array; only the four
// hideable modules count) and the profile `veldo:ui:profile` (plain text) that names a
// preset selection. Hiding is visual only: no data is touched.
#include <string>
#include <string_view>
#include <vector>

namespace veldo::store {
class Store;
}

namespace veldo::settings {

inline constexpr std::string_view kHiddenModulesKey = "veldo:ui:hiddenModules";
inline constexpr std::string_view kProfileKey = "veldo:ui:profile";

// The modules a user may hide, in menu order.
inline constexpr std::string_view kHideableModules[] = {"products", "services", "inventory", "hall"};
bool isHideableModule(std::string_view module);

// The stored list restricted to hideable modules, each once, in menu order.
std::vector<std::string> hiddenModules(store::Store& store);
bool isModuleHidden(store::Store& store, std::string_view page);

// "cafe", "shop", "service" or "custom"; anything else reads as "cafe".
std::string moduleProfile(store::Store& store);

// The modules a preset profile hides; nothing for "custom" or an unknown name.
bool isPresetProfile(std::string_view profile);
std::vector<std::string> profileHides(std::string_view profile);

// Adds or removes the module and makes the profile "custom", in one write. False for a
// module that cannot be hidden or a failed write (nothing changes then).
bool setModuleHidden(store::Store& store, std::string_view module, bool hidden);
// Writes the preset's hidden list and the profile together. False for "custom", an
// unknown profile or a failed write.
bool applyModuleProfile(store::Store& store, std::string_view profile);

}  // namespace veldo::settings
