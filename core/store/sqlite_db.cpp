/*
 * Wraps an SQLite connection and its prepared statements so that destructors release them.
 * Failures are not thrown: a statement that did not compile is null, ignores binds and never
 * yields a row. step() is true only while a row is ready, so a false may mean the end or an error,
 * and code_ tells which. Columns are to be read only after a true step.
 */
#include "core/store/sqlite_db.hpp"

#include <sqlite3.h>

#include <utility>

namespace veldo::store {

SqliteStatement::~SqliteStatement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), code_(other.code_) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  // Moving onto itself would otherwise finalize the very statement it is to keep.
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    code_ = other.code_;
  }
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // A null pointer would bind NULL; an empty text must stay an empty text.
  static const char kEmpty[] = "";
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go away after
  // the bind.
  if (stmt_)
    sqlite3_bind_text64(stmt_, index, text.empty() ? kEmpty : text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
  if (stmt_) sqlite3_bind_double(stmt_, index, value);
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  if (stmt_) sqlite3_bind_null(stmt_, index);
  return *this;
}

bool SqliteStatement::step() {
  if (!stmt_) {
    // Keeps a failed prepare from looking like a normal end of rows.
    code_ = SQLITE_MISUSE;
    return false;
  }
  code_ = sqlite3_step(stmt_);
  return code_ == SQLITE_ROW;
}

int SqliteStatement::run() {
  // Rows are passed over; the result is SQLITE_DONE on success, otherwise the error code.
  while (step()) {
  }
  int result = code_;
  reset();
  return result;
}

void SqliteStatement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  // SQLite keeps bindings across a reset. Clearing them means a parameter not bound again is NULL
  // instead of the last value. code_ is left as it was; clear() zeroes it too.
  sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::clear() {
  reset();
  code_ = 0;
}

std::int64_t SqliteStatement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view SqliteStatement::columnText(int column) const {
  // The text is fetched before its byte count, because fetching may convert the value and change
  // its length. The view lasts until the next step or reset. NULL and empty text both come back
  // empty; columnIsNull tells them apart.
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!p) return {};
  return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

bool SqliteStatement::readOnly() const { return stmt_ && sqlite3_stmt_readonly(stmt_) != 0; }

double SqliteStatement::columnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

bool SqliteStatement::columnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

SqliteDb::~SqliteDb() {
  // close_v2 accepts statements still alive: the connection then lingers until the last is
  // finalized.
  if (db_) sqlite3_close_v2(db_);
}

bool SqliteDb::open(const std::string& path) {
  // One connection used from the core thread only, so SQLite's own locking is not needed.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still gives a handle that carries the message and needs closing, so
    // the message is taken first. Without a handle only the code can be described.
    openError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  // Keeps result codes to the primary ones, so that SQLITE_BUSY_SNAPSHOT, 517, arrives as plain
  // SQLITE_BUSY, 5.
  sqlite3_extended_result_codes(db_, 0);
  return true;
}

int SqliteDb::exec(const char* sql) { return db_ ? sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE; }

SqliteStatement SqliteDb::prepare(const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  // On an SQL error stmt stays null, and the failure shows only when the result is used.
  if (db_) sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  return SqliteStatement(stmt);
}

SqliteStatement SqliteDb::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed because a view need not end in a zero byte.
  if (db_) sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  return SqliteStatement(stmt);
}

std::int64_t SqliteDb::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// Autocommit is off from BEGIN to COMMIT or ROLLBACK. SQLite also turns it back on when an error
// makes it roll back by itself.
bool SqliteDb::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

std::string SqliteDb::error() const {
  // After a failed open there is no handle left to ask, so the kept message comes first.
  if (!openError_.empty()) return openError_;
  return db_ ? sqlite3_errmsg(db_) : "not open";
}

}  // namespace veldo::store
