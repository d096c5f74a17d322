/*
 * Reads, checks and hands out customer numbers, held as doubles with whole values. customerNoOf is
 * the single reading of the stored field, and the other functions that look at stored persons
 * build on it, so they agree on what counts as a number. Renumbering takes its starting point from
 * nextCustomerNo and then settles the persons in one pass.
 */
#include "accounting/customer_numbers.hpp"

#include <cmath>
#include <set>

#include "core/api/body_fields.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::accounting {

namespace {

// Whole numbers go back as integers where they fit, so that 120.0 is written as 120.
Json numberJson(double whole) {
  // The bound is 2 to the power 53: below it the cast fits and loses nothing from a whole double.
  if (std::fabs(whole) < 9007199254740992.0) return static_cast<std::int64_t>(whole);
  return whole;
}

}  // namespace

std::optional<double> customerNoOf(const JsonObject& person) {
  const auto* value = person.if_contains("customerNo");
  if (!value) return std::nullopt;
  auto number = jsonNumber(*value);
  // The limit is tested before the fraction is cut, so 999999999999.5 gives nothing. Numbers below
  // 100 do come back, even negative ones; callers compare with kFirstCustomerNo themselves.
  if (!number || !std::isfinite(*number) || std::fabs(*number) > kLastCustomerNo) return std::nullopt;
  return std::trunc(*number);
}

TypedCustomerNo readTypedCustomerNo(std::string_view typed) {
  TypedCustomerNo out;
  if (i18n::trimSpace(typed).empty()) return out;
  auto v = i18n::readTypedNumber(typed);
  if (!v || std::trunc(*v) != *v || *v < kFirstCustomerNo)
    out.error = i18n::t("club.badNo");
  else if (*v > kLastCustomerNo)
    out.error = api::tooLargeMessage("customerNo", kLastCustomerNo);
  else
    out.number = *v;
  return out;
}

bool hasCustomerNo(const JsonObject& person) {
  auto no = customerNoOf(person);
  return no && *no >= kFirstCustomerNo;
}

double nextCustomerNo(const JsonArray& persons) {
  // Starting at 99 makes an empty list, or one with only lower numbers, give 100.
  double highest = kFirstCustomerNo - 1;
  for (const auto& p : persons) {
    if (!p.is_object()) continue;
    if (auto no = customerNoOf(p.get_object()); no && *no > highest) highest = *no;
  }
  return highest + 1;
}

JsonArray renumberCustomers(JsonArray persons) {
  // Taken over the whole list before anything changes, so a fresh number cannot collide with one
  // that a later person holds.
  double next = nextCustomerNo(persons);
  std::set<double> used;
  for (auto& p : persons) {
    if (!p.is_object()) continue;
    JsonObject& person = p.get_object();
    auto no = customerNoOf(person);
    // The insert both tests and claims the number: it fails for a repeat, which then falls through
    // to a fresh number. A number below 100 is never put in the set.
    if (no && *no >= kFirstCustomerNo && used.insert(*no).second) {
      person["customerNo"] = numberJson(*no);
      continue;
    }
    while (used.contains(next)) ++next;
    person["customerNo"] = numberJson(next);
    used.insert(next);
    ++next;
  }
  return persons;
}

}  // namespace veldo::accounting
