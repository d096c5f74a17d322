#pragma once
// The store's operations for the interface: interface preferences, storage health and
// the workspace list.
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::api {
class Registry;
struct Context;
}  // namespace veldo::api

namespace veldo::store {

// prefs.get, prefs.set, storage.health, workspaces.list/create/delete/switch.
void registerStoreApi(api::Registry& registry);

// Tells every open page that an interface preference has a new value (usePref adopts it).
void announcePref(api::Context& ctx, std::string_view key, const Json& value);
// Writes an interface preference and announces it; false when the write failed.
bool writePref(api::Context& ctx, std::string_view key, const Json& value);

}  // namespace veldo::store
