#pragma once
// The command palette's rules: the recent-search list and the search over the current
// workspace's records, through the sources the modules add (products, persons, priced
// stock movements…).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::shell {

inline constexpr std::string_view kRecentSearchKey = "veldo:ui:recentSearch";
inline constexpr std::size_t kRecentMax = 5;

// The stored list as it should be shown: its texts, newest first, at most five.
std::vector<std::string> recentSearches(const Json& stored);

// The list after running a query: the trimmed query at the head, an equal older entry
// removed, cut to five. An empty query leaves the list as it is.
std::vector<std::string> rememberSearch(const Json& stored, std::string_view query);

// The ids of the items ({id, text}) whose text matches the query, in their order.
std::vector<std::string> matchingIds(const JsonArray& items, std::string_view query);

// What the one asking may see of the records: persons not at all while their section is
// closed; sellers see no person balances and no purchase amounts.
struct RecordAccess {
  bool persons = true;
  bool balances = true;
  bool purchaseAmounts = true;
};

// One kind of record the palette finds. `search` appends the matching entries (at most
// the source's own limit) for a trimmed, non-empty query.
struct PaletteSource {
  std::string_view kind;  // "product", "person", "txn"…
  int order = 0;          // its results' place in the list, lowest first
  std::function<void(store::Store& store, std::string_view query, const RecordAccess& access, JsonArray& out)> search;
};

// Adds a source, or replaces the one of the same kind. Called at wiring time.
void addPaletteSource(PaletteSource source);

// An entry of the results: {id: "<kind>:<id>", kind, label, hint, seed}. `seed` is the
// text the History page is opened with (product name, person name), empty for persons.
JsonObject paletteEntry(std::string_view kind, std::string_view id, std::string label, std::string hint,
                        std::string_view seed);

// Records matching a non-empty query, each source's entries in the sources' order (the
// program's: products (first 5), persons (first 4), priced movements that are not
// refunded (first 4)). A hint the access does not allow is empty; a source that fails
// adds nothing.
JsonArray searchRecords(store::Store& store, std::string_view query, const RecordAccess& access = {});

}  // namespace veldo::shell
