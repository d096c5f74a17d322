#include "core/settings/data_health_api.hpp"

#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/access.hpp"
#include "core/settings/data_health.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::settings {

namespace {

// `readOnly` for a team viewer: the card then offers no repair (both refuse one).
Json healthCheck(api::Context& ctx, const JsonObject&) {
  return api::ok(JsonObject{{"findings", toJson(checkDataHealth(readHealthData(ctx.store)))},
                            {"readOnly", locks::isViewer(ctx.store)}});
}

// Writes the repaired records of one store, undoable under the label (the message the
// repair answers with); false when the commit failed (the store has logged it and nothing
// changed).
bool writeRepaired(api::Context& ctx, std::string_view storeName, std::vector<JsonObject> records,
                   std::string_view label) {
  std::string key = store::storeKey(ctx.store, storeName);
  undo::pushUndo(ctx, label);
  store::Batch batch(ctx.store);
  for (auto& r : records) batch.put(key, std::move(r));
  if (!batch.commit()) return false;
  ctx.store.bumpDataRevision();
  return true;
}

// {key}: the product identity of a negative-stock item. Refused when no product with it
// has negative stock any more.
Json healthFixStock(api::Context& ctx, const JsonObject& body) {
  if (auto r = locks::refuseViewer(ctx)) return *r;
  const auto* key = body.if_contains("key");
  if (!key || !key->is_string()) return api::fail(i18n::t("errors.badRequest"));
  auto fixed = zeroNegativeStock(ctx.store.readList(store::storeKey(ctx.store, "products")), key->get_string());
  std::string message = i18n::t("dataHealth.fixStockDone");
  if (!fixed || !writeRepaired(ctx, "products", std::move(*fixed), message)) return api::fail(i18n::t("common.error"));
  return api::ok(JsonObject{{"message", message}});
}

// Every person lacking a number gets one through the customer renumbering; refused when
// no person lacks one.
Json healthFixNos(api::Context& ctx, const JsonObject&) {
  if (auto r = locks::refuseViewer(ctx)) return *r;
  auto repair = assignCustomerNumbers(ctx.store.readList(store::storeKey(ctx.store, "persons")));
  if (repair.lacking == 0) return api::fail(i18n::t("common.error"));
  std::string n = i18n::formatNumber(static_cast<double>(repair.lacking));
  std::string message = i18n::fill(i18n::t("dataHealth.fixNosDone"), {{"n", n}});
  if (!writeRepaired(ctx, "persons", std::move(repair.changed), message)) return api::fail(i18n::t("common.error"));
  return api::ok(JsonObject{{"message", message}});
}

}  // namespace

void registerDataHealthApi(api::Registry& registry) {
  registry.add("health.check", healthCheck);
  registry.add("health.fixStock", healthFixStock);
  registry.add("health.fixNos", healthFixNos);
}

}  // namespace veldo::settings
