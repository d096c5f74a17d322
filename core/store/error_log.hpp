#pragma once
// The error log `veldo:errors`: newest first, at most 200 entries, each with `at`,
// `source`, `message` (at most 500 characters) and an optional `stack` (its first 3 lines
// joined by " | ", at most 800 characters).
#include <optional>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {

class Store;

// Adds an entry at the head. Written straight to the database, outside any write
// listener or failure path, so that a failing store can never make it call itself.
// Never fails (a write that fails is dropped).
void logError(Store& store, std::string_view source, std::string_view message,
              std::optional<std::string_view> stack = std::nullopt);
JsonArray readErrorLog(Store& store);  // empty when missing or not an array
void clearErrorLog(Store& store);

}  // namespace veldo::store
