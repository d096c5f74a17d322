/*
 * Stores which modules are hidden and under which profile, as two keys written together. Reading
 * is tolerant: hiddenModules passes over values it does not know, and moduleProfile falls back to
 * a default. Both setters check their argument and then go through writeSelection; a preset
 * replaces the whole list, while a single toggle edits the current one.
 */
#include "core/settings/modules.hpp"

#include <algorithm>

#include "core/store/store.hpp"

namespace veldo::settings {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Both keys in one batch, so the list and the profile never disagree.
bool writeSelection(store::Store& store, const std::vector<std::string>& hidden, std::string_view profile) {
  JsonArray list;
  // Walking the known modules rather than the input gives the stored list a fixed order and drops
  // unknown names and repeats.
  for (auto m : kHideableModules)
    if (contains(hidden, m)) list.emplace_back(m);
  store::Batch batch(store);
  batch.writeJson(kHiddenModulesKey, Json(std::move(list)));
  batch.writeText(kProfileKey, std::string(profile));
  return batch.commit();
}

}  // namespace

bool isHideableModule(std::string_view module) {
  return std::find(std::begin(kHideableModules), std::end(kHideableModules), module) != std::end(kHideableModules);
}

std::vector<std::string> hiddenModules(store::Store& store) {
  Json stored = store.readJson(kHiddenModulesKey);
  std::vector<std::string> out;
  if (!stored.is_array()) return out;
  for (auto m : kHideableModules) {
    for (const auto& v : stored.get_array()) {
      if (v.is_string() && v.get_string() == m) {
        out.emplace_back(m);
        // A name stored twice is reported once.
        break;
      }
    }
  }
  return out;
}

bool isModuleHidden(store::Store& store, std::string_view page) { return contains(hiddenModules(store), page); }

std::string moduleProfile(store::Store& store) {
  // A missing or unknown text reads as cafe, the preset that hides nothing.
  std::string p = store.readText(kProfileKey).value_or("");
  if (p == "shop" || p == "service" || p == "custom") return p;
  return "cafe";
}

bool isPresetProfile(std::string_view profile) {
  return profile == "cafe" || profile == "shop" || profile == "service";
}

std::vector<std::string> profileHides(std::string_view profile) {
  if (profile == "shop") return {"hall"};
  if (profile == "service") return {"products", "inventory", "hall"};
  return {};
}

bool setModuleHidden(store::Store& store, std::string_view module, bool hidden) {
  if (!isHideableModule(module)) return false;
  auto list = hiddenModules(store);
  // Removing first keeps a second hide from listing the module twice, and does nothing for one
  // that is not listed.
  list.erase(std::remove(list.begin(), list.end(), module), list.end());
  if (hidden) list.emplace_back(module);
  // A toggle always leaves the preset, even when the list ends up the same as before.
  return writeSelection(store, list, "custom");
}

bool applyModuleProfile(store::Store& store, std::string_view profile) {
  // This refuses custom as well, which has no list of its own to apply.
  if (!isPresetProfile(profile)) return false;
  return writeSelection(store, profileHides(profile), profile);
}

}  // namespace veldo::settings
