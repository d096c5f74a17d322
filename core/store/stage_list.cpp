/*
 * Compares a list with its earlier state by identity, stamps the records that are new or differ
 * with the batch's time, and stages the whole list, with tombstones for identities that vanished,
 * in the caller's batch, which the caller still has to commit.
 */
#include "core/store/stage_list.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::store {

namespace {

std::string identity(std::string_view storeName, const Json& v) {
  return v.is_object() ? idOf(storeName, v.get_object()) : std::string();
}

}  // namespace

void stageList(Batch& batch, Store& store, std::string_view storeName, const JsonArray& before, JsonArray after) {
  std::map<std::string, const Json*> old;
  // Pointers into `before`, which outlives the map. When identities repeat the last one wins, and
  // elements that are not objects share the empty identity.
  for (const auto& v : before) old[identity(storeName, v)] = &v;
  bool changed = before.size() != after.size();
  std::set<std::string> present;
  for (auto& v : after) {
    std::string id = identity(storeName, v);
    present.insert(id);
    auto it = old.find(id);
    if (it != old.end() && *it->second == v) continue;
    changed = true;
    if (v.is_object()) v.as_object()["updatedAt"] = batch.time();
  }
  std::vector<std::string> gone;
  for (const auto& [id, v] : old)
    if (!present.contains(id)) gone.push_back(id);
  if (!changed && gone.empty()) return;
  if (!gone.empty()) addTombstones(batch, currentWorkspace(store), storeName, gone, batch.time());
  batch.writeJson(storeKey(store, storeName), after);
}

}  // namespace veldo::store
