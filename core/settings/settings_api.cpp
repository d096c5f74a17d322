/*
 * Carries out the settings, module and workspace operations against the store in the call's
 * context. A change checks its input, writes, and only after a successful write sends the new view
 * to the open pages and back to the caller. Because reads and changes share one view builder, a
 * page can redraw from a reply or from an event alike. Refused input and a failed write answer
 * with different messages, and neither reaches the announcement.
 */
#include "core/settings/settings_api.hpp"

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/base_api/store_api.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/access.hpp"
#include "core/settings/modules.hpp"
#include "core/settings/preferences.hpp"
#include "core/settings/settings_record.hpp"
#include "core/settings/settings_view.hpp"
#include "core/settings/workspace_overview.hpp"
#include "core/store/store.hpp"

namespace veldo::settings {

namespace {

// The view after a change, sent to every open page and returned to the caller.
Json announce(api::Context& ctx) {
  // Read back from the store, so this must run after the write has gone through. The event is
  // published first because the reply then takes the view by move.
  JsonObject view = settingsView(ctx.store);
  ctx.events.publish("settings", view);
  return api::ok(JsonObject{{"view", std::move(view)}});
}

// Null means the field is absent. A field given as JSON null still yields a pointer, so the type
// checks of the callers refuse it. The pointer refers into the body and lasts only as long as that
// does.
const Json* field(const JsonObject& body, std::string_view name) {
  auto it = body.find(name);
  return it == body.end() ? nullptr : &it->value();
}

// A text field that must be one of the allowed values.
bool readChoice(const JsonObject& body, std::string_view name, bool (*allowed)(std::string_view),
                std::optional<std::string>& out) {
  // An absent field is valid and leaves `out` empty, which settingsUpdate later takes as "keep the
  // stored value".
  const Json* v = field(body, name);
  if (!v) return true;
  if (!v->is_string() || !allowed(v->get_string())) return false;
  out = std::string(v->get_string());
  return true;
}

// The same contract as readChoice, with no conversion: 1, "true" and null are refused.
bool readFlag(const JsonObject& body, std::string_view name, std::optional<bool>& out) {
  const Json* v = field(body, name);
  if (!v) return true;
  if (!v->is_bool()) return false;
  out = v->get_bool();
  return true;
}

Json settingsGet(api::Context& ctx, const JsonObject&) {
  return api::ok(JsonObject{{"view", settingsView(ctx.store)}});
}

// Every given field is checked before anything is written; then the record (whole) and
// the changed preferences go in one write.
Json settingsUpdate(api::Context& ctx, const JsonObject& body) {
  std::optional<bool> sound, themeAuto, contrast, compactAll;
  std::optional<std::string> theme, fontSize, accent;
  std::optional<double> volume;
  // Only the type can be refused here. A number outside 0..1 passes and is clamped when it is
  // merged.
  if (const Json* v = field(body, "volume")) {
    volume = jsonNumber(*v);
    if (!volume) return api::fail(i18n::t("settings.badValue"));
  }
  bool valid = readFlag(body, "soundEnabled", sound) && readFlag(body, "themeAuto", themeAuto) &&
               readFlag(body, "contrast", contrast) && readFlag(body, "compactAll", compactAll) &&
               readChoice(body, "theme", isTheme, theme) && readChoice(body, "fontSize", isFontSize, fontSize) &&
               readChoice(body, "accent", isAccent, accent);
  if (!valid) return api::fail(i18n::t("settings.badValue"));

  // Fields the caller left out keep their stored values. As loading sanitises, a damaged
  // neighbouring field is mended by the same write.
  Settings s = loadSettings(ctx.store);
  if (sound) s.soundEnabled = *sound;
  if (volume) s.volume = clampVolume(*volume);
  if (theme) s.theme = *theme;
  if (fontSize) s.fontSize = *fontSize;

  store::Batch batch(ctx.store);
  batch.writeJson(kSettingsKey, toJson(s));
  // Holds only the preferences that were given, and outlives the commit because the same pairs are
  // written first and announced afterwards.
  std::vector<std::pair<std::string_view, Json>> prefs;
  if (accent) prefs.emplace_back(kAccentKey, Json(*accent));
  if (themeAuto) prefs.emplace_back(kThemeAutoKey, Json(*themeAuto));
  if (contrast) prefs.emplace_back(kContrastKey, Json(*contrast));
  if (compactAll) prefs.emplace_back(kCompactAllKey, Json(*compactAll));
  for (const auto& [key, value] : prefs) batch.writeJson(key, value);
  // Announcing before this point could make pages adopt values the store never took.
  if (!batch.commit()) return api::fail(i18n::t("errors.generic"));
  // Pages that follow a single preference by key (usePref) adopt it too.
  for (const auto& [key, value] : prefs) store::announcePref(ctx, key, value);
  return announce(ctx);
}

Json modulesSetHidden(api::Context& ctx, const JsonObject& body) {
  std::string_view module = jsonString(body, "module");
  const Json* hidden = field(body, "hidden");
  // A missing `hidden` is refused rather than read as false, which would show the module again.
  if (!isHideableModule(module) || !hidden || !hidden->is_bool()) return api::fail(i18n::t("settings.badValue"));
  if (!setModuleHidden(ctx.store, module, hidden->get_bool())) return api::fail(i18n::t("errors.generic"));
  return announce(ctx);
}

Json modulesApplyProfile(api::Context& ctx, const JsonObject& body) {
  std::string_view profile = jsonString(body, "profile");
  // "custom" can appear as the profile in the view, but it is no preset and is refused here.
  if (!isPresetProfile(profile)) return api::fail(i18n::t("settings.badValue"));
  if (!applyModuleProfile(ctx.store, profile)) return api::fail(i18n::t("errors.generic"));
  return announce(ctx);
}

// `readOnly` for a team viewer: the card offers no add, switch, delete or move, which the
// operations refuse anyway.
Json workspacesOverview(api::Context& ctx, const JsonObject&) {
  JsonObject reply = toJson(workspaceOverview(ctx.store));
  reply["readOnly"] = locks::isViewer(ctx.store);
  return api::ok(std::move(reply));
}

}  // namespace

void registerSettingsApi(api::Registry& registry) {
  registry.add("settings.get", settingsGet);
  registry.add("settings.update", settingsUpdate);
  registry.add("modules.setHidden", modulesSetHidden);
  registry.add("modules.applyProfile", modulesApplyProfile);
  registry.add("workspaces.overview", workspacesOverview);
}

}  // namespace veldo::settings
