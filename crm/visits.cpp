/*
 * Turns stored sale records into sets of distinct visit dates per customer, and grades customers
 * by the size of those sets. visitMap walks the lists and hands object records to addVisits, which
 * runs them through the sources registered for that list. What a source yields goes into the map
 * under the trimmed name. visitStats then reads one customer's set and derives the count, last
 * date, average gap and stage from it.
 */
#include "crm/visits.hpp"

#include <cmath>

#include "accounting/money.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"
#include "crm/purchases.hpp"

namespace veldo::crm {

namespace {

// A purchase of a customer on a date, above 0.
std::optional<Visit> purchaseVisit(std::string_view person, std::string_view date, double amount) {
  std::string_view name = i18n::trimSpace(person);
  // The negated comparison also turns away a NaN, which a plain "<= 0" would let through.
  if (name.empty() || date.empty() || !(accounting::money(amount) > 0)) return std::nullopt;
  return Visit{std::string(name), std::string(date)};
}

}  // namespace

const std::vector<VisitSource>& visitSources() {
  static const std::vector<VisitSource> sources = {
      {"sales", "transactions",
       [](const JsonObject& r, const JsonArray&) -> std::optional<Visit> {
         auto t = records::readTransaction(r);
         if (!isPurchase(t)) return std::nullopt;
         return purchaseVisit(t.money.person, t.jalaliDate, t.money.amount);
       }},
      {"serviceSales", "service_sales",
       [](const JsonObject& r, const JsonArray&) {
         return purchaseVisit(jsonString(r, "person"), jsonString(r, "jalaliDate"), purchaseAmount(r));
       }},
  };
  return sources;
}

void addVisits(VisitMap& map, std::string_view list, const JsonObject& record, const JsonArray& persons) {
  for (const auto& source : visitSources()) {
    if (source.list != list) continue;
    // The set absorbs a repeated date, so two purchases on one day count as one visit.
    if (auto v = source.visitOf(record, persons)) map[v->name].insert(std::move(v->date));
  }
}

VisitMap visitMap(const std::map<std::string, const JsonArray*, std::less<>>& lists, const JsonArray& persons) {
  VisitMap map;
  for (const auto& [name, records] : lists) {
    if (!records) continue;
    for (const auto& v : *records)
      if (v.is_object()) addVisits(map, name, v.get_object(), persons);
  }
  return map;
}

std::string visitStage(int visits) {
  // Tested from the highest threshold down, so the first match wins: 7 visits fail 10, pass 5 and
  // give "loyal".
  if (visits >= 10) return "super";
  if (visits >= 5) return "loyal";
  if (visits >= 2) return "developing";
  if (visits >= 1) return "new";
  return {};
}

std::string stageLabelKey(std::string_view stage) {
  if (stage == "super") return "club.stageSuper";
  if (stage == "loyal") return "club.stageLoyal";
  if (stage == "developing") return "club.stageDeveloping";
  if (stage == "new") return "club.stageNew";
  return {};
}

VisitStats visitStats(const VisitMap& map, std::string_view name) {
  // Keys were trimmed when stored, so the lookup has to trim the same way.
  auto it = map.find(i18n::trimSpace(name));
  if (it == map.end() || it->second.empty()) return {};
  const auto& dates = it->second;
  // The set sorts dates as text, so its ends are the earliest and latest only while the dates are
  // zero-padded and year first.
  return visitStats(static_cast<int>(dates.size()), *dates.begin(), *dates.rbegin());
}

VisitStats visitStats(int visits, std::string_view first, std::string_view last) {
  VisitStats s;
  if (visits <= 0) return s;
  s.visits = visits;
  s.last = std::string(last);
  // A single visit has no gap, and the test keeps the divisor below from being 0. For example, 3
  // visits spanning 15 days give 15 / 2 = 7.5, rounded to 8; an unreadable date leaves the gap at
  // 0.
  if (s.visits >= 2)
    if (auto span = i18n::daysBetween(first, last))
      s.averageGap = static_cast<int>(std::floor(static_cast<double>(*span) / (s.visits - 1) + 0.5));
  s.stage = visitStage(s.visits);
  return s;
}

}  // namespace veldo::crm
