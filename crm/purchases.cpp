/*
 * Decides which records are purchases of a given person and sums, counts and ranks them. People
 * are matched by exact name after trimming both sides, and transactions whose amount is not above
 * 0 are ignored in totals and favourites alike. favouriteItems gathers counts per item name and
 * passes them to topItems for ranking; topItemOf picks only the winner by the same order, without
 * sorting.
 */
#include "crm/purchases.hpp"

#include <algorithm>
#include <map>

#include "accounting/money.hpp"
#include "core/i18n/collation.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"

namespace veldo::crm {

bool isPurchase(const records::Transaction& t) { return t.isOut() && !t.refunded; }

bool isPurchaseTransaction(const JsonObject& t) { return isPurchase(records::readTransaction(t)); }

std::string_view purchaserOf(const JsonObject& record) { return i18n::trimSpace(jsonString(record, "person")); }

double purchaseAmount(const JsonObject& record) { return accounting::moneyOf(record, "amount"); }

// Lines may be stored as an array or as a string holding JSON text; anything else, broken text
// included, yields no lines.
JsonArray menuOrderLines(const JsonObject& order) {
  const auto* v = order.if_contains("lines");
  if (!v) return {};
  if (v->is_array()) return v->get_array();
  if (v->is_string())
    if (auto parsed = parseJsonText(v->get_string()); parsed && parsed->is_array()) return parsed->get_array();
  return {};
}

PurchaseTotals purchaseTotals(std::string_view name, const JsonArray& transactions, const JsonArray& serviceSales) {
  PurchaseTotals out;
  std::string_view wanted = i18n::trimSpace(name);
  auto add = [&](const JsonObject& r) {
    if (purchaserOf(r) != wanted) return;
    double a = purchaseAmount(r);
    // Written this way round, the test also drops a NaN amount.
    if (!(a > 0)) return;
    out.total = accounting::addMoney(out.total, a);
    ++out.count;
    std::string_view date = jsonString(r, "jalaliDate");
    // Dates compare as text, which matches calendar order for year-first, zero-padded dates:
    // 1403/02/10 beats 1403/01/31.
    if (date > out.last) out.last = std::string(date);
  };
  // A blank name would otherwise match the records that have no person.
  if (wanted.empty()) return out;
  for (const auto& v : transactions)
    if (v.is_object() && isPurchaseTransaction(v.get_object())) add(v.get_object());
  for (const auto& v : serviceSales)
    if (v.is_object()) add(v.get_object());
  return out;
}

std::vector<ItemCount> favouriteItems(std::string_view name, const JsonArray& transactions, const JsonArray& products,
                                      const JsonArray& menuOrders, std::size_t limit) {
  std::string_view wanted = i18n::trimSpace(name);
  if (wanted.empty()) return {};
  std::map<std::string, std::string, std::less<>> productName;
  for (const auto& v : products)
    if (v.is_object()) productName[std::string(jsonString(v.get_object(), "id"))] = jsonString(v.get_object(), "name");
  std::map<std::string, int, std::less<>> counts;
  for (const auto& v : transactions) {
    if (!v.is_object()) continue;
    const auto& t = v.get_object();
    if (!isPurchaseTransaction(t) || purchaserOf(t) != wanted || !(purchaseAmount(t) > 0)) continue;
    auto it = productName.find(jsonString(t, "productId"));
    // Counting by name, not id, lets products of one name, and menu lines with that name, share a
    // count; a transaction adds one whatever its quantity.
    if (it != productName.end() && !it->second.empty()) ++counts[it->second];
  }
  for (const auto& v : menuOrders) {
    if (!v.is_object() || i18n::trimSpace(jsonString(v.get_object(), "customer_name")) != wanted) continue;
    for (const auto& line : menuOrderLines(v.get_object()))
      if (line.is_object())
        if (std::string_view item = i18n::trimSpace(jsonString(line.get_object(), "name")); !item.empty())
          ++counts[std::string(item)];
  }
  return topItems(counts, limit);
}

std::vector<ItemCount> topItems(const std::map<std::string, int, std::less<>>& counts, std::size_t limit) {
  struct Keyed {
    ItemCount item;
    std::string key;
  };
  std::vector<Keyed> keyed;
  // Keys are made once per item here, not at each comparison in the sort.
  for (const auto& [n, c] : counts) keyed.push_back({{n, c}, i18n::collationKey(n, i18n::currentLang())});
  // The map is in byte order, so a stable sort keeps that order among equal collation keys.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.item.count != b.item.count) return a.item.count > b.item.count;
    return a.key < b.key;
  });
  std::vector<ItemCount> out;
  for (std::size_t i = 0; i < keyed.size() && i < limit; ++i) out.push_back(std::move(keyed[i].item));
  return out;
}

// The cache in keys is looked up by name alone, so one cache must serve a single language; null
// means no caching.
std::string topItemOf(const std::map<std::string, int, std::less<>>& counts, i18n::Lang lang, CollationKeys* keys) {
  auto keyOf = [&](const std::string& name) {
    if (!keys) return i18n::collationKey(name, lang);
    auto it = keys->find(name);
    if (it == keys->end()) it = keys->emplace(name, i18n::collationKey(name, lang)).first;
    return it->second;
  };
  // The largest count; among equal counts the least collation key, and among equal keys
  // the first in byte order (the map's order). Keys are made only for the ties.
  const std::string* best = nullptr;
  int bestCount = 0;
  std::string bestKey;
  bool keyed = false;
  for (const auto& [name, count] : counts) {
    if (best && count < bestCount) continue;
    if (best && count == bestCount) {
      // With a 2, b 3 and c 3, b replaces a without any key; only the tie with c makes the keys of
      // b and c.
      if (!keyed) bestKey = keyOf(*best), keyed = true;
      std::string k = keyOf(name);
      if (!(k < bestKey)) continue;
      best = &name, bestKey = std::move(k);
      continue;
    }
    // A new best makes bestKey stale, so keyed is reset and the key is made again at the next tie.
    best = &name, bestCount = count, keyed = false;
  }
  return best ? *best : std::string();
}

}  // namespace veldo::crm
