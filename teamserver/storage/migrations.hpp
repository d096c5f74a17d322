#pragma once
// The schema's steps per backend: step i brings version i to i + 1. Both lists stay
// the same length (kSchemaVersion) and describe the same tables.
#include <string>
#include <vector>

namespace veldo::teamserver::storage {

const std::vector<std::string>& sqliteMigrations();
const std::vector<std::string>& postgresMigrations();
// Throws StorageError when the database was made by a newer server.
void checkVersion(int found);

}  // namespace veldo::teamserver::storage
