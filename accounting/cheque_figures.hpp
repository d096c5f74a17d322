#pragma once
// The cheques that are still waiting, kept by the store beside the records: the near-due
// list (the shell's banner on every page, the home card, the reminders) reads these few
// instead of passing over every cheque of a workspace that has settled thousands.
#include <functional>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::accounting {

// Makes the store keep the pending cheques without an account (rebuilt from the records
// when the file holds none of this version). False when it could not.
bool keepChequeFigures(store::Store& store);

// Calls fn with each pending cheque without an account of the list key, in no set order;
// false (fn never called) when the store keeps no such figures.
bool forEachKeptPendingCheque(store::Store& store, std::string_view listKey,
                              const std::function<void(const JsonObject&)>& fn);

}  // namespace veldo::accounting
