/*
 * Keeps two SQLite tables in step with the transaction records and reads the stored texts back in
 * list order. The store hands the keeper a record's text before and after a change, and the keeper
 * turns that into deletes and inserts under the key (list, created, id). The reader walks
 * history_text once beside a sorted list of keys. It gives nothing until keepHistoryFigures has
 * succeeded on that store, because only then is the mark set that historyRowsKept looks for.
 */
#include "history/history_figures.hpp"

#include <sqlite3.h>

#include "core/i18n/utf8.hpp"
#include "core/store/derived.hpp"
#include "core/store/figures.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "history/history_rows.hpp"

namespace veldo::history {

namespace {

// WITHOUT ROWID stores a table in the order of its primary key, so reading one list by (created,
// id) needs no further index or sort.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS history_row(list TEXT NOT NULL, created TEXT NOT NULL, id TEXT NOT NULL,
  flags INTEGER NOT NULL, product TEXT NOT NULL, qty REAL NOT NULL, amount REAL NOT NULL, discount REAL NOT NULL,
  tax REAL NOT NULL, returned REAL NOT NULL, day INTEGER NOT NULL, search TEXT NOT NULL, note_len INTEGER NOT NULL,
  PRIMARY KEY(list, created, id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS history_text(list TEXT NOT NULL, created TEXT NOT NULL, id TEXT NOT NULL,
  date TEXT NOT NULL, person TEXT NOT NULL, note TEXT NOT NULL, PRIMARY KEY(list, created, id)) WITHOUT ROWID;
)sql";

// Marks a store whose keeper started: only then are its rows up to date with the records.
class RowsKept : public store::DerivedValue {};
constexpr std::string_view kKeptMark = "history.rows kept";

bool isTransactions(std::string_view key) {
  auto parts = store::parseStoreKey(key);
  return parts && parts->store == "transactions";
}

// The key is taken from the old text, because an edit may change createdAt and the new text would
// then miss the row. Text that does not parse or has no id got no row from addRow, so skipping it
// counts as success.
bool dropRow(store::FigureDb& db, std::string_view key, std::string_view text) {
  auto t = records::parseTransaction(text);
  if (!t || t->id.empty()) return true;
  for (const char* sql : {"DELETE FROM history_row WHERE list=?1 AND created=?2 AND id=?3",
                          "DELETE FROM history_text WHERE list=?1 AND created=?2 AND id=?3"}) {
    auto& s = db.statement(sql);
    if (!s.valid()) return false;
    s.bind(1, key).bind(2, std::string_view(t->createdAt)).bind(3, std::string_view(t->id));
    if (s.run() != SQLITE_DONE) return false;
  }
  return true;
}

// The row is keyed by the fields' createdAt and identity, while dropRow deletes by the record's
// createdAt and id; these must agree, or a changed record leaves its old row behind.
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
  if (s.run() != SQLITE_DONE) return false;
  auto& x = db.statement(
      "INSERT OR REPLACE INTO history_text(list, created, id, date, person, note) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  if (!x.valid()) return false;
  x.bind(1, key).bind(2, std::string_view(f.createdAt)).bind(3, std::string_view(f.identity));
  // The person is trimmed; date and note go in as the record has them.
  x.bind(4, std::string_view(t->jalaliDate)).bind(5, i18n::trimSpace(t->money.person));
  x.bind(6, std::string_view(t->description));
  return x.run() == SQLITE_DONE;
}

}  // namespace

bool keepHistoryFigures(store::Store& store) {
  store::FigureKeeper k;
  k.name = std::string(kHistoryFigures);
  // Raise this when the tables or what addRow writes change, so that the rows are made again from
  // the records.
  k.version = 2;
  k.schema = kSchema;
  k.stores = {"transactions"};
  // An empty before is a new record, an empty after a deleted one. An edit drops first and adds
  // second: the other way round, an edit that keeps its key would delete the row it just wrote. A
  // failed drop stops the add.
  k.change = [](store::FigureDb& db, std::string_view key, std::string_view before, std::string_view after) {
    if (!isTransactions(key)) return true;
    return (before.empty() || dropRow(db, key, before)) && (after.empty() || addRow(db, key, after));
  };
  k.clear = [](store::FigureDb& db, std::string_view key) {
    for (const char* sql : {"DELETE FROM history_row WHERE list=?1", "DELETE FROM history_text WHERE list=?1"}) {
      auto& s = db.statement(sql);
      if (!s.valid()) return false;
      s.bind(1, key);
      if (s.run() != SQLITE_DONE) return false;
    }
    return true;
  };
  // The mark below is set only after the keeper has started, so a failed start leaves readers with
  // no rows rather than stale ones.
  if (!store.keepFigures(std::move(k))) return false;
  store.derived().get<RowsKept>(kKeptMark, [] { return std::make_unique<RowsKept>(); });
  return true;
}

std::vector<std::optional<RowTexts>> readRowTexts(
    store::Store& store, std::string_view listKey,
    const std::vector<std::pair<std::string_view, std::string_view>>& keys, bool descending) {
  std::vector<std::optional<RowTexts>> out(keys.size());
  if (keys.empty() || !historyRowsKept(store)) return out;
  // Starts at the first key and runs in the direction of the keys, so rows ahead of it are not
  // read.
  store::SqliteStatement q = store.query(
      descending ? "SELECT created, id, date, person, note FROM history_text WHERE list = ?1 AND (created, id) <= "
                   "(?2, ?3) ORDER BY created DESC, id DESC"
                 : "SELECT created, id, date, person, note FROM history_text WHERE list = ?1 AND (created, id) >= "
                   "(?2, ?3) ORDER BY created, id");
  if (!q.valid()) return out;
  q.bind(1, listKey).bind(2, keys[0].first).bind(3, keys[0].second);
  bool more = q.step();
  // Whether the table's row comes before the key in the pass's direction.
  auto before = [&](const std::pair<std::string_view, std::string_view>& key) {
    // SQLite's column texts last only until the next step, so they are compared here and copied
    // before moving on. Both sides order text by its bytes, as the table does by default.
    std::pair<std::string_view, std::string_view> row{q.columnText(0), q.columnText(1)};
    return descending ? key < row : row < key;
  };
  for (std::size_t k = 0; k < keys.size() && more; ++k) {
    while (more && before(keys[k])) more = q.step();
    // With keys 1 and 3 over rows 1, 2 and 3, key 1 takes row 1, then row 2 is skipped and key 3
    // takes row 3. A key the table lacks leaves its slot empty and the current row waits for the
    // next key. The step after a match means a key given twice is filled only the first time.
    if (more && q.columnText(0) == keys[k].first && q.columnText(1) == keys[k].second) {
      out[k] = RowTexts{std::string(q.columnText(2)), std::string(q.columnText(3)), std::string(q.columnText(4))};
      more = q.step();
    }
  }
  return out;
}

bool historyRowsKept(store::Store& store) { return store.derived().find<RowsKept>(kKeptMark) != nullptr; }

}  // namespace veldo::history
