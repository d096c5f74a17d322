#pragma once
// Workspaces (warehouses to the user): independent data sets in one store, listed in
// `veldo:warehouses`, one of them current (`veldo:currentWarehouse`, plain text).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldo::store {

class Store;

struct Workspace {
  std::string id;
  std::string name;
  std::string nameEn;
  std::string createdAt;
};

inline constexpr std::string_view kMainWorkspace = "main";

// The list in display order. A list that is missing, unreadable, not an array or empty
// is replaced by the default one (only "main") and "main" becomes current.
std::vector<Workspace> listWorkspaces(Store& store);

// The name a workspace is shown with: the main workspace the program made, while it
// still has its default name, in the interface language; any other name as stored.
std::string workspaceShownName(const Workspace& workspace);

// The current workspace id ("main" when unset).
std::string currentWorkspace(Store& store);
// Stores the current workspace id; callers reload the interface afterwards.
bool setCurrentWorkspace(Store& store, std::string_view id);

// A typed name without leading and trailing white space (ASCII and Unicode spaces, as
// the interface trims).
std::string_view trimmedName(std::string_view name);

// Appends a workspace with the trimmed name as `name` and `nameEn`; nothing when the
// name is empty or the write fails. Creates no store keys.
std::optional<Workspace> createWorkspace(Store& store, std::string_view name);

// Removes every key beginning with `veldo:<id>:` and the workspace itself in one
// transaction; when it was current, the first remaining one becomes current. Writes no
// tombstones. False when the id is unknown or the write fails.
bool deleteWorkspace(Store& store, std::string_view id);

// Run once at load before anything reads a store: when there is no workspace list, the
// stores of the old single-workspace layout (`veldo:<store name>`) are copied to the
// "main" workspace and the default list is written. The old keys stay. True when it ran.
bool migrateLegacy(Store& store);

}  // namespace veldo::store
