#pragma once
// A thin wrapper over one SQLite connection and its prepared statements. Values are
// always bound as parameters, never spliced into SQL text.
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace veldo::store {

class SqliteStatement {
 public:
  SqliteStatement() = default;
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;

  // Parameters are numbered from 1, as SQLite does. Texts are copied by SQLite.
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bind(int index, double value);
  SqliteStatement& bindNull(int index);

  // One step: true when a row is ready; false when done or failed (see code()).
  bool step();
  // Runs to completion and resets; the SQLite result code (SQLITE_DONE on success).
  int run();
  void reset();
  // reset(), and forgets the last result code: a statement handed out afresh.
  void clear();
  // The result code of the last step (SQLITE_ROW, SQLITE_DONE or an error).
  int code() const { return code_; }
  bool valid() const { return stmt_ != nullptr; }
  // Whether running it can change nothing in the database.
  bool readOnly() const;

  std::int64_t columnInt(int column) const;
  std::string_view columnText(int column) const;
  double columnDouble(int column) const;
  bool columnIsNull(int column) const;

 private:
  friend class SqliteDb;
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  sqlite3_stmt* stmt_ = nullptr;
  int code_ = 0;
};

class SqliteDb {
 public:
  SqliteDb() = default;
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens (creating when missing) read-write. False with error() set on failure.
  bool open(const std::string& path);
  // Runs SQL that takes no parameters; the SQLite result code.
  int exec(const char* sql);
  // A prepared statement; an empty one (and error() set) when the SQL is refused.
  SqliteStatement prepare(const char* sql);
  SqliteStatement prepare(std::string_view sql);
  std::int64_t lastInsertId() const;
  bool inTransaction() const;
  std::string error() const;

 private:
  sqlite3* db_ = nullptr;
  std::string openError_;
};

}  // namespace veldo::store
