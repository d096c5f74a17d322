#pragma once
// The charts tab's figures as plain functions over history rows: the 12-month in/out
// bars and the per-product turnover.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_index.hpp"
#include "stock/product.hpp"

namespace veldo::history {

// --- The 12 months --------------------------------------------------------------------

struct MonthBar {
  int year = 0, month = 0;  // Jalali
  double in = 0, out = 0;   // quantities, rounded to three decimals
};

// The 12 Jalali months from 11 months before the month of `today` (stored yyyy/mm/dd) to
// that month, oldest first, each with the in and out quantities of the rows whose stored
// date falls in it. Nothing when `today` cannot be read.
std::vector<MonthBar> twelveMonths(std::string_view today, const HistoryIndex& index);

// --- Turnover -------------------------------------------------------------------------

// An instalment sale that names a product: its booked value counts as the product's revenue.
struct InstalmentSale {
  std::string productId;
  double value = 0;
};

// What one product sold: quantity and revenue (amount − tax of each sale: tax is owed,
// not earned), and the instalment sales that name it.
struct SoldProduct {
  std::string productId;
  double qty = 0, revenue = 0;
};

// Over the dispatches that are not refunded and name a product, plus the instalment
// sales: every product sold, the largest quantity first (ties: the first sold first).
std::vector<SoldProduct> salesByProduct(const HistoryIndex& index, const std::vector<InstalmentSale>& instalments);

struct TurnoverRow {
  std::string productId;
  std::string label;  // "name — supplier", "name — —"; "—" when the product is gone
  double qty = 0;
  double revenue = 0;
  double cost = 0;               // quantity × the current unit cost; 0 for a product that is gone
  double profit = 0;             // revenue − cost
  std::optional<double> margin;  // round(profit ÷ revenue × 100) when revenue > 0
};

struct Turnover {
  std::vector<TurnoverRow> rows;                      // the 10 products sold most
  double qty = 0, revenue = 0, cost = 0, profit = 0;  // over those rows
};

inline constexpr std::size_t kTurnoverRows = 10;

// The first 10 of the sales with their labels and costs from the current products (the
// table needs those products and a menu item's ingredients).
Turnover turnover(const std::vector<SoldProduct>& sold, const stock::ProductTable& products);

}  // namespace veldo::history
