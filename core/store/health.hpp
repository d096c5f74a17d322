#pragma once
// How full the store is: the low-storage and full-storage banners are shown from this.
#include <cstdint>

#include "core/store/json_text.hpp"
#include "core/store/store.hpp"

namespace veldo::store {

inline constexpr std::uint64_t kStrainedBytes = 4000000;

// {bytes, keys} over every `veldo:` key (two bytes per UTF-16 unit of key and text).
Store::Measure measureStore(Store& store);

struct StorageHealth {
  bool ok = true;         // neither of the two below
  bool quota = false;     // the last commit that ended failed for lack of room
  bool strained = false;  // bytes ≥ 4000000
  std::uint64_t bytes = 0;
};

// Reads the quota marker. The disk can be full whatever the size of the data, so the
// marker is not tied to the byte figure: it stays until a commit lands again.
StorageHealth storageHealth(Store& store);
JsonObject toJson(const StorageHealth& health);

}  // namespace veldo::store
