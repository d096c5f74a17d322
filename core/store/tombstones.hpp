#pragma once
// Deletion markers that carry removals to other devices (`veldo:tombstones`, a map from
// "<workspace id>\n<store>\n<identity>" to {wid, store, id, updatedAt}) and the outbox of
// deleted business records for the team's deletion archive (`veldo:deloutbox`).
//
// The writing helpers stage into a Batch, so a marker lands in the same transaction as
// the deletion it records.
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {

class Batch;
class Store;

inline constexpr std::string_view kTombstonesKey = "veldo:tombstones";
inline constexpr std::string_view kDeletionOutboxKey = "veldo:deloutbox";
inline constexpr std::size_t kDeletionOutboxLimit = 500;

std::string tombstoneKey(std::string_view workspaceId, std::string_view store, std::string_view identity);

// Sets the entry for a removed record (identity: see idOf; a person's is its name).
void addTombstone(Batch& batch, std::string_view workspaceId, std::string_view store, std::string_view identity,
                  std::string_view time);
// The same for many records in one write; nothing for an empty list.
void addTombstones(Batch& batch, std::string_view workspaceId, std::string_view store,
                   const std::vector<std::string>& identities, std::string_view time);
// The map; empty when missing or not an object.
JsonObject readTombstones(Store& store);
// Removes the given entries in one write; nothing for an empty list.
void dropTombstones(Batch& batch, const std::vector<std::string>& entryKeys);
// Sets an existing entry's `updatedAt` to now; a missing entry is left alone.
void touchTombstone(Batch& batch, std::string_view entryKey);

// Appends {wid, store, id, data, updatedAt = now} to the outbox, keeping the newest 500.
void queueDeletion(Batch& batch, std::string_view workspaceId, std::string_view store, std::string_view identity,
                   const Json& record);

}  // namespace veldo::store
