#pragma once
// The history module's operations: the history and outflow lists, their exports, the
// corrections of a recorded movement (return to stock, refund), the charts and the
// product reports.
namespace veldo::api {
class Registry;
}

namespace veldo::history {

void registerHistoryApi(api::Registry& registry);

}  // namespace veldo::history
