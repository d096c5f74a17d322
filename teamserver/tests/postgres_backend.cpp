// Each test gets a database of its own on the throwaway cluster that VELDO_TEST_PG
// names (a postgresql:// URL to its maintenance database), dropped after the test.
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "teamserver/tests/backends.hpp"

namespace veldo::teamserver::testing {

namespace {

void run(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string why = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("test cluster: " + why);
  }
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);  // "does not exist, skipping"
  PGresult* r = PQexec(c, sql.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  std::string why = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  if (!ok) throw std::runtime_error("test cluster: " + why);
}

class PostgresBackend final : public Backend {
 public:
  explicit PostgresBackend(std::string admin) : admin_(std::move(admin)) {
    static std::atomic<int> n{0};
    name_ = "veldo_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
    run(admin_, "DROP DATABASE IF EXISTS " + name_);
    run(admin_, "CREATE DATABASE " + name_);
    auto slash = admin_.rfind('/');
    url_ = admin_.substr(0, slash + 1) + name_;
  }
  ~PostgresBackend() override {
    try {
      run(admin_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  std::unique_ptr<storage::Storage> open() override { return storage::openPostgres(url_); }
  void setSchemaVersion(int version) override {
    run(url_, "UPDATE teamserver_schema SET version = " + std::to_string(version));
  }

 private:
  std::string admin_, name_, url_;
};

}  // namespace

std::unique_ptr<Backend> makePostgresBackend() {
  const char* url = std::getenv("VELDO_TEST_PG");
  if (!url || !*url) return nullptr;
  return std::make_unique<PostgresBackend>(url);
}

}  // namespace veldo::teamserver::testing
