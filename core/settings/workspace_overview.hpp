#pragma once
// The warehouse screen's rows: every workspace with its number of products and the sum
// of their stock, and the stock over all workspaces.
#include <cstddef>
#include <string>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::settings {

struct WorkspaceRow {
  std::string id;
  std::string name;
  bool current = false;
  std::size_t products = 0;
  double stock = 0;  // rounded to three decimals
};

struct WorkspaceOverview {
  std::vector<WorkspaceRow> rows;
  double totalStock = 0;
};

WorkspaceOverview workspaceOverview(store::Store& store);
// The rows and total with their texts in the current language.
JsonObject toJson(const WorkspaceOverview& overview);

}  // namespace veldo::settings
