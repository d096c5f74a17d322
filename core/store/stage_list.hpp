#pragma once
// Writing a whole list back after a feature changed it in memory: only what moved is
// stamped, and what went leaves a tombstone in the same batch.
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {

class Batch;
class Store;

// Stamps the records of `after` that differ from `before` (matched by idOf) with the
// batch's time and stages the list under the store's key in the current workspace;
// records of `before` whose identity is gone get tombstones. Nothing is staged when
// nothing changed.
void stageList(Batch& batch, Store& store, std::string_view storeName, const JsonArray& before, JsonArray after);

}  // namespace veldo::store
