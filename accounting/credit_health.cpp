/*
 * Registers one data health check and supplies its scan. The scan first gathers the ids of the
 * plans into a set, then walks the instalments and reports those whose plan id is not in it. It
 * reads only and changes no record.
 */
#include "accounting/credit_health.hpp"

#include <set>

#include "accounting/credit_records.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/numbers.hpp"
#include "core/settings/data_health.hpp"

namespace veldo::accounting {

namespace {

// The plans are a growing store: their ids come one record at a time.
std::vector<settings::HealthItem> instalmentsWithoutPlan(const settings::HealthRecords& data,
                                                         const settings::HealthStream& each) {
  std::set<std::string, std::less<>> plans;
  // Each id is copied into the set, so it outlasts the streamed record it came from. This pass
  // must finish before the instalments are looked at, or instalments with a plan would be
  // reported.
  each("installments", [&](const JsonObject& p) { plans.insert(std::string(jsonString(p, "id"))); });
  std::vector<settings::HealthItem> items;
  settings::eachObject(settings::healthRecords(data, "installs"), [&](const JsonObject& record) {
    InstalmentRecord i = readInstalment(record);
    if (plans.contains(i.planId)) return;
    items.push_back({i.id, i18n::localDigits(static_cast<double>(i.n)) + " — " + i18n::showDate(i.dueDate)});
  });
  return items;
}

}  // namespace

void addCreditHealth() {
  // The names under reads and streams are the same ones the scan asks for, so change them
  // together.
  settings::addHealthCheck({.kind = "installNoPlan",
                            .severity = "warn",
                            .order = 35,
                            .reads = {"installs"},
                            .streams = {"installments"},
                            .scan = instalmentsWithoutPlan});
}

}  // namespace veldo::accounting
