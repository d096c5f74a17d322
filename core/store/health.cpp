#include "core/store/health.hpp"

namespace veldo::store {

namespace {
constexpr std::string_view kQuotaKey = "veldo:storage:quota";
}

Store::Measure measureStore(Store& store) { return store.measure(); }

StorageHealth storageHealth(Store& store) {
  StorageHealth health;
  health.bytes = store.measure().bytes;
  health.strained = health.bytes >= kStrainedBytes;
  health.quota = store.has(kQuotaKey);
  if (health.quota && !health.strained) {
    store.removeKey(kQuotaKey);
    health.quota = false;
    health.bytes = store.measure().bytes;
  }
  health.ok = !health.quota && !health.strained;
  return health;
}

JsonObject toJson(const StorageHealth& health) {
  JsonObject o;
  o["ok"] = health.ok;
  o["quota"] = health.quota;
  o["strained"] = health.strained;
  o["bytes"] = health.bytes;
  return o;
}

}  // namespace veldo::store
