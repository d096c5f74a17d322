#pragma once
// The Expenses tab's operations (section `expenses`): the windowed list with the accounts
// the form offers, add, edit and delete, and the list's CSV, print document and PDF.
// Reads refuse sellers and the locked section; changes refuse viewers too, compute with
// expenses.hpp and write the accounts and the expenses in one batch under their undo step.
namespace veldo::api {
class Registry;
}

namespace veldo::accounting {

void registerExpensesApi(api::Registry& registry);

}  // namespace veldo::accounting
