#pragma once
// The compact rows of the history the store keeps beside the transactions: one row per
// transaction (created, identity, kind and flags, product, quantity, money, day, the
// search text of note and invoice number), written in the commit of the records, so the
// history index loads a million rows at start without parsing their JSON; and, in a table
// of their own keyed alike, each row's stored date, person and note, which an export of
// every row reads in the list's order instead of looking each record up.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldo::store {
class Store;
}

namespace veldo::history {

inline constexpr std::string_view kHistoryFigures = "history.rows";

// Starts the keeper (made from the records when the file has none of this version).
bool keepHistoryFigures(store::Store& store);
// Whether this store keeps the rows (the keeper started on it).
bool historyRowsKept(store::Store& store);

// The texts of one kept row (history_text).
struct RowTexts {
  std::string date, person, note;
};
// The texts of the kept rows of a transactions list with these (createdAt, identity)
// keys, given in the rows' order (ascending, or descending), read in one pass along the
// table; nothing for a key it does not hold, or for all when the store keeps no rows.
std::vector<std::optional<RowTexts>> readRowTexts(
    store::Store& store, std::string_view listKey,
    const std::vector<std::pair<std::string_view, std::string_view>>& keys, bool descending);

}  // namespace veldo::history
