/*
 * Keeps a side table with the text of each cheque that waits, so that readers can fetch those
 * without parsing a whole list. keepChequeFigures hands the store a schema and two callbacks:
 * change follows one record from its old text to its new one, and clear empties one list.
 * forEachKeptPendingCheque reads the table back once kept has confirmed the current version;
 * otherwise the caller has to go through the records.
 */
#include "accounting/cheque_figures.hpp"

#include <sqlite3.h>

#include "core/store/figures.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

namespace {

constexpr const char* kName = "accounting.cheques";
constexpr int kVersion = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS cheques_pending(list TEXT NOT NULL, id TEXT NOT NULL, text TEXT NOT NULL,
  PRIMARY KEY(list, id)) WITHOUT ROWID;
)sql";

// Whether a stored cheque waits: pending and without an account (the near-due rule's
// first step). Its id in `id`.
bool waiting(std::string_view text, std::string& id) {
  if (text.empty()) return false;
  auto v = parseJsonText(text);
  if (!v || !v->is_object()) return false;
  const auto& r = v->get_object();
  // Set before the status is tested, so change also learns the id of a record that does not wait.
  id = std::string(jsonString(r, "id"));
  return jsonString(r, "status") == "pending" && jsonString(r, "accountId").empty();
}

bool change(store::FigureDb& db, std::string_view key, std::string_view before, std::string_view after) {
  std::string oldId, newId;
  waiting(before, oldId);
  bool now = waiting(after, newId);
  // The old row goes whatever its status was; deleting none is also SQLITE_DONE. A cheque going
  // from pending to done is deleted here and not put back, while an edited pending one is inserted
  // again with its new text.
  if (!oldId.empty()) {
    auto& del = db.statement("DELETE FROM cheques_pending WHERE list=?1 AND id=?2");
    del.bind(1, key).bind(2, std::string_view(oldId));
    if (del.run() != SQLITE_DONE) return false;
  }
  if (!now || newId.empty()) return true;
  auto& put = db.statement("INSERT OR REPLACE INTO cheques_pending(list, id, text) VALUES (?1, ?2, ?3)");
  put.bind(1, key).bind(2, std::string_view(newId)).bind(3, after);
  return put.run() == SQLITE_DONE;
}

bool clear(store::FigureDb& db, std::string_view key) {
  return db.statement("DELETE FROM cheques_pending WHERE list=?1").bind(1, key).run() == SQLITE_DONE;
}

bool kept(store::Store& db) {
  store::SqliteStatement q = db.query("SELECT version FROM figure_keepers WHERE name=?1");
  if (!q.valid()) return false;
  q.bind(1, std::string_view(kName));
  return q.step() && q.columnInt(0) == kVersion;
}

}  // namespace

bool keepChequeFigures(store::Store& store) {
  store::FigureKeeper keeper;
  keeper.name = kName;
  keeper.version = kVersion;
  keeper.schema = kSchema;
  keeper.stores = {"cheques"};
  keeper.change = change;
  keeper.clear = clear;
  return store.keepFigures(std::move(keeper));
}

bool forEachKeptPendingCheque(store::Store& store, std::string_view listKey,
                              const std::function<void(const JsonObject&)>& fn) {
  // Both refusals come before the first call of fn, so on false the caller can start over without
  // meeting a cheque twice.
  if (!kept(store)) return false;
  store::SqliteStatement q = store.query("SELECT text FROM cheques_pending WHERE list=?1");
  if (!q.valid()) return false;
  q.bind(1, listKey);
  while (q.step())
    if (auto v = parseJsonText(q.columnText(0)); v && v->is_object()) fn(v->get_object());
  return true;
}

}  // namespace veldo::accounting
