#pragma once
// The running figures of the books, kept by the store beside the records they sum (see
// core/store/figures.hpp), so that the parties list and the debtors report read a row per
// person and day instead of every transaction, payment and debt:
// - books_moves(list, person, day, up, down, n): per person and day, in cents, what the
//   records of one list add to what the person owes and take from it (party_moves.hpp);
// - books_totals(list, person, up, down, n): the same summed over all days;
// - books_acts(list, person, day, n) and books_last(list, person, day): the activity
//   dates of transactions, payments and manual debts, and each person's latest;
// - books_numbers(list, no, n): how many persons hold each customer number (0 for a
//   missing or irregular one), so that the list knows without reading the persons
//   whether they need renumbering.
#include <optional>
#include <string>
#include <string_view>

#include "accounting/reports.hpp"

namespace veldo::store {
class Store;
class ReadConnection;
}  // namespace veldo::store

namespace veldo::accounting {

// Makes the store keep the books' figures (rebuilt from the records when the file holds
// none of this version). Called once, right after the store opens.
bool keepBooksFigures(store::Store& store);

// The figures of one workspace for the debtors report of `today`, through the store's
// connection or a reader's; nothing when the file holds no figures of this version (a
// store that never kept them). A person whose movements all go one way gets the days
// older than the buckets summed into one day, kOlderDays; the report is the same.
std::optional<PartyFigures> readPartyFigures(store::Store& db, std::string_view workspace, std::string_view today);
std::optional<PartyFigures> readPartyFigures(store::ReadConnection& db, std::string_view workspace,
                                             std::string_view today);

// Whether renumberCustomers would change any person of the workspace; nothing when the
// figures are not kept.
std::optional<bool> customersNeedNumbers(store::Store& db, std::string_view workspace);

}  // namespace veldo::accounting
