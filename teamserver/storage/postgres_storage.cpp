// The PostgreSQL backend (libpq): one connection behind a mutex, re-established when
// the server dropped it. Several server processes may share the database: migrations
// run under a transaction-scoped advisory lock so only one of them applies a step.
#include <libpq-fe.h>

#include <mutex>

#include "teamserver/storage.hpp"
#include "teamserver/storage/migrations.hpp"

namespace veldo::teamserver::storage {

namespace {

// Any number that no other user of the database takes for its own advisory lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7338125661)";

class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }

 private:
  PGresult* r_;
};

class PostgresStorage final : public Storage {
 public:
  explicit PostgresStorage(const std::string& url) {
    conn_ = PQconnectdb(url.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      // libpq's reason names the host and the user, never the password.
      std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      throw StorageError("cannot connect to PostgreSQL: " + why);
    }
    try {
      std::lock_guard lock(mutex_);
      exec("SET client_min_messages = warning", {});
      migrate();
    } catch (...) {
      PQfinish(conn_);  // the destructor does not run for a constructor that throws
      throw;
    }
  }
  ~PostgresStorage() override { PQfinish(conn_); }

  std::string backend() const override { return "postgresql"; }

  int schemaVersion() override {
    std::lock_guard lock(mutex_);
    return readVersion();
  }

  std::optional<std::string> setting(std::string_view key) override {
    std::lock_guard lock(mutex_);
    Result r = exec("SELECT value FROM settings WHERE key = $1", {key});
    if (r.rows() == 0) return std::nullopt;
    return r.text(0, 0);
  }

  void putSetting(std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    exec("INSERT INTO settings(key, value) VALUES($1, $2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
         {key, value});
  }

  void removeSetting(std::string_view key) override {
    std::lock_guard lock(mutex_);
    exec("DELETE FROM settings WHERE key = $1", {key});
  }

  void countPing(std::string_view version, std::string_view lang) override {
    std::lock_guard lock(mutex_);
    exec("INSERT INTO stats_pings(version, lang, count) VALUES($1, $2, 1) "
         "ON CONFLICT(version, lang) DO UPDATE SET count = stats_pings.count + 1",
         {version, lang});
  }

  std::vector<PingCount> pingCounts() override {
    std::lock_guard lock(mutex_);
    // COLLATE "C": the same order as SQLite's byte order.
    Result r = exec("SELECT version, lang, count FROM stats_pings ORDER BY version COLLATE \"C\", lang COLLATE \"C\"", {});
    std::vector<PingCount> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back({r.text(i, 0), r.text(i, 1), std::stoll(r.text(i, 2))});
    return out;
  }

 private:
  // Runs one statement with text parameters; throws on failure. A connection the
  // server dropped is re-established once, before the statement is sent again.
  Result exec(const char* sql, std::initializer_list<std::string_view> params) {
    std::vector<std::string> values(params.begin(), params.end());
    std::vector<const char*> ptrs;
    std::vector<int> lengths;
    for (const auto& v : values) {
      ptrs.push_back(v.c_str());
      lengths.push_back(static_cast<int>(v.size()));
    }
    for (int attempt = 0;; ++attempt) {
      PGresult* r = PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, ptrs.data(), lengths.data(),
                                 nullptr, 0);
      ExecStatusType st = PQresultStatus(r);
      if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return Result(r);
      // The primary message and the SQL state only: the detail lines of an error can
      // quote stored values, and these messages reach the log.
      const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
      const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
      std::string why = primary ? primary : PQerrorMessage(conn_);
      if (state) why += std::string(" (") + state + ")";
      PQclear(r);
      if (attempt == 0 && PQstatus(conn_) == CONNECTION_BAD && !inTransaction_) {
        PQreset(conn_);
        if (PQstatus(conn_) == CONNECTION_OK) continue;
      }
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      throw StorageError("postgresql: " + why);
    }
  }

  void script(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const char* primary = ok || !r ? nullptr : PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    std::string why = ok ? "" : primary ? primary : PQerrorMessage(conn_);
    PQclear(r);
    if (!ok) throw StorageError("postgresql: " + why);
  }

  int readVersion() {
    Result r = exec("SELECT version FROM teamserver_schema", {});
    return r.rows() == 0 ? 0 : std::stoi(r.text(0, 0));
  }

  void migrate() {
    const auto& steps = postgresMigrations();
    inTransaction_ = true;
    try {
      script("BEGIN");
      exec(kMigrationLock, {});
      script("CREATE TABLE IF NOT EXISTS teamserver_schema (version INTEGER NOT NULL)");
      int version = readVersion();
      if (version == 0 && exec("SELECT 1 FROM teamserver_schema", {}).rows() == 0)
        script("INSERT INTO teamserver_schema(version) VALUES (0)");
      checkVersion(version);
      for (; version < static_cast<int>(steps.size()); ++version) {
        script(steps[static_cast<std::size_t>(version)]);
        exec("UPDATE teamserver_schema SET version = $1", {std::to_string(version + 1)});
      }
      script("COMMIT");
    } catch (...) {
      PQclear(PQexec(conn_, "ROLLBACK"));
      inTransaction_ = false;
      throw;
    }
    inTransaction_ = false;
  }

  PGconn* conn_ = nullptr;
  std::mutex mutex_;
  bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<Storage> openPostgres(const std::string& url) { return std::make_unique<PostgresStorage>(url); }

}  // namespace veldo::teamserver::storage
