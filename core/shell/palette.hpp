#pragma once
// The command palette's rules: the recent-search list and the search over the current
// workspace's products, persons and priced stock movements.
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

// Records matching a non-empty query, in this order: products (first 5), persons
// (first 4), priced movements that are not refunded (first 4). Each entry is
// {id, kind: "product" | "person" | "txn", label, hint, seed}: `seed` is the text the
// History page is opened with (product name, person name), empty for persons. A hint
// the access does not allow is empty.
JsonArray searchRecords(store::Store& store, std::string_view query, const RecordAccess& access = {});

}  // namespace veldo::shell
