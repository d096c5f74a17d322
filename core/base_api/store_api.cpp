#include "core/base_api/store_api.hpp"

#include "core/api/body_fields.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/access.hpp"
#include "core/store/health.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::store {

namespace {

constexpr std::string_view kPrefPrefix = "veldo:ui:";

// Only interface preferences may be read or written from the page by key. The language
// and the profile are plain texts with operations of their own: written as JSON they would
// carry quotes and no longer be understood.
std::optional<std::string> prefKey(const JsonObject& body) {
  std::string_view key = jsonString(body, "key");
  if (!key.starts_with(kPrefPrefix) || key.size() == kPrefPrefix.size()) return std::nullopt;
  if (key == "veldo:ui:lang" || key == "veldo:ui:profile") return std::nullopt;
  return std::string(key);
}

JsonArray workspacesJson(const std::vector<Workspace>& list) {
  JsonArray out;
  for (const auto& ws : list)
    out.push_back(JsonObject{{"id", ws.id},
                             {"name", workspaceShownName(ws)},
                             {"nameEn", ws.nameEn},
                             {"createdAt", ws.createdAt}});
  return out;
}

bool knownWorkspace(const std::vector<Workspace>& list, std::string_view id) {
  for (const auto& ws : list)
    if (ws.id == id) return true;
  return false;
}

Json prefsGet(api::Context& ctx, const JsonObject& body) {
  auto key = prefKey(body);
  if (!key) return api::fail(i18n::t("errors.forbidden"));
  auto fallback = body.find("fallback");
  Json value = ctx.store.readJson(*key, fallback == body.end() ? Json(nullptr) : fallback->value());
  return api::ok(JsonObject{{"value", value}});
}

// Preferences that guard access change only through their own checked operations (the
// idle lock: locks.setAutoLock, behind the security tab's PIN).
constexpr std::string_view kGuardedPrefs[] = {"veldo:ui:autoLockMin"};

Json prefsSet(api::Context& ctx, const JsonObject& body) {
  auto key = prefKey(body);
  if (!key) return api::fail(i18n::t("errors.forbidden"));
  for (auto guarded : kGuardedPrefs)
    if (*key == guarded) return api::fail(i18n::t("errors.forbidden"));
  auto it = body.find("value");
  if (it == body.end()) return api::fail(i18n::t("errors.badRequest"));
  if (toJsonText(it->value()).size() > api::kMaxPrefBytes) return api::fail(i18n::t("input.prefTooLarge"));
  if (!writePref(ctx, *key, it->value())) return api::fail(i18n::t("errors.generic"));
  return api::ok();
}

Json storageHealthOp(api::Context& ctx, const JsonObject&) {
  return api::ok(JsonObject{{"health", toJson(storageHealth(ctx.store))}});
}

Json workspacesList(api::Context& ctx, const JsonObject&) {
  auto list = listWorkspaces(ctx.store);
  return api::ok(JsonObject{{"workspaces", workspacesJson(list)}, {"current", currentWorkspace(ctx.store)}});
}

Json workspacesCreate(api::Context& ctx, const JsonObject& body) {
  if (auto r = locks::refuseViewer(ctx)) return *r;
  std::string name = api::bodyName(body, "name");
  if (trimmedName(name).empty()) return api::fail(i18n::t("settings.whNeedName"));
  auto created = createWorkspace(ctx.store, name);
  if (!created) return api::fail(i18n::t("errors.generic"));
  return api::ok(JsonObject{{"workspace", workspacesJson({*created}).front()}});
}

Json workspacesDelete(api::Context& ctx, const JsonObject& body) {
  if (auto r = locks::refuseViewer(ctx)) return *r;
  std::string_view id = jsonString(body, "id");
  auto list = listWorkspaces(ctx.store);
  if (!knownWorkspace(list, id)) return api::fail(i18n::t("errors.badRequest"));
  if (list.size() <= 1) return api::fail(i18n::t("settings.whLastOne"));
  if (!deleteWorkspace(ctx.store, id)) return api::fail(i18n::t("errors.generic"));
  undo::clearUndo(ctx);  // an entry of the deleted workspace would bring part of it back
  return api::ok(
      JsonObject{{"workspaces", workspacesJson(listWorkspaces(ctx.store))}, {"current", currentWorkspace(ctx.store)}});
}

Json workspacesSwitch(api::Context& ctx, const JsonObject& body) {
  if (auto r = locks::refuseViewer(ctx)) return *r;
  std::string_view id = jsonString(body, "id");
  if (!knownWorkspace(listWorkspaces(ctx.store), id)) return api::fail(i18n::t("errors.badRequest"));
  if (!setCurrentWorkspace(ctx.store, id)) return api::fail(i18n::t("errors.generic"));
  undo::clearUndo(ctx);  // the pages reload, and a reload starts with nothing to undo
  // Every screen must read the new workspace's stores: the pages reload, after a moment
  // in which the page that switched shows that it did.
  ctx.events.publish("reload", JsonObject{{"delayMs", 800}});
  return api::ok(JsonObject{{"current", std::string(id)}});
}

}  // namespace

void announcePref(api::Context& ctx, std::string_view key, const Json& value) {
  ctx.events.publish("pref", JsonObject{{"key", key}, {"value", value}});
}

bool writePref(api::Context& ctx, std::string_view key, const Json& value) {
  if (!ctx.store.writeJson(key, value)) return false;
  announcePref(ctx, key, value);
  return true;
}

void registerStoreApi(api::Registry& registry) {
  registry.add("prefs.get", prefsGet);
  registry.add("prefs.set", prefsSet);
  registry.add("storage.health", storageHealthOp);
  registry.add("workspaces.list", workspacesList);
  registry.add("workspaces.create", workspacesCreate);
  registry.add("workspaces.delete", workspacesDelete);
  registry.add("workspaces.switch", workspacesSwitch);
}

}  // namespace veldo::store
