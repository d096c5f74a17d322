#pragma once
// Generated workspaces for benchmarks: each size is generated once per run into its own
// data folder under one temporary folder, and everything is removed at the end.
#include <cstdint>
#include <string>

#include "bench/generator/workspace_generator.hpp"

namespace veldo::bench {

// A workspace whose transactions store holds `transactions` records, with products,
// persons and accounts in proportion (capped at the large workspace's sizes).
WorkspaceSize sizeForTransactions(std::size_t transactions);

// The database file of a generated workspace of this size, generating it on first use.
// Generation runs in a child process, so its memory never counts toward the peak
// resident memory that benchmarks report. Empty, with the reason on stderr, on failure.
const std::string& generatedDatabase(const WorkspaceSize& size, std::uint64_t seed = 1);

// The data folder of a generated workspace kept between runs under `cacheDir` (one folder
// per size and seed), generated there on first use, in a child process like the above. A
// folder is only taken once its generation finished: it is written under another name and
// renamed when done. Empty, with the reason on stderr, on failure.
std::string cachedWorkspace(const std::string& cacheDir, const WorkspaceSize& size, std::uint64_t seed = 1);

// Removes the temporary folder with every generated database.
void removeGeneratedDatabases();

}  // namespace veldo::bench
