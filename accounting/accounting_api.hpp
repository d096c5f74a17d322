#pragma once
// The Accounting page's operations over persons, accounts, settlements and manual
// debts (area "accounting"). Reads are refused for sellers and while the section is
// locked; every change refuses viewers, checks its tab's section, computes with the
// functions of persons.hpp, accounts.hpp and settlements.hpp, pushes its undo entry and
// writes every changed store in one batch. The saved views of the parties list are an
// interface preference instead: written through writePref, open to viewers, not undone.
// The cheques' and the instalment plans' operations (cheques_api.hpp,
// installments_api.hpp) are registered with these.
namespace veldo::api {
class Registry;
}

namespace veldo::accounting {

void registerAccountingApi(api::Registry& registry);

}  // namespace veldo::accounting
