#pragma once
// What the stock adds to the home page and the menu: the stock tiles, today's figures,
// the low-stock list, the notices card (cheques near due, settlements due, low stock), and the
// badges of Inventory (products to restock) and Home (the notice kinds present).
// Every source reads the catalog, the running day figures and today's records through
// the day index: none passes over the transactions.
#include <vector>

#include "core/records/transaction.hpp"
#include "core/store/json_text.hpp"
#include "stock/product.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::stock {

struct TodayFigures {
  double itemsOut = 0;  // quantities dispatched today
  double sales = 0;     // rounded amounts of today's dispatches not refunded
  double profit = 0;    // sales minus the cost of today's dispatches, round2
};
// Over today's records (the caller gives those dated today).
TodayFigures todayFigures(const std::vector<records::Transaction>& today, const ProductTable& products);

// The first five products isLowStock marks, and how many it marks.
JsonObject lowsCard(const ProductTable& products);

// How many notice kinds are present: cheques near due not yet reminded, settlements due
// and products to restock (0 to 3).
int noticeKinds(store::Store& store);

void addHomeCards();
void addBadgeSources();

}  // namespace veldo::stock
