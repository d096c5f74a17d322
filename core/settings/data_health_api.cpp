#include "core/settings/data_health_api.hpp"

#include <map>

#include "core/api/registry.hpp"
#include "core/locks/access.hpp"
#include "core/settings/data_health.hpp"
#include "core/store/keys.hpp"
#include "core/store/read_connection.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::settings {

namespace {

// Whether the key is an entity store kept a row per record.
bool hasRows(store::ReadConnection& db, const std::string& key) {
  auto q = db.query("SELECT 1 FROM lists WHERE key = ?1");
  q.bind(1, std::string_view(key));
  return q.step();
}

// `readOnly` for a team viewer: the card then offers no repair (both refuse one). The
// checks read whole stores (every transaction), so they run as a long read: over a
// snapshot of their own, off the core thread, while a sale answers at once.
api::LongRead healthCheck(api::Context& ctx, const JsonObject&) {
  std::vector<std::pair<std::string, std::string>> keys;  // store name → its key here
  auto checks = healthChecks();
  std::map<std::string, std::string, std::less<>> streamed;
  for (const auto& check : checks) {
    for (std::string_view name : check.reads) keys.emplace_back(std::string(name), store::storeKey(ctx.store, name));
    for (std::string_view name : check.streams) streamed.emplace(std::string(name), store::storeKey(ctx.store, name));
  }
  api::LongRead read;
  read.work = [checks = std::move(checks), keys = std::move(keys), streamed = std::move(streamed),
               readOnly = locks::isViewer(ctx.store)](store::ReadConnection& db) -> Json {
    HealthRecords data;
    for (const auto& [name, key] : keys)
      if (!data.contains(name)) data.emplace(name, db.readList(key));
    HealthStream each = [&](std::string_view name, const std::function<void(const JsonObject&)>& fn) {
      auto it = streamed.find(name);
      if (it == streamed.end()) return;
      if (!hasRows(db, it->second)) {  // a list kept as text: read whole, as it must be
        eachObject(db.readList(it->second), fn);
        return;
      }
      db.forEachRecordText(it->second, [&](std::string_view text) {
        if (auto parsed = parseJsonText(text); parsed && parsed->is_object()) fn(parsed->get_object());
        return true;
      });
    };
    return api::ok(JsonObject{{"findings", toJson(checkDataHealth(checks, data, each))}, {"readOnly", readOnly}});
  };
  return read;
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

void registerDataHealthApi(api::Registry& registry) { registry.addLongRead("health.check", healthCheck); }

}  // namespace veldo::settings
