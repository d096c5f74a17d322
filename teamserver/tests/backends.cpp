/*
 * Gives the tests a storage backend by name. The SQLite one owns a temporary folder for its whole
 * life, so repeated open() calls reach the same database, and setSchemaVersion changes the stored
 * version behind the storage's back for the next open to find.
 */
#include "teamserver/tests/backends.hpp"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace veldo::teamserver::testing {

namespace {

std::filesystem::path freshFolder() {
  // The process id separates test runs and the counter separates backends within one. A folder
  // left by an earlier process with the same id is removed; openSqlite creates the new one.
  static std::atomic<int> n{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("veldo-teamserver-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
  std::filesystem::remove_all(dir);
  return dir;
}

class SqliteBackend final : public Backend {
 public:
  SqliteBackend() : dir_(freshFolder()) {}
  ~SqliteBackend() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::unique_ptr<storage::Storage> open() override { return storage::openSqlite(dir_.string()); }
  // Needs an earlier open(), because sqlite3_open creates a missing file but not its folder.
  void setSchemaVersion(int version) override {
    sqlite3* db = nullptr;
    sqlite3_open((dir_ / "teamserver.db").c_str(), &db);
    sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace

std::unique_ptr<Backend> makePostgresBackend();  // postgres_backend.cpp

std::unique_ptr<Backend> makeBackend(const std::string& name) {
  if (name == "sqlite") return std::make_unique<SqliteBackend>();
  if (name == "postgresql") return makePostgresBackend();
  return nullptr;
}

std::string skipReason(const std::string& name) {
  if (name == "postgresql")
    return "PostgreSQL not available: run the tests through teamserver/tests/pg_cluster.sh run …, "
           "which sets VELDO_TEST_PG";
  return "unknown backend " + name;
}

}  // namespace veldo::teamserver::testing
