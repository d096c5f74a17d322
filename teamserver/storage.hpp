#pragma once
// What the request handlers store, as one small typed interface with two backends:
// SQLite (one file in the data folder, one business) and PostgreSQL (several server
// processes sharing one database). Each backend brings its schema up to
// kSchemaVersion with its own numbered migrations when it opens. Every call is safe
// from any thread; values go in as bound parameters, never as SQL text.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veldo::teamserver::storage {

// The schema this build reads and writes.
constexpr int kSchemaVersion = 1;

// A storage failure: the backend's reason (never a stored value).
struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PingCount {
  std::string version;
  std::string lang;
  std::int64_t count = 0;
};

class Storage {
 public:
  virtual ~Storage() = default;
  virtual std::string backend() const = 0;  // "sqlite" or "postgresql"
  virtual int schemaVersion() = 0;

  // The server's own settings (maintenance, notice, release…): a JSON text per key.
  virtual std::optional<std::string> setting(std::string_view key) = 0;
  virtual void putSetting(std::string_view key, std::string_view value) = 0;
  virtual void removeSetting(std::string_view key) = 0;

  // The usage pings, counted per version and language; nothing else of a ping is kept.
  virtual void countPing(std::string_view version, std::string_view lang) = 0;
  virtual std::vector<PingCount> pingCounts() = 0;
};

// SQLite in `dataDir`/teamserver.db (the folder is created when missing).
std::unique_ptr<Storage> openSqlite(const std::string& dataDir);
// PostgreSQL at a postgresql:// URL.
std::unique_ptr<Storage> openPostgres(const std::string& url);

}  // namespace veldo::teamserver::storage
