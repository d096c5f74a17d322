/*
 * Turns movement of the store's data revision and write sequence into "state" events. The
 * constructor takes both counters and the current workspace as a baseline; each publish compares
 * against it, works out the changed keys from it and then replaces it.
 */
#include "core/api/state_event.hpp"

#include <set>

#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::api {

StateNotices::StateNotices(store::Store& store, EventHub& hub)
    : store_(store),
      hub_(hub),
      revision_(store.dataRevision()),
      writes_(store.writeSequence()),
      workspace_(store::currentWorkspace(store)) {}

Json StateNotices::current() const {
  return JsonObject{{"revision", store_.dataRevision()}, {"writes", store_.writeSequence()}};
}

void StateNotices::publishIfChanged() {
  std::uint64_t revision = store_.dataRevision();
  std::uint64_t writes = store_.writeSequence();
  if (revision == revision_ && writes == writes_) return;
  JsonObject state = current().as_object();
  std::string workspace = store::currentWorkspace(store_);
  bool told = writes != writes_ && workspace == workspace_;
  if (told) {
    JsonArray keys;
    std::set<std::string_view> stores;  // sorted, each once
    // Counts from the old writes_, so it must run before the baseline moves below: with writes_ at
    // 1 and three later commits, it covers commits 2 to 4 and the event says since 1.
    std::vector<std::string> written = store_.keysWrittenAfter(writes_);
    for (const std::string& key : written) {
      keys.emplace_back(key);
      auto parts = store::parseStoreKey(key);
      if (parts && parts->workspaceId == workspace) stores.insert(parts->store);
    }
    JsonArray storeNames;
    for (auto name : stores) storeNames.emplace_back(name);
    state["since"] = writes_;
    state["keys"] = std::move(keys);
    state["stores"] = std::move(storeNames);
  }
  revision_ = revision;
  writes_ = writes;
  workspace_ = std::move(workspace);
  hub_.publish("state", state);
}

}  // namespace veldo::api
