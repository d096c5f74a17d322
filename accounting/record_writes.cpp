/*
 * Compares an operation's records by id before and after, and stages just the differences into a
 * batch. Unchanged records are not written. Removal is judged against `before`, not the whole
 * store, so a partial list never deletes records the operation did not read.
 */
#include "accounting/record_writes.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::accounting {

void stageRecords(store::Batch& batch, store::Store& st, std::string_view storeName, const JsonArray& before,
                  const JsonArray& after) {
  std::string key = store::storeKey(st, storeName);
  // Holds pointers into `before`, as `added` does into `after`; neither list may change until the
  // puts below are done.
  std::map<std::string, const JsonObject*, std::less<>> old;
  for (const auto& v : before)
    if (v.is_object()) old[store::idOf(storeName, v.get_object())] = &v.get_object();
  std::set<std::string, std::less<>> present;
  std::vector<const JsonObject*> added;
  for (const auto& v : after) {
    if (!v.is_object()) continue;
    std::string id = store::idOf(storeName, v.get_object());
    present.insert(id);
    auto it = old.find(id);
    if (it == old.end())
      added.push_back(&v.get_object());
    else if (*it->second != v.get_object())
      batch.put(key, v.get_object(), store::Place::Keep);
  }
  // Each put at the front goes before the ones already there: the last new record first.
  for (auto it = added.rbegin(); it != added.rend(); ++it) batch.put(key, **it, store::Place::Front);
  std::vector<std::string> gone;
  for (const auto& [id, record] : old)
    if (!present.contains(id)) {
      batch.remove(key, id);
      gone.push_back(id);
    }
  // Tombstones join the same batch as the removals and carry its time.
  if (!gone.empty()) store::addTombstones(batch, store::currentWorkspace(st), storeName, gone, batch.time());
}

JsonArray recordList(store::Store& st, std::string_view storeName, std::string_view id) {
  JsonArray out;
  // An empty id means no record, so the store is not asked.
  if (id.empty()) return out;
  if (auto r = st.getRecord(store::storeKey(st, storeName), id)) out.push_back(Json(std::move(*r)));
  return out;
}

}  // namespace veldo::accounting
