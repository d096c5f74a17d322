#include "history/palette_sources.hpp"

#include <cstdio>

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"
#include "core/shell/palette.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "history/history_index.hpp"
#include "stock/inventory_rules.hpp"

namespace veldo::history {

namespace {

constexpr std::size_t kTxnsMax = 4;
constexpr std::string_view kTransactions = "transactions";

// The stored form of a row's date, as the palette matches it.
std::string dayText(std::int32_t day) {
  if (day <= 0) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", day / 10000, day / 100 % 100, day % 100);
  return text;
}

// Priced movements that are not refunded, newest first, whose person, note, invoice number
// or date holds the query. The index keeps the first three as one search text; only the
// movements shown are read whole.
void searchTransactions(store::Store& store, std::string_view q, const shell::RecordAccess& access, JsonArray& out) {
  const HistoryIndex& index = historyIndex(store, store::currentWorkspace(store));
  std::string needle = i18n::searchText(q);
  if (needle.empty()) return;
  std::size_t found = 0;
  for (std::size_t i = index.size(); i-- > 0 && found < kTxnsMax;) {
    IndexedRow row = index.row(i);
    if (row.store != kTransactions || !(row.amount > 0) || row.refunded) continue;
    bool match = index.searchText(i).find(needle) != std::string_view::npos;
    if (!match) {
      std::string text = std::string(index.searchText(i)) + " " + dayText(row.day);
      match = text.find(needle) != std::string::npos;
    }
    if (!match) continue;
    auto record = index.record(store, i);
    if (!record) continue;
    records::Transaction tx = records::readTransaction(*record);
    bool sale = tx.isOut();
    std::string_view person = tx.money.person;
    std::string label = stock::movementKindText(sale) + " • " +
                        (i18n::trimSpace(person).empty() ? std::string("—") : std::string(person)) + " • " +
                        i18n::showDate(tx.jalaliDate);
    std::string hint = sale || access.purchaseAmounts ? i18n::formatMoneyCompact(tx.money.amount) : std::string();
    // The history is searched by the person, or by the invoice number when there is none.
    std::string_view seed = i18n::trimSpace(person).empty() ? std::string_view(tx.invoiceNo) : person;
    JsonObject entry = shell::paletteEntry("txn", tx.id, std::move(label), std::move(hint), seed);
    // Its product's drawer shows the record too; its invoice is offered unless it is a
    // purchase hidden from a seller.
    entry["product"] = tx.productId;
    entry["sale"] = tx.id;
    entry["canInvoice"] = sale || access.purchaseAmounts;
    out.push_back(std::move(entry));
    ++found;
  }
}

}  // namespace

void addPaletteSources() { shell::addPaletteSource({"txn", 30, searchTransactions}); }

}  // namespace veldo::history
