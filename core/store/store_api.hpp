#pragma once
// The store's operations for the interface: interface preferences, storage health and
// the workspace list.
namespace veldo::api {
class Registry;
}

namespace veldo::store {

// prefs.get, prefs.set, storage.health, workspaces.list/create/delete/switch.
void registerStoreApi(api::Registry& registry);

}  // namespace veldo::store
