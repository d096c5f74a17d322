#pragma once
// The corrections of a recorded movement from the history page: edit, delete, return to
// stock and refund with money.
namespace veldo::api {
class Registry;
}

namespace veldo::history {

// history.edit, history.delete, history.returnToStock, history.refund.
void registerHistoryActions(api::Registry& registry);

}  // namespace veldo::history
