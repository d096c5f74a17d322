/*
 * Handlers here answer the page's named requests from values kept in the store. Each takes the
 * call's context and JSON body and replies through api::ok, or through api::fail with a translated
 * message. They hold no state between calls, so a change counts only once its write succeeded.
 * Home operations then build the whole view again from the store, so the page can redraw from the
 * reply alone. registerScreensApi is the only way in, as the handlers are local to this file.
 */
#include "core/shell/screens_api.hpp"

#include "core/api/body_fields.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/base_api/store_api.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/access.hpp"
#include "core/shell/home.hpp"
#include "core/shell/legal.hpp"
#include "core/shell/palette.hpp"
#include "core/shell/tour.hpp"
#include "core/store/store.hpp"

namespace veldo::shell {

namespace {

JsonArray toArray(const std::vector<std::string>& texts) {
  JsonArray out;
  for (const auto& s : texts) out.emplace_back(s);
  return out;
}

Json firstRunStateOp(api::Context& ctx, const JsonObject&) {
  auto s = firstRunState(ctx.store);
  return api::ok(
      JsonObject{{"languageChosen", s.languageChosen}, {"legalAccepted", s.legalAccepted}, {"onboarded", s.onboarded}});
}

Json acceptLegalOp(api::Context& ctx, const JsonObject& body) {
  switch (acceptLegal(ctx.store, body)) {
    case AcceptLegal::Accepted: return api::ok();
    case AcceptLegal::NeedAll: return api::fail(i18n::t("legal.needAll"));
    // Falls out to the generic failure below. With no default label, the compiler can warn when a
    // new AcceptLegal value is not handled.
    case AcceptLegal::WriteFailed: break;
  }
  return api::fail(i18n::t("errors.generic"));
}

// The tour's step counter shows numbers in the language's digits; the page picks them
// from this list (0 to 20) rather than formatting digits itself.
JsonArray counterNumbers() {
  // Entry i holds the text for i, so a step number serves directly as the index. Both ends are
  // included, which makes 21 entries.
  JsonArray out;
  for (int i = 0; i <= 20; ++i) out.emplace_back(i18n::localDigits(static_cast<double>(i)));
  return out;
}

Json tourStateOp(api::Context& ctx, const JsonObject&) {
  return api::ok(JsonObject{{"shopName", shopName(ctx.store)}, {"numbers", counterNumbers()}});
}

Json tourFinishOp(api::Context& ctx, const JsonObject& body) {
  if (!finishTour(ctx.store, api::bodyName(body, "shopName"))) return api::fail(i18n::t("errors.generic"));
  // The name is read back instead of echoed, because finishTour trims it and ignores a blank one:
  // "  New shop " comes back as "New shop", and blank input returns the name already stored.
  return api::ok(JsonObject{{"shopName", shopName(ctx.store)}});
}

Json tourRestartOp(api::Context& ctx, const JsonObject&) {
  // A mark that is already absent counts as success, so this fails only when removing it failed.
  if (!restartTour(ctx.store)) return api::fail(i18n::t("errors.generic"));
  return api::ok();
}

Json homeViewOp(api::Context& ctx, const JsonObject&) { return api::ok(homeView(ctx.store, localHour())); }

Json homeMoveOp(api::Context& ctx, const JsonObject& body) {
  auto dir = body.find("dir");
  // A missing or non-numeric dir becomes step 0, and moveHomeCard decides what to do with it.
  int step = dir != body.end() ? static_cast<int>(jsonNumber(dir->value()).value_or(0)) : 0;
  // The move works on the effective order rather than the raw stored value, and the full result is
  // written back. An empty result means a bad request, and nothing is written.
  auto order = moveHomeCard(effectiveHomeOrder(ctx.store.readJson(kHomeOrderKey)), jsonString(body, "key"), step);
  if (!order) return api::fail(i18n::t("errors.badRequest"));
  if (!store::writePref(ctx, kHomeOrderKey, toArray(*order))) return api::fail(i18n::t("errors.generic"));
  return api::ok(homeView(ctx.store, localHour()));
}

Json homeSetVisibleOp(api::Context& ctx, const JsonObject& body) {
  std::string_view key = jsonString(body, "key");
  auto visible = body.find("visible");
  // The end check must come before visible->value(), since an end iterator cannot be dereferenced.
  // Only a JSON boolean passes; 1 or "true" is a bad request.
  if (!isHomeCard(key) || visible == body.end() || !visible->value().is_bool())
    return api::fail(i18n::t("errors.badRequest"));
  Json stored = ctx.store.readJson(kHomeCfgKey, JsonObject{});
  // A stored value that is not an object is treated as no settings, and the write below replaces
  // it.
  JsonObject cfg = stored.is_object() ? stored.as_object() : JsonObject{};
  // Hidden cards are stored as false; showing one again drops its entry.
  if (visible->value().as_bool())
    cfg.erase(key);
  else
    cfg[key] = false;
  if (!store::writePref(ctx, kHomeCfgKey, cfg)) return api::fail(i18n::t("errors.generic"));
  return api::ok(homeView(ctx.store, localHour()));
}

Json paletteSearchOp(api::Context& ctx, const JsonObject& body) {
  std::string_view q = jsonString(body, "q");
  JsonArray items;
  // A missing or non-array list is not an error: it stays empty, and the search of the store's
  // records still runs.
  if (auto it = body.find("items"); it != body.end() && it->value().is_array()) items = it->value().as_array();
  // Person results open the persons tab: none while it is closed. Sellers see neither
  // balances nor purchase amounts.
  bool seller = locks::isSeller(ctx.store);
  // The flags are recomputed on every search, so a change of role or lock applies to the next one.
  // A seller with the persons tab open gets true, false, false.
  RecordAccess access{locks::sectionOpen(ctx, "persons"), !seller, !seller};
  return api::ok(
      JsonObject{{"records", searchRecords(ctx.store, q, access)}, {"matched", toArray(matchingIds(items, q))}});
}

Json paletteRecentOp(api::Context& ctx, const JsonObject&) {
  return api::ok(JsonObject{{"recent", toArray(recentSearches(ctx.store.readJson(kRecentSearchKey)))}});
}

Json paletteRememberOp(api::Context& ctx, const JsonObject& body) {
  Json stored = ctx.store.readJson(kRecentSearchKey);
  auto next = rememberSearch(stored, jsonString(body, "q"));
  // Writes only when the list really changes. The comparison uses the list as recentSearches reads
  // it, not the raw stored value.
  if (next != recentSearches(stored) && !store::writePref(ctx, kRecentSearchKey, toArray(next)))
    return api::fail(i18n::t("errors.generic"));
  return api::ok(JsonObject{{"recent", toArray(next)}});
}

}  // namespace

// Calls are matched by these exact names, so renaming one breaks every caller that still uses the
// old name.
void registerScreensApi(api::Registry& registry) {
  registry.add("firstRun.state", firstRunStateOp);
  registry.add("firstRun.acceptLegal", acceptLegalOp);
  registry.add("tour.state", tourStateOp);
  registry.add("tour.finish", tourFinishOp);
  registry.add("tour.restart", tourRestartOp);
  registry.add("home.view", homeViewOp);
  registry.add("home.move", homeMoveOp);
  registry.add("home.setVisible", homeSetVisibleOp);
  registry.add("palette.search", paletteSearchOp);
  registry.add("palette.recent", paletteRecentOp);
  registry.add("palette.remember", paletteRememberOp);
}

}  // namespace veldo::shell
