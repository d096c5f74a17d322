/*
 * Puts the store's measured size and its quota marker together into one health value and turns
 * that into JSON.
 */
#include "core/store/health.hpp"

namespace veldo::store {

Store::Measure measureStore(Store& store) { return store.measure(); }

StorageHealth storageHealth(Store& store) {
  StorageHealth health;
  health.bytes = store.measure().bytes;
  // The limit itself counts: exactly 4000000 bytes is already strained.
  health.strained = health.bytes >= kStrainedBytes;
  health.quota = store.has(kQuotaMarkerKey);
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
