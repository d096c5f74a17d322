#pragma once
// The history's lists and exports: history.view, history.outflows, history.csv,
// history.doc and history.pdf. They change nothing.
namespace veldo::api {
class Registry;
}

namespace veldo::history {

void registerHistoryViews(api::Registry& registry);

}  // namespace veldo::history
