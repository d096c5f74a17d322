#pragma once
// One product's two reports from the product drawer, as plain functions over its history
// rows in ascending createdAt order (HistoryIndex::rowsOfProduct).
#include <cstddef>
#include <vector>

#include "history/history_index.hpp"

namespace veldo::history {

struct InventoryLine {
  std::size_t at = 0;  // position in the rows given
  double balance = 0;  // the running balance after this row
};

// Every row, the balance starting at 0, adding entries and taking dispatches off. Waste
// and stocktakes are no movements, so the last balance may differ from the stock.
struct InventoryReport {
  std::vector<InventoryLine> lines;
  double totalIn = 0, totalOut = 0;
};
InventoryReport inventoryReport(const std::vector<IndexedRow>& rows);

// The rows with an amount above 0, refunded ones included; purchase cost = the entries'
// amounts, revenue = the dispatches' amounts, profit = revenue − purchase cost.
struct AccountingReport {
  std::vector<std::size_t> lines;  // positions in the rows given
  double buyCost = 0, revenue = 0, profit = 0;
};
AccountingReport accountingReport(const std::vector<IndexedRow>& rows);

}  // namespace veldo::history
