#pragma once
// The Cheques tab's operations (area "accounting", section `cheques`): the windowed list,
// registration, edit, clearing/bounce/collection, deletion, the exports, and the near-due
// count of the shell's banner. Reads refuse sellers and the locked section; changes also
// refuse viewers, compute with cheques.hpp, push their undo entry and write in one batch.
#include <string_view>
#include <vector>

#include "accounting/cheques.hpp"

namespace veldo::api {
class Registry;
}
namespace veldo::store {
class Store;
}

namespace veldo::accounting {

// The near-due cheques of the current workspace on `today` (stored Jalali). Only the
// pending cheques without an account are read: from the figures the store keeps
// (cheque_figures.hpp), or selected in SQL over the records when it keeps none.
std::vector<NearDueCheque> nearDueChequesOf(store::Store& store, std::string_view today);

void registerChequesApi(api::Registry& registry);

}  // namespace veldo::accounting
