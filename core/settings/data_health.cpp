/*
 * Keeps the process-wide list of checks, runs a given list of them over records and shapes the
 * findings as JSON for the card. Modules fill the list through addHealthCheck; a caller takes a
 * copy with healthChecks, passes it to checkDataHealth with the data and an optional stream, and
 * hands the result to toJson.
 */
#include "core/settings/data_health.hpp"

#include <algorithm>

#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::settings {

namespace {

constexpr std::size_t kShownItems = 8;

std::vector<HealthCheck>& checks() {
  static std::vector<HealthCheck> all;
  return all;
}

}  // namespace

const JsonArray& healthRecords(const HealthRecords& data, std::string_view storeName) {
  // Static because a reference to it is returned and must outlive the call.
  static const JsonArray kNone;
  auto it = data.find(storeName);
  return it == data.end() ? kNone : it->second;
}

void addHealthCheck(HealthCheck check) {
  auto& all = checks();
  // Dropping the same kind first lets the wiring run again without doubling a check. The stable
  // sort below keeps checks of equal order in the order they were added.
  std::erase_if(all, [&](const HealthCheck& c) { return c.kind == check.kind; });
  all.push_back(std::move(check));
  std::stable_sort(all.begin(), all.end(),
                   [](const HealthCheck& a, const HealthCheck& b) { return a.order < b.order; });
}

std::vector<HealthCheck> healthChecks() { return checks(); }

std::vector<HealthFinding> checkDataHealth(const std::vector<HealthCheck>& checks, const HealthRecords& data,
                                           const HealthStream& each) {
  // Holds data by reference, so it is good only during this call.
  HealthStream fromData = [&](std::string_view name, const std::function<void(const JsonObject&)>& fn) {
    eachObject(healthRecords(data, name), fn);
  };
  const HealthStream& stream = each ? each : fromData;
  std::vector<HealthFinding> out;
  for (const auto& check : checks) {
    HealthFinding finding{check.kind, check.severity, {}};
    try {
      finding.items = check.scan ? check.scan(data, stream) : check.find(data);
    } catch (...) {
      // A check with neither function set ends here too, as calling an empty std::function throws.
      continue;
    }
    if (!finding.items.empty()) out.push_back(std::move(finding));
  }
  return out;
}

JsonArray toJson(const std::vector<HealthFinding>& findings) {
  JsonArray out;
  for (const auto& f : findings) {
    JsonArray labels;
    JsonArray items;
    for (std::size_t i = 0; i < f.items.size() && i < kShownItems; ++i) {
      labels.push_back(Json(f.items[i].label));
      items.push_back(JsonObject{{"key", f.items[i].key}, {"label", f.items[i].label}});
    }
    JsonObject finding{
        {"kind", f.kind},
        {"severity", f.severity},
        {"title", i18n::t("dataHealth." + std::string(f.kind))},
        {"count", f.items.size()},
        {"countText", i18n::formatNumber(static_cast<double>(f.items.size()))},
        {"labels", std::move(labels)},
        {"items", std::move(items)},
    };
    // With 10 items, 8 are listed, count stays 10 and the rest given here is 2.
    if (f.items.size() > kShownItems) {
      std::string rest = i18n::formatNumber(static_cast<double>(f.items.size() - kShownItems));
      finding["more"] = i18n::fill(i18n::t("dataHealth.more"), {{"n", rest}});
    }
    out.push_back(std::move(finding));
  }
  return out;
}

}  // namespace veldo::settings
