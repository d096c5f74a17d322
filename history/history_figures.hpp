#pragma once
// The compact rows of the history the store keeps beside the transactions: one row per
// transaction (created, identity, kind and flags, product, quantity, money, day, the
// search text of note and invoice number), written in the commit of the records, so the
// history index loads a million rows at start without parsing their JSON.
#include <string_view>

namespace veldo::store {
class Store;
}

namespace veldo::history {

inline constexpr std::string_view kHistoryFigures = "history.rows";

// Starts the keeper (made from the records when the file has none of this version).
bool keepHistoryFigures(store::Store& store);
// Whether this store keeps the rows (the keeper started on it).
bool historyRowsKept(store::Store& store);

}  // namespace veldo::history
