#pragma once
// Data health: incomplete or broken records of the current workspace, found by the
// checks the modules add (each module knows its own records), and the card's view of
// them. The repairs are operations of the modules whose records they change
// (writeRepaired in data_health_api.hpp does their writing).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::settings {

struct HealthItem {
  std::string key;    // stable identity a repair is given
  std::string label;  // what the card shows
};

struct HealthFinding {
  std::string_view kind;      // the check's kind ("negStock"…); its title is dataHealth.<kind>
  std::string_view severity;  // "error", "warn" or "info"
  std::vector<HealthItem> items;
};

// The records the checks look at, by store name ("products"…).
using HealthRecords = std::map<std::string, JsonArray, std::less<>>;

// The named store's records; empty when it was not read.
const JsonArray& healthRecords(const HealthRecords& data, std::string_view storeName);

// Calls fn with each record (object) of the named store, in list order, one at a time:
// how a check reads a store that grows without bound.
using HealthStream =
    std::function<void(std::string_view storeName, const std::function<void(const JsonObject& record)>& fn)>;

struct HealthCheck {
  std::string_view kind;
  std::string_view severity;
  int order = 0;                        // its place on the card, lowest first
  std::vector<std::string_view> reads;  // the stores it looks at whole
  // The items found; elements of a store that are not objects are passed over.
  std::function<std::vector<HealthItem>(const HealthRecords& data)> find;
  // A check over a growing store (transactions…) names it in `streams` and finds its
  // items with `scan` instead of `find`: those records come one at a time, never as a list.
  std::vector<std::string_view> streams = {};
  std::function<std::vector<HealthItem>(const HealthRecords& data, const HealthStream& each)> scan = {};
};

// Adds a check, or replaces the one of the same kind. Called at wiring time.
void addHealthCheck(HealthCheck check);
// The checks added, in their card order.
std::vector<HealthCheck> healthChecks();

// The checks run in their order; only kinds with items are returned. A check that
// fails finds nothing rather than breaking the card.
// `each` gives the records of the checks' streams; without it they come from `data`.
std::vector<HealthFinding> checkDataHealth(const std::vector<HealthCheck>& checks, const HealthRecords& data,
                                           const HealthStream& each = {});

// Calls fn for each element of the list that is an object.
template <typename Fn>
void eachObject(const JsonArray& list, Fn&& fn) {
  for (const auto& v : list)
    if (v.is_object()) fn(v.get_object());
}

// The card's view of the findings: kind, severity, title, count (and its text), the
// first 8 labels and items, and `more` ("and {n} more…") when there are more.
JsonArray toJson(const std::vector<HealthFinding>& findings);

}  // namespace veldo::settings
