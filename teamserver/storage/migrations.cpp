/*
 * Holds the SQL that builds the tables, one string per schema version, and the check against
 * databases that are too new. Databases already past a step do not run it again, so a schema
 * change belongs in a new string at the end of both lists, with kSchemaVersion raised to match.
 */
#include "teamserver/storage/migrations.hpp"

#include "teamserver/storage.hpp"

namespace veldo::teamserver::storage {

const std::vector<std::string>& sqliteMigrations() {
  static const std::vector<std::string> steps = {
      // 1: the server's settings and the counted usage pings.
      "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
      "CREATE TABLE stats_pings (version TEXT NOT NULL, lang TEXT NOT NULL, count INTEGER NOT NULL,"
      " PRIMARY KEY (version, lang));",
  };
  return steps;
}

const std::vector<std::string>& postgresMigrations() {
  static const std::vector<std::string> steps = {
      "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
      "CREATE TABLE stats_pings (version TEXT NOT NULL, lang TEXT NOT NULL, count BIGINT NOT NULL,"
      " PRIMARY KEY (version, lang));",
  };
  return steps;
}

// With kSchemaVersion at 1, versions 0 and 1 pass and 2 throws.
void checkVersion(int found) {
  if (found > kSchemaVersion)
    throw StorageError("the database has schema " + std::to_string(found) + ", newer than this server's " +
                       std::to_string(kSchemaVersion) + "; run a newer veldo-teamserver");
}

}  // namespace veldo::teamserver::storage
