#include "stock/palette_sources.hpp"

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"
#include "core/shell/palette.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::stock {

namespace {

constexpr std::size_t kProductsMax = 5;
constexpr std::size_t kTxnsMax = 4;

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

std::optional<JsonObject> parseRecord(std::string_view text) {
  auto v = parseJsonText(text);
  if (!v || !v->is_object()) return std::nullopt;
  return std::move(v->as_object());
}

void searchProducts(store::Store& store, std::string_view q, const shell::RecordAccess&, JsonArray& out) {
  std::size_t found = 0;
  store.forEachRecordText(store::storeKey(store, "products"), [&](std::string_view id, std::string_view text) {
    auto p = parseRecord(text);
    if (!p) return true;
    std::string_view name = jsonString(*p, "name"), seller = jsonString(*p, "seller");
    if (!i18n::matchesSearch(joined({name, seller, jsonString(*p, "type"), jsonString(*p, "barcode")}), q)) return true;
    std::string label(name);
    if (!seller.empty()) label += " — " + std::string(seller);
    std::string hint = i18n::formatQtyUnit(jsonNumberOr(*p, "stock", 0), jsonString(*p, "unit"));
    out.push_back(shell::paletteEntry("product", id, std::move(label), std::move(hint), name));
    return ++found < kProductsMax;
  });
}

void searchTransactions(store::Store& store, std::string_view q, const shell::RecordAccess& access, JsonArray& out) {
  std::size_t found = 0;
  store.forEachRecordText(store::storeKey(store, "transactions"), [&](std::string_view id, std::string_view text) {
    auto tx = records::parseTransaction(text);
    if (!tx) return true;
    double amount = tx->money.amount;
    if (!(amount > 0) || tx->refunded) return true;
    std::string_view person = tx->money.person, date = tx->jalaliDate;
    if (!i18n::matchesSearch(joined({person, tx->description, date}), q)) return true;
    bool sale = tx->isOut();
    std::string kind = i18n::t(sale ? "inventory.exitTitle" : "inventory.entryTitle");
    std::string label = kind + " • " + (person.empty() ? std::string("—") : std::string(person)) + " • " +
                        i18n::localDigits(i18n::showDate(date));
    std::string hint = sale || access.purchaseAmounts ? i18n::formatMoneyCompact(amount) : std::string();
    // The history is searched by the person, or by the invoice number when there is none.
    std::string_view seed = i18n::trimSpace(person).empty() ? std::string_view(tx->invoiceNo) : person;
    JsonObject entry = shell::paletteEntry("txn", id, std::move(label), std::move(hint), seed);
    // Its product's drawer is where the page shows the record; its invoice is offered
    // unless it is a purchase hidden from a seller.
    entry["product"] = tx->productId;
    entry["sale"] = id;
    entry["canInvoice"] = sale || access.purchaseAmounts;
    out.push_back(std::move(entry));
    return ++found < kTxnsMax;
  });
}

}  // namespace

void addPaletteSources() {
  shell::addPaletteSource({"product", 10, searchProducts});
  shell::addPaletteSource({"txn", 30, searchTransactions});
}

}  // namespace veldo::stock
