#pragma once
// The running figures of the stock pages, kept by the store beside the transactions
// they sum (core/store/figures.hpp), and the reads over them and over the record
// indexes. A view asks for the few rows it shows instead of passing over every record:
//
// - per product: the quantities in and out as the drawer sums them, and how many records
//   name it;
// - per day and product: the quantities in and out (tiles, the week charts, the 30-day
//   forecasts);
// - per buyer: the purchase total over the sales and the service sales (the points a sale
//   may redeem);
// - per buyer and product: the sales with a buyer (the products bought together);
// - per product: the records with a note (the stock list's newest notes).
//
// Every table is keyed by the list key it sums, so workspaces stay apart.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/transaction.hpp"
#include "core/store/store.hpp"
#include "stock/inventory_rules.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::stock {

// The keeper's name, for Store::rebuildFigures.
inline constexpr std::string_view kStockFigures = "stock.figures";

// Registers the keeper with the store (at start, right after the store opens); its
// figures are rebuilt from the records when the file holds none of its version.
bool keepStockFigures(store::Store& store);

// What every record naming a product adds up to.
struct ProductTotals {
  double in = 0, out = 0;   // quantities, as the drawer sums them
  std::size_t records = 0;  // records whose productId is the product's
};
ProductTotals productTotals(store::Store& store, std::string_view transactionsKey, std::string_view productId);

// The movements from `fromDay` on (stored dates, compared as text), one per day, product
// and direction, its quantity the day's sum: what the tiles, charts and forecasts read.
// With a product id, that product's only.
std::vector<Movement> movementsSince(store::Store& store, std::string_view transactionsKey, std::string_view fromDay);
std::vector<Movement> productMovementsSince(store::Store& store, std::string_view transactionsKey,
                                            std::string_view productId, std::string_view fromDay);

// The purchase total of a buyer (trimmed name) over the records of one list (the
// transactions, or the service sales).
double purchasedBy(store::Store& store, std::string_view listKey, std::string_view person);

// The products bought together with one of `chosen`: for each product its buyers bought,
// how many of those buyers bought it.
std::map<std::string, int> buyersAlsoOf(store::Store& store, std::string_view transactionsKey,
                                        const std::vector<std::string>& chosen);
// How many persons bought one of `chosen` and one of `others` (for a name several
// products share, whose buyers must be counted once).
int buyersOfBoth(store::Store& store, std::string_view transactionsKey, const std::vector<std::string>& chosen,
                 const std::vector<std::string>& others);

// Walks the records naming a product, newest first, through the product index; stops
// when fn returns false.
void forEachProductRecord(store::Store& store, std::string_view transactionsKey, std::string_view productId,
                          const std::function<bool(const records::Transaction& record)>& fn);

// A product's newest `limit` note lines, through the kept list of the records with a note.
std::vector<NoteLine> newestNotes(store::Store& store, std::string_view transactionsKey, std::string_view productId,
                                  std::size_t limit);

}  // namespace veldo::stock
