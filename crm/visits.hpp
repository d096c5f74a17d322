#pragma once
// Customer visits: per trimmed customer name, the set of distinct dates on which the
// customer came. Every kind of record that stands for a visit is one entry of
// visitSources(); a new kind of visit joins by adding its entry there.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::crm {

using VisitMap = std::map<std::string, std::set<std::string>, std::less<>>;

struct Visit {
  std::string name;  // trimmed customer name
  std::string date;  // stored Jalali date
  bool operator==(const Visit&) const = default;
};

struct VisitSource {
  std::string_view name;
  // The list whose records it reads: a workspace store name.
  std::string_view list;
  // The visit a record stands for; nothing when it is none. `persons` names records that
  // carry only a customer number.
  std::function<std::optional<Visit>(const JsonObject& record, const JsonArray& persons)> visitOf;
};

// Purchases (sale transactions with an amount above 0, every service sale) today.
const std::vector<VisitSource>& visitSources();

// Adds the visit of one record of `list` to the map, through every source of that list.
void addVisits(VisitMap& map, std::string_view list, const JsonObject& record, const JsonArray& persons);

// The map over the given lists (list name → its records; missing lists count as empty).
VisitMap visitMap(const std::map<std::string, const JsonArray*, std::less<>>& lists, const JsonArray& persons);

struct VisitStats {
  int visits = 0;
  std::string last;
  int averageGap = 0;  // days between first and last over visits − 1, rounded
  std::string stage;   // "super" | "loyal" | "developing" | "new" | ""
};
VisitStats visitStats(const VisitMap& map, std::string_view name);
// The same from a customer's count of distinct visit dates and the first and last of them.
VisitStats visitStats(int visits, std::string_view first, std::string_view last);
std::string visitStage(int visits);
// The catalog key of a stage's label; empty for no stage.
std::string stageLabelKey(std::string_view stage);

}  // namespace veldo::crm
