/*
 * Finds persons and memberships with missing or dangling data and repairs missing customer
 * numbers. registerPersonHealth adds three checks to the data health card; each walks records it
 * is handed and returns id and label pairs. The repair takes another path: it reads the persons
 * list itself, lets assignCustomerNumbers compare that list before and after renumbering, and
 * hands the changed records to writeRepaired.
 */
#include "accounting/person_health.hpp"

#include <set>

#include "accounting/customer_numbers.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/settings/data_health.hpp"
#include "core/settings/data_health_api.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

namespace {

using settings::eachObject;
using settings::HealthItem;
using settings::HealthRecords;

constexpr std::string_view kMembershipFallback = "اشتراک";
constexpr std::string_view kNoPerson = "—";

std::string_view trimmed(const JsonObject& o, std::string_view key) { return i18n::trimSpace(jsonString(o, key)); }

std::string membershipLabel(const JsonObject& m) {
  std::string_view service = trimmed(m, "serviceName");
  std::string_view person = trimmed(m, "person");
  std::string label(service.empty() ? kMembershipFallback : service);
  label += " — ";
  label += person.empty() ? kNoPerson : person;
  return label;
}

// Memberships name their person by name: one whose name no person has is orphaned.
std::vector<HealthItem> orphanMemberships(const HealthRecords& data) {
  // Holds views into the names inside `data`, so it must not outlive those records.
  std::set<std::string_view, std::less<>> personNames;
  eachObject(settings::healthRecords(data, "persons"),
             [&](const JsonObject& p) { personNames.insert(jsonString(p, "name")); });
  std::vector<HealthItem> items;
  eachObject(settings::healthRecords(data, "memberships"), [&](const JsonObject& m) {
    if (!personNames.contains(trimmed(m, "person")))
      items.push_back({std::string(jsonString(m, "id")), membershipLabel(m)});
  });
  return items;
}

std::vector<HealthItem> personsWithoutNumber(const HealthRecords& data) {
  std::vector<HealthItem> items;
  eachObject(settings::healthRecords(data, "persons"), [&](const JsonObject& p) {
    // Persons are keyed by name, so the name serves as the item's id as well as its label.
    std::string name(jsonString(p, "name"));
    if (!hasCustomerNo(p)) items.push_back({name, name});
  });
  return items;
}

std::vector<HealthItem> personsWithoutPhone(const HealthRecords& data) {
  std::vector<HealthItem> items;
  eachObject(settings::healthRecords(data, "persons"), [&](const JsonObject& p) {
    std::string name(jsonString(p, "name"));
    if (trimmed(p, "phone").empty()) items.push_back({name, name});
  });
  return items;
}

// Refused when no person lacks a number.
Json fixNosOp(api::Context& ctx, const JsonObject&) {
  // Comes first, so a refused user causes no read and no write.
  if (auto r = locks::refuseViewer(ctx)) return *r;
  auto repair = assignCustomerNumbers(ctx.store.readList(store::storeKey(ctx.store, "persons")));
  // Tests `lacking`, not `changed`: when nobody lacks a number the repair is refused, even if
  // renumbering would alter some record.
  if (repair.lacking == 0) return api::fail(i18n::t("common.error"));
  std::string n = i18n::formatNumber(static_cast<double>(repair.lacking));
  std::string message = i18n::fill(i18n::t("dataHealth.fixNosDone"), {{"n", n}});
  if (!settings::writeRepaired(ctx, "persons", std::move(repair.changed), message))
    return api::fail(i18n::t("common.error"));
  return api::ok(JsonObject{{"message", message}});
}

}  // namespace

NumberRepair assignCustomerNumbers(const JsonArray& persons) {
  NumberRepair repair;
  eachObject(persons, [&](const JsonObject& p) {
    if (!hasCustomerNo(p)) ++repair.lacking;
  });
  // The loop below pairs old and new records by index, so it relies on renumberCustomers keeping
  // the list's length and order.
  JsonArray numbered = renumberCustomers(persons);
  for (std::size_t i = 0; i < persons.size(); ++i) {
    if (!persons[i].is_object() || jsonString(persons[i].get_object(), "name").empty()) continue;
    const auto* before = persons[i].get_object().if_contains("customerNo");
    // at() throws when the field is absent, so renumbering must have left a number on each named
    // person.
    const Json& after = numbered[i].get_object().at("customerNo");
    // Compared as JSON text so that the type counts too: a stored text "105" and the number 105
    // differ, and the record is written.
    if (!before || toJsonText(*before) != toJsonText(after)) repair.changed.push_back(numbered[i].get_object());
  }
  return repair;
}

// The braced lists name the stores that a check looks up through healthRecords; keep the two in
// step.
void registerPersonHealth(api::Registry& registry) {
  settings::addHealthCheck({"mbOrphan", "warn", 30, {"persons", "memberships"}, orphanMemberships});
  settings::addHealthCheck({"personNoNo", "info", 40, {"persons"}, personsWithoutNumber});
  settings::addHealthCheck({"personNoPhone", "info", 50, {"persons"}, personsWithoutPhone});
  registry.add("health.fixNos", fixNosOp);
}

}  // namespace veldo::accounting
