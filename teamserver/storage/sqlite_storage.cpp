// The SQLite backend: one connection behind a mutex, WAL so that an operator command
// can write while the server reads, and a busy wait instead of a failure when two
// processes write at once.
#include <sqlite3.h>

#include <filesystem>
#include <mutex>

#include "teamserver/storage.hpp"
#include "teamserver/storage/migrations.hpp"

namespace veldo::teamserver::storage {

namespace {

// One prepared statement, finalized when it leaves its scope. It must go before the connection
// does, since sqlite3_close refuses to close while a statement is still open; the storage's
// methods therefore keep it as a local, under the mutex.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
      throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Parameters count from 1, while the columns in text() and integer() count from 0.
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view need not outlive this call.
  Statement& bind(int i, std::string_view text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row is there.
  bool step() {
    // A statement that returns no rows does all its work in this first call and gives false, so
    // the writers below call step() once and ignore the result.
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
  }
  std::string text(int col) const {
    // The text is fetched before its length, because fetching can convert the value and change the
    // byte count. NULL becomes an empty string.
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path) {
    // NOMUTEX turns off SQLite's own locking of the connection, so mutex_ must be held wherever
    // db_ is used once the object is shared between threads.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle, which carries the message and has to be
      // closed; it is null only when memory ran out.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StorageError("cannot open " + path + ": " + why);
    }
    try {
      // Set first, so that the statements after it, migrate's included, can wait up to five
      // seconds for another process's lock.
      sqlite3_busy_timeout(db_, 5000);
      exec("PRAGMA journal_mode=WAL");
      // In WAL mode, NORMAL can lose the latest commits on a power failure but does not corrupt
      // the file. This and foreign_keys hold per connection, so they are set at each open.
      exec("PRAGMA synchronous=NORMAL");
      exec("PRAGMA foreign_keys=ON");
      migrate();
    } catch (...) {
      sqlite3_close(db_);  // the destructor does not run for a constructor that throws
      throw;
    }
  }
  ~SqliteStorage() override { sqlite3_close(db_); }

  std::string backend() const override { return "sqlite"; }

  int schemaVersion() override {
    std::lock_guard lock(mutex_);
    return readVersion();
  }

  // A missing key gives nullopt, which differs from a key stored with an empty value.
  std::optional<std::string> setting(std::string_view key) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT value FROM settings WHERE key = ?1");
    s.bind(1, key);
    if (!s.step()) return std::nullopt;
    return s.text(0);
  }

  void putSetting(std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.bind(1, key).bind(2, value).step();
  }

  void removeSetting(std::string_view key) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "DELETE FROM settings WHERE key = ?1");
    s.bind(1, key).step();
  }

  // The first ping of a pair inserts a row with count 1 and later ones add to it, so three equal
  // pings leave one row with count 3. Adding inside the statement loses no count when another
  // process writes too.
  void countPing(std::string_view version, std::string_view lang) override {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT INTO stats_pings(version, lang, count) VALUES(?1, ?2, 1) "
                "ON CONFLICT(version, lang) DO UPDATE SET count = count + 1");
    s.bind(1, version).bind(2, lang).step();
  }

  std::vector<PingCount> pingCounts() override {
    std::lock_guard lock(mutex_);
    // Versions sort as text, byte by byte: "1.10" comes before "1.9".
    Statement s(db_, "SELECT version, lang, count FROM stats_pings ORDER BY version, lang");
    std::vector<PingCount> out;
    while (s.step()) out.push_back({s.text(0), s.text(1), s.integer(2)});
    return out;
  }

 private:
  // Unlike Statement, this runs a text of several statements, which a migration step needs for its
  // two tables. SQLite allocates the error message, so it is copied and then freed before the
  // throw.
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string why = err ? err : "unknown";
      sqlite3_free(err);
      throw StorageError("sqlite: " + why);
    }
  }

  int readVersion() {
    // A new database file reports 0, which makes migrate start at the first step.
    Statement s(db_, "PRAGMA user_version");
    s.step();
    return static_cast<int>(s.integer(0));
  }

  // The schema version is SQLite's user_version; each step runs in its own
  // transaction taken for writing first, so two processes that open a new file at
  // once do not both apply it.
  void migrate() {
    std::lock_guard lock(mutex_);
    const auto& steps = sqliteMigrations();
    for (;;) {
      exec("BEGIN IMMEDIATE");
      try {
        // Read again inside every transaction: a process that waited for the lock sees what the
        // other one committed and skips that step. On a new file the first pass reads 0, runs step
        // 0 and stores 1; the second reads 1, finds no step left and returns.
        int version = readVersion();
        checkVersion(version);
        if (version >= static_cast<int>(steps.size())) {
          exec("COMMIT");
          return;
        }
        exec(steps[static_cast<std::size_t>(version)]);
        exec("PRAGMA user_version = " + std::to_string(version + 1));
        exec("COMMIT");
      } catch (...) {
        // Called directly, since exec would throw on a failing rollback and hide the first error.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Storage> openSqlite(const std::string& dataDir) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) throw StorageError("cannot create the data folder " + dataDir + ": " + ec.message());
  // The folder holds the server's accounts later: only its owner reads it.
  std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  return std::make_unique<SqliteStorage>((std::filesystem::path(dataDir) / "teamserver.db").string());
}

}  // namespace veldo::teamserver::storage
