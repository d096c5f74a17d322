/*
 * Searches the store's products, persons and transactions for the command palette and keeps the
 * recent-search list. A query is trimmed once, then passed to one search per record kind; each
 * appends its entries to the same array, so the order of the calls is the order of the results.
 * Every search walks the records in the store's order and stops at its own limit, so results are
 * the first matches and not the best ones. The recent-search functions only compute lists; saving
 * them is left to the caller.
 */
#include "core/shell/palette.hpp"

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::shell {

namespace {

constexpr std::size_t kProductsMax = 5;
constexpr std::size_t kPersonsMax = 4;
constexpr std::size_t kTxnsMax = 4;

// Builds the one text a query is matched against, so a query may span two neighbouring fields.
// Leading empty parts add nothing, but a later one leaves a double space: "x", "", "t" gives "x
// t".
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// Gives nothing for text that does not parse or is not an object, which lets the searches pass
// over a damaged record and go on.
std::optional<JsonObject> parseRecord(std::string_view text) {
  auto v = parseJsonText(text);
  if (!v || !v->is_object()) return std::nullopt;
  return std::move(v->as_object());
}

// The kind in front keeps ids of different record kinds apart: a product and a transaction both
// stored as "a" become "product:a" and "txn:a".
JsonObject entry(std::string_view kind, std::string id, std::string label, std::string hint, std::string_view seed) {
  return JsonObject{{"id", std::string(kind) + ":" + id},
                    {"kind", kind},
                    {"label", std::move(label)},
                    {"hint", std::move(hint)},
                    {"seed", seed}};
}

void searchProducts(store::Store& store, std::string_view q, JsonArray& out) {
  std::size_t found = 0;
  store.forEachRecordText(store::storeKey(store, "products"), [&](std::string_view id, std::string_view text) {
    auto p = parseRecord(text);
    if (!p) return true;
    // These views need p to stay alive until the entry is built.
    std::string_view name = jsonString(*p, "name"), seller = jsonString(*p, "seller");
    if (!i18n::matchesSearch(joined({name, seller, jsonString(*p, "type"), jsonString(*p, "barcode")}), q)) return true;
    std::string label(name);
    if (!seller.empty()) label += " — " + std::string(seller);
    std::string hint = i18n::formatQtyUnit(jsonNumberOr(*p, "stock", 0), jsonString(*p, "unit"));
    out.push_back(entry("product", std::string(id), std::move(label), std::move(hint), name));
    // Returning true asks for the next record and false ends the walk. The count goes up first, so
    // the fifth match gives 5 < 5 and stops the walk with five entries added.
    return ++found < kProductsMax;
  });
}

void searchPersons(store::Store& store, std::string_view q, bool balances, JsonArray& out) {
  std::size_t found = 0;
  store.forEachRecordText(store::storeKey(store, "persons"), [&](std::string_view id, std::string_view text) {
    auto p = parseRecord(text);
    if (!p) return true;
    std::string_view name = jsonString(*p, "name");
    if (!i18n::matchesSearch(name, q)) return true;
    // Without access to balances the person is still listed, with an empty hint.
    std::string hint = balances ? i18n::formatMoneyCompact(jsonNumberOr(*p, "balance", 0)) : std::string();
    out.push_back(entry("person", std::string(id), std::string(name), std::move(hint), ""));
    return ++found < kPersonsMax;
  });
}

void searchTransactions(store::Store& store, std::string_view q, bool purchaseAmounts, JsonArray& out) {
  std::size_t found = 0;
  store.forEachRecordText(store::storeKey(store, "transactions"), [&](std::string_view id, std::string_view text) {
    auto tx = records::parseTransaction(text);
    if (!tx) return true;
    double amount = tx->money.amount;
    // Written as a negated comparison so that NaN is turned away together with zero and negative
    // amounts.
    if (!(amount > 0) || tx->refunded) return true;
    std::string_view person = tx->money.person, date = tx->jalaliDate;
    // The date is matched in its stored form, while the label shows it converted and in local
    // digits.
    if (!i18n::matchesSearch(joined({person, tx->description, date}), q)) return true;
    bool sale = tx->isOut();
    std::string kind = i18n::t(sale ? "history.kindOut" : "history.kindIn");
    std::string label = kind + " • " + (person.empty() ? std::string("—") : std::string(person)) + " • " +
                        i18n::localDigits(i18n::showDate(date));
    // A sale shows its amount to everyone; a purchase shows it only when the access allows, and
    // otherwise stays in the list without it.
    std::string hint = sale || purchaseAmounts ? i18n::formatMoneyCompact(amount) : std::string();
    out.push_back(entry("txn", std::string(id), std::move(label), std::move(hint), person));
    return ++found < kTxnsMax;
  });
}

}  // namespace

std::vector<std::string> recentSearches(const Json& stored) {
  std::vector<std::string> out;
  if (!stored.is_array()) return out;
  for (const auto& v : stored.as_array()) {
    // The limit counts kept texts, so damaged or empty items at the front use up no place.
    if (out.size() == kRecentMax) break;
    if (v.is_string() && !v.as_string().empty()) out.emplace_back(v.as_string());
  }
  return out;
}

// The stored list is cleaned first, so even a blank query returns the cleaned list and not the raw
// value. With a to e stored, "f" gives f, a, b, c, d and drops e.
std::vector<std::string> rememberSearch(const Json& stored, std::string_view query) {
  std::vector<std::string> old = recentSearches(stored);
  std::string_view q = i18n::trimSpace(query);
  if (q.empty()) return old;
  std::vector<std::string> out{std::string(q)};
  // The comparison is exact, so "Tea" and "tea" stay as two entries.
  for (auto& s : old)
    if (s != q && out.size() < kRecentMax) out.push_back(std::move(s));
  return out;
}

std::vector<std::string> matchingIds(const JsonArray& items, std::string_view query) {
  std::vector<std::string> out;
  for (const auto& v : items) {
    if (!v.is_object()) continue;
    const auto& item = v.as_object();
    if (i18n::matchesSearch(jsonString(item, "text"), query)) out.emplace_back(jsonString(item, "id"));
  }
  return out;
}

JsonArray searchRecords(store::Store& store, std::string_view query, const RecordAccess& access) {
  JsonArray out;
  std::string_view q = i18n::trimSpace(query);
  // A blank query has to stop here, because the matcher accepts every text for an empty query and
  // each group would fill up with its first records.
  if (q.empty()) return out;
  searchProducts(store, q, out);
  if (access.persons) searchPersons(store, q, access.balances, out);
  searchTransactions(store, q, access.purchaseAmounts, out);
  return out;
}

}  // namespace veldo::shell
