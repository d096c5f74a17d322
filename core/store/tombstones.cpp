/*
 * Edits two stored JSON values through a Batch: a map of deletion markers and a capped list of
 * deleted records. Each staging helper reads the current value through the batch, changes its own
 * copy and stages the whole value again, so calls in one batch build on each other and nothing is
 * stored until the caller commits. readTombstones() asks the store itself and therefore does not
 * see staged changes.
 */
#include "core/store/tombstones.hpp"

#include "core/store/clock.hpp"
#include "core/store/store.hpp"

namespace veldo::store {

namespace {

// Any other shape counts as an empty map, so the next staged write replaces damaged content.
JsonObject tombstonesOf(const Json& value) {
  if (value.is_object()) return value.get_object();
  return {};
}

}  // namespace

// The newlines keep the parts apart, so the same identity in another workspace or store gets its
// own entry.
std::string tombstoneKey(std::string_view workspaceId, std::string_view store, std::string_view identity) {
  std::string key(workspaceId);
  key += '\n';
  key += store;
  key += '\n';
  key += identity;
  return key;
}

void addTombstones(Batch& batch, std::string_view workspaceId, std::string_view store,
                   const std::vector<std::string>& identities, std::string_view time) {
  if (identities.empty()) return;
  JsonObject map = tombstonesOf(batch.readJson(kTombstonesKey, JsonObject{}));
  for (const auto& identity : identities) {
    JsonObject entry;
    entry["wid"] = workspaceId;
    entry["store"] = store;
    entry["id"] = identity;
    entry["updatedAt"] = time;
    // A repeated deletion overwrites the earlier marker, leaving one entry with the time given
    // last.
    map[tombstoneKey(workspaceId, store, identity)] = std::move(entry);
  }
  batch.writeJson(kTombstonesKey, map);
}

void addTombstone(Batch& batch, std::string_view workspaceId, std::string_view store, std::string_view identity,
                  std::string_view time) {
  addTombstones(batch, workspaceId, store, {std::string(identity)}, time);
}

JsonObject readTombstones(Store& store) { return tombstonesOf(store.readJson(kTombstonesKey, JsonObject{})); }

void dropTombstones(Batch& batch, const std::vector<std::string>& entryKeys) {
  if (entryKeys.empty()) return;
  JsonObject map = tombstonesOf(batch.readJson(kTombstonesKey, JsonObject{}));
  for (const auto& key : entryKeys) map.erase(key);
  batch.writeJson(kTombstonesKey, map);
}

void touchTombstone(Batch& batch, std::string_view entryKey) {
  JsonObject map = tombstonesOf(batch.readJson(kTombstonesKey, JsonObject{}));
  auto it = map.find(entryKey);
  if (it == map.end() || !it->value().is_object()) return;
  it->value().get_object()["updatedAt"] = clock::nowIso();
  batch.writeJson(kTombstonesKey, map);
}

void queueDeletion(Batch& batch, std::string_view workspaceId, std::string_view store, std::string_view identity,
                   const Json& record) {
  Json stored = batch.readJson(kDeletionOutboxKey, JsonArray{});
  JsonArray outbox = stored.is_array() ? std::move(stored.get_array()) : JsonArray{};
  JsonObject entry;
  entry["wid"] = workspaceId;
  entry["store"] = store;
  entry["id"] = identity;
  entry["data"] = record;
  entry["updatedAt"] = clock::nowIso();
  outbox.push_back(std::move(entry));
  // The oldest entries are in front: with 501 entries and a limit of 500, one is erased from the
  // start.
  if (outbox.size() > kDeletionOutboxLimit)
    outbox.erase(outbox.begin(), outbox.begin() + static_cast<std::ptrdiff_t>(outbox.size() - kDeletionOutboxLimit));
  batch.writeJson(kDeletionOutboxKey, outbox);
}

}  // namespace veldo::store
