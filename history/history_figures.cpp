#include "history/history_figures.hpp"

#include <sqlite3.h>

#include "core/store/derived.hpp"
#include "core/store/figures.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "history/history_rows.hpp"

namespace veldo::history {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS history_row(list TEXT NOT NULL, created TEXT NOT NULL, id TEXT NOT NULL,
  flags INTEGER NOT NULL, product TEXT NOT NULL, qty REAL NOT NULL, amount REAL NOT NULL, discount REAL NOT NULL,
  tax REAL NOT NULL, returned REAL NOT NULL, day INTEGER NOT NULL, search TEXT NOT NULL, note_len INTEGER NOT NULL,
  PRIMARY KEY(list, created, id)) WITHOUT ROWID;
)sql";

// Marks a store whose keeper started: only then are its rows up to date with the records.
class RowsKept : public store::DerivedValue {};
constexpr std::string_view kKeptMark = "history.rows kept";

bool isTransactions(std::string_view key) {
  auto parts = store::parseStoreKey(key);
  return parts && parts->store == "transactions";
}

bool dropRow(store::FigureDb& db, std::string_view key, std::string_view text) {
  auto t = records::parseTransaction(text);
  if (!t || t->id.empty()) return true;
  auto& s = db.statement("DELETE FROM history_row WHERE list=?1 AND created=?2 AND id=?3");
  if (!s.valid()) return false;
  s.bind(1, key).bind(2, std::string_view(t->createdAt)).bind(3, std::string_view(t->id));
  return s.run() == SQLITE_DONE;
}

bool addRow(store::FigureDb& db, std::string_view key, std::string_view text) {
  auto t = records::parseTransaction(text);
  if (!t || t->id.empty()) return true;
  RowFields f = transactionFields(*t);
  auto& s = db.statement(
      "INSERT OR REPLACE INTO history_row(list, created, id, flags, product, qty, amount, discount, tax, returned, "
      "day, search, note_len) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  if (!s.valid()) return false;
  s.bind(1, key).bind(2, std::string_view(f.createdAt)).bind(3, std::string_view(f.identity));
  s.bind(4, static_cast<std::int64_t>(f.flags)).bind(5, std::string_view(f.productId)).bind(6, f.qty);
  s.bind(7, f.amount).bind(8, f.discount).bind(9, f.tax).bind(10, f.returnedQty);
  s.bind(11, static_cast<std::int64_t>(f.day)).bind(12, std::string_view(f.search));
  s.bind(13, static_cast<std::int64_t>(f.noteLength));
  return s.run() == SQLITE_DONE;
}

}  // namespace

bool keepHistoryFigures(store::Store& store) {
  store::FigureKeeper k;
  k.name = std::string(kHistoryFigures);
  k.version = 1;
  k.schema = kSchema;
  k.stores = {"transactions"};
  k.change = [](store::FigureDb& db, std::string_view key, std::string_view before, std::string_view after) {
    if (!isTransactions(key)) return true;
    return (before.empty() || dropRow(db, key, before)) && (after.empty() || addRow(db, key, after));
  };
  k.clear = [](store::FigureDb& db, std::string_view key) {
    auto& s = db.statement("DELETE FROM history_row WHERE list=?1");
    if (!s.valid()) return false;
    s.bind(1, key);
    return s.run() == SQLITE_DONE;
  };
  if (!store.keepFigures(std::move(k))) return false;
  store.derived().get<RowsKept>(kKeptMark, [] { return std::make_unique<RowsKept>(); });
  return true;
}

bool historyRowsKept(store::Store& store) { return store.derived().find<RowsKept>(kKeptMark) != nullptr; }

}  // namespace veldo::history
