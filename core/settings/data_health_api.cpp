#include "core/settings/data_health_api.hpp"

#include "core/api/registry.hpp"
#include "core/locks/access.hpp"
#include "core/settings/data_health.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::settings {

namespace {

// `readOnly` for a team viewer: the card then offers no repair (both refuse one).
Json healthCheck(api::Context& ctx, const JsonObject&) {
  auto checks = healthChecks();
  return api::ok(JsonObject{{"findings", toJson(checkDataHealth(checks, readHealthData(ctx.store, checks)))},
                            {"readOnly", locks::isViewer(ctx.store)}});
}

}  // namespace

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

void registerDataHealthApi(api::Registry& registry) { registry.add("health.check", healthCheck); }

}  // namespace veldo::settings
