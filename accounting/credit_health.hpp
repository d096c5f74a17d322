#pragma once
// The instalments' data health check:
//   installNoPlan (warn): instalments whose plan is no plan of the workspace — their
//     position and due date ("3 — 1404/02/01"); nothing shows or collects them any more.
namespace veldo::accounting {

// Adds the check to the data health card.
void addCreditHealth();

}  // namespace veldo::accounting
