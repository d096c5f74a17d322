#pragma once
// The operator's commands: each changes one setting through the storage and says
// what it did on stdout (errors on stderr). Returns the exit code.
#include <string>

#include "teamserver/cli.hpp"
#include "teamserver/storage.hpp"

namespace veldo::teamserver {

int runOperatorCommand(const CommandLine& line, storage::Storage& storage, std::string& out, std::string& err);
// The storage the options name: PostgreSQL for --database, else SQLite in the data folder.
std::unique_ptr<storage::Storage> openStorage(const ServeOptions& options);

}  // namespace veldo::teamserver
