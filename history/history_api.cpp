#include "history/history_api.hpp"

#include "core/api/registry.hpp"
#include "history/history_actions_api.hpp"

namespace veldo::history {

void registerHistoryApi(api::Registry& registry) {
  // Each part of the module registers its own operations.
  registerHistoryActions(registry);
}

}  // namespace veldo::history
