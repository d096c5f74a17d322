#include "history/history_api.hpp"

#include "core/api/registry.hpp"

namespace veldo::history {

void registerHistoryApi(api::Registry& registry) {
  // Each part of the module registers its own operations.
  (void)registry;
}

}  // namespace veldo::history
