#include "accounting/customer_numbers.hpp"

#include <cmath>
#include <set>

namespace veldo::accounting {

namespace {

// Whole numbers go back as integers where they fit, so that 120.0 is written as 120.
Json numberJson(double whole) {
  if (std::fabs(whole) < 9007199254740992.0) return static_cast<std::int64_t>(whole);
  return whole;
}

}  // namespace

std::optional<double> customerNoOf(const JsonObject& person) {
  const auto* value = person.if_contains("customerNo");
  if (!value) return std::nullopt;
  auto number = jsonNumber(*value);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return std::trunc(*number);
}

bool hasCustomerNo(const JsonObject& person) {
  auto no = customerNoOf(person);
  return no && *no >= kFirstCustomerNo;
}

double nextCustomerNo(const JsonArray& persons) {
  double highest = kFirstCustomerNo - 1;
  for (const auto& p : persons) {
    if (!p.is_object()) continue;
    if (auto no = customerNoOf(p.get_object()); no && *no > highest) highest = *no;
  }
  return highest + 1;
}

JsonArray renumberCustomers(JsonArray persons) {
  double next = nextCustomerNo(persons);
  std::set<double> used;
  for (auto& p : persons) {
    if (!p.is_object()) continue;
    JsonObject& person = p.get_object();
    auto no = customerNoOf(person);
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
