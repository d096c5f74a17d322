/*
 * Reads the store's database through a connection of its own, set to refuse writes. Queries made
 * inside read() share one snapshot; outside it each statement sees whatever is committed when it
 * runs. readList looks for the key among the lists kept as rows and takes their texts through
 * forEachRecordText, and otherwise parses the text kept in kv.
 */
#include "core/store/read_connection.hpp"

#include <sqlite3.h>

#include <filesystem>

namespace veldo::store {

std::unique_ptr<ReadConnection> ReadConnection::open(const std::string& path, std::string* error) {
  std::error_code ec;
  // SQLite would make a missing file; a reader must find the store's own.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = "no database at " + path;
    return nullptr;
  }
  std::unique_ptr<ReadConnection> c(new ReadConnection());
  // SqliteDb::open opens for writing, so query_only has to be set before the connection is handed
  // out. The timeout lets a statement wait up to 3000 ms for a lock.
  if (!c->db_.open(path) || c->db_.exec("PRAGMA query_only=ON") != SQLITE_OK ||
      c->db_.exec("PRAGMA busy_timeout=3000") != SQLITE_OK) {
    if (error) *error = c->db_.error();
    return nullptr;
  }
  return c;
}

bool ReadConnection::read(const std::function<void()>& fn) {
  if (db_.exec("BEGIN") != SQLITE_OK) return false;
  // The snapshot is taken by the transaction's first read, not by BEGIN: read now, so
  // that a commit made before fn's first query is not seen either.
  SqliteStatement first = db_.prepare("SELECT count(*) FROM sqlite_schema");
  if (!first.step()) {
    db_.exec("ROLLBACK");
    return false;
  }
  // The open transaction, not this statement, holds the snapshot, so it survives the reset.
  first.reset();
  try {
    fn();
  } catch (...) {
    // Without the rollback the connection would stay in its transaction and the next BEGIN would
    // fail.
    db_.exec("ROLLBACK");
    throw;
  }
  db_.exec("COMMIT");
  return true;
}

SqliteStatement ReadConnection::query(std::string_view sql) {
  SqliteStatement statement = db_.prepare(sql);
  // SQL that failed to compile leaves a null statement, which is not readOnly() either, so one
  // check covers both cases.
  if (!statement.readOnly()) return {};
  return statement;
}

void ReadConnection::forEachRecordText(std::string_view key, const std::function<bool(std::string_view text)>& fn) {
  SqliteStatement rows =
      query("SELECT r.text FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1 ORDER BY r.pos");
  rows.bind(1, key);
  // The text passed to fn lies in SQLite's row buffer and is valid only during that call.
  while (rows.step())
    if (!fn(rows.columnText(0))) break;
  rows.reset();
}

JsonArray ReadConnection::readList(std::string_view key) {
  SqliteStatement list = query("SELECT 1 FROM lists WHERE key = ?1");
  list.bind(1, key);
  // A row in `lists` decides the matter even when the list has no records: the result is then []
  // and kv is not asked.
  bool asRows = list.step();
  list.reset();
  JsonArray out;
  if (asRows) {
    forEachRecordText(key, [&](std::string_view text) {
      if (auto v = parseJsonText(text)) out.push_back(std::move(*v));
      return true;
    });
    return out;
  }
  SqliteStatement kv = query("SELECT text FROM kv WHERE key = ?1");
  kv.bind(1, key);
  if (kv.step())
    if (auto v = parseJsonText(kv.columnText(0)); v && v->is_array()) out = std::move(v->get_array());
  kv.reset();
  return out;
}

}  // namespace veldo::store
