#include "history/history_api.hpp"

#include "core/api/registry.hpp"
#include "history/history_actions_api.hpp"
#include "history/history_reports_api.hpp"
#include "history/history_views_api.hpp"

namespace veldo::history {

void registerHistoryApi(api::Registry& registry) {
  // Each part of the module registers its own operations.
  registerHistoryActions(registry);
  registerHistoryReports(registry);
  registerHistoryViews(registry);
}

}  // namespace veldo::history
