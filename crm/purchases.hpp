#pragma once
// Purchase records and what they say about one customer: the stock transactions of kind
// `out` that are not refunded, plus every service sale.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/i18n/messages.hpp"
#include "core/store/json_text.hpp"

namespace veldo::records {
struct Transaction;
}

namespace veldo::crm {

bool isPurchase(const records::Transaction& t);   // kind out, not refunded
bool isPurchaseTransaction(const JsonObject& t);  // the same of a record
// The trimmed `person` of a record.
std::string_view purchaserOf(const JsonObject& record);
// The round2 amount of a record (0 when missing or not a number).
double purchaseAmount(const JsonObject& record);
// The lines of a menu order: `lines` as an array, or as the JSON text of one; a text that
// does not parse reads as no lines.
JsonArray menuOrderLines(const JsonObject& order);

// Over the purchase records whose trimmed `person` is the name and whose round2 amount is
// above 0: the rounded running sum, the number of records and the greatest jalaliDate.
struct PurchaseTotals {
  double total = 0;
  int count = 0;
  std::string last;
};
PurchaseTotals purchaseTotals(std::string_view name, const JsonArray& transactions, const JsonArray& serviceSales);

struct ItemCount {
  std::string name;
  int count = 0;
};
// The items a customer bought most often, ties alphabetical: each purchase transaction
// with an amount above 0 counts once under its product's name, each menu-order line once
// under its `name`. products: the workspace's products list (id → name); menuOrders: may
// be empty.
std::vector<ItemCount> favouriteItems(std::string_view name, const JsonArray& transactions, const JsonArray& products,
                                      const JsonArray& menuOrders, std::size_t limit);
// The counts as a list, largest first, ties alphabetical, at most `limit` long.
std::vector<ItemCount> topItems(const std::map<std::string, int, std::less<>>& counts, std::size_t limit);
// What topItems(counts, 1) would give first, in that language; empty when there are no counts.
// keys, when given, keeps the collation keys made, for a caller that asks for many customers.
using CollationKeys = std::unordered_map<std::string, std::string>;
std::string topItemOf(const std::map<std::string, int, std::less<>>& counts, i18n::Lang lang,
                      CollationKeys* keys = nullptr);

}  // namespace veldo::crm
