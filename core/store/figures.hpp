#pragma once
// Running figures the store keeps beside the records they sum: each keeper owns SQLite
// tables of its own, written in the same transaction as the records, so its figures land
// or fail with them and are there, whole, the moment the program starts. A view reads
// them with Store::query instead of passing over every record.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/sqlite_db.hpp"

namespace veldo::store {

// The connection a keeper writes its tables with, inside the commit's transaction.
class FigureDb {
 public:
  virtual ~FigureDb() = default;
  // A statement for this SQL, prepared on first use and kept by the store; handed out
  // reset, with its bindings cleared. An empty one when the SQL is refused.
  virtual SqliteStatement& statement(std::string_view sql) = 0;
};

struct FigureKeeper {
  // Unique among keepers, e.g. "stock.products".
  std::string name;
  // Kept in the file with the figures: a keeper whose version differs from the one kept
  // (or that the file has never seen) has its figures rebuilt from the records.
  int version = 1;
  // CREATE TABLE IF NOT EXISTS … (and indexes) of the keeper's tables, run when it is
  // added. Its tables are keyed by the list key they sum, so workspaces stay apart.
  std::string schema;
  // The store names whose records it sums ("transactions"), in every workspace.
  std::vector<std::string> stores;
  // One record of a watched list changed: its JSON text before and after ("" when it was
  // or is absent). Adds the difference to the figures. Returning false fails the commit.
  std::function<bool(FigureDb& db, std::string_view key, std::string_view before, std::string_view after)> change;
  // Forgets every figure of one list key: the list is about to be written whole, is
  // removed, or is being rebuilt (every record is then given to change as new).
  std::function<bool(FigureDb& db, std::string_view key)> clear;
};

}  // namespace veldo::store
