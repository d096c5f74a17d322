#pragma once
// Builds a large, realistic workspace ("main") for benchmarks: products with Persian
// names, prices and barcodes, years of stock movements newest first with their money
// (sales with invoice numbers, purchases on credit), the persons and accounts those
// movements touch, and the suggestion lists. Stock and balances are the sums of the
// generated movements. The same seed always gives the same records.
//
// To generate another store: plan its records in a new file next to the others, then
// write it in generateWorkspace (see the steps there).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/store/store.hpp"

namespace veldo::bench {

struct WorkspaceSize {
  std::size_t products = 20'000;
  std::size_t transactions = 1'000'000;
  std::size_t persons = 5'000;
  std::size_t accounts = 5;
};

struct GenerationResult {
  bool ok = false;
  std::string error;  // why it failed, when it did
  std::size_t products = 0, transactions = 0, persons = 0, accounts = 0;
};

// The workspace every generated store belongs to.
inline constexpr const char* kGeneratedWorkspace = "main";

// Writes the workspace into the store, in a few large batches. Refuses a store whose
// products, transactions, persons or accounts already hold records, so nothing of an
// existing workspace is overwritten or mixed in.
GenerationResult generateWorkspace(store::Store& store, const WorkspaceSize& size, std::uint64_t seed);

// The database file the program keeps in a data folder.
std::string databasePath(const std::string& dataDir);

// Creates the data folder when missing and generates into its database file, which must
// not exist yet.
GenerationResult generateWorkspaceFile(const std::string& dataDir, const WorkspaceSize& size, std::uint64_t seed);

}  // namespace veldo::bench
