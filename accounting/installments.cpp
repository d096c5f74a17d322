/*
 * Splits an amount into dated instalments, collects them, marks those settled by cheque and lists
 * the ones falling due. The functions work on JSON lists owned by the caller and save nothing
 * themselves. createPlan and collectInstallment return an error text, empty on success. An
 * instalment starts as pending and leaves that state by one of two ways: collectInstallment when
 * it has no cheque, or repairInstalls once its cheque is settled.
 */
#include "accounting/installments.hpp"

#include <algorithm>
#include <cmath>

#include "accounting/credit_records.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "accounting/settlements.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"

namespace veldo::accounting {

namespace {

// The whole part of a typed number; 0 for anything not finite.
double wholePart(double v) { return std::isfinite(v) ? std::trunc(v) : 0; }

// Inserts the records as one block, so they keep their own order in front of the older ones:
// instalment 1 stays before instalment 2.
void putFront(JsonArray& list, std::vector<Json> records) {
  list.insert(list.begin(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
}

}  // namespace

// n counts from 1. On a cheque the finished text is stored, so it keeps the language in use when
// the plan was made.
std::string instalmentText(int n, int count) {
  return i18n::fill(i18n::t("accounting.insDesc"), {{"n", i18n::localDigits(static_cast<double>(n))},
                                                    {"c", i18n::localDigits(static_cast<double>(count))}});
}

std::vector<double> splitPlan(double grand, int count) {
  std::vector<double> out;
  // Prevents a division by zero, and a call to back on an empty vector below.
  if (count < 1) return out;
  double g = money(grand);
  // The equal share is rounded to cents and the last instalment absorbs the difference. For 100 in
  // 3 the share is 33.33, and the last is 10000 - 2 * 3333 = 3334 cents, or 33.34.
  double each = money(g / count);
  out.assign(static_cast<std::size_t>(count), each);
  // The remainder, computed in cents so that the sum is exactly grand.
  double cents = std::round(g * 100) - std::round(each * 100) * (count - 1);
  out.back() = money(cents / 100);
  return out;
}

// Puts every check and the due dates before the first change to a list, so an error leaves all
// four as they were. Keep new checks above the first balance adjustment.
std::string createPlan(JsonArray& persons, JsonArray& plans, JsonArray& installs, JsonArray& cheques,
                       const PlanInput& in, std::string_view now, std::string* planId) {
  std::string person(i18n::trimSpace(in.person));
  if (person.empty()) return i18n::t("errors.needPerson");
  // Rounded before it is tested, so 0.004 becomes zero and is refused. The negated comparison also
  // refuses a NaN.
  double total = money(in.total);
  if (!(total > 0)) return i18n::t("errors.badAmount");
  // A fraction is cut off, so 2.9 counts as 2. What is not finite becomes 0 and fails the check
  // for at least two instalments.
  double count = wholePart(in.count);
  if (count < 2) return i18n::t("accounting.insBadCount");
  if (count > kPlanCountMost) return i18n::t("accounting.insCountMax");
  // Out-of-range markups are pulled to the nearest limit instead of refused, and one that is not
  // finite counts as none. A total of 1000 with 10 percent gives a grand of 1100.
  double markup = std::isfinite(in.markup) ? std::clamp(in.markup, 0.0, 100.0) : 0.0;
  double grand = money(total + total * markup / 100);
  int n = static_cast<int>(count);
  // When the share rounds up, the last instalment shrinks and may reach zero: 0.02 in 3 gives
  // 0.01, 0.01 and 0, which the next check refuses.
  std::vector<double> amounts = splitPlan(grand, n);
  // Each instalment, the last (the remainder) too, must be a cent at least.
  if (*std::min_element(amounts.begin(), amounts.end()) < 0.01) return i18n::t("accounting.insTooSmall");
  double interval = wholePart(in.intervalDays);
  if (interval < 1) return i18n::t("accounting.insBadInterval");
  auto start = i18n::toStoredDate(in.startDate);
  if (!start) return i18n::t("errors.badDue");
  auto date = i18n::toStoredDate(in.date);
  if (!date) return i18n::t("errors.badRegDate");
  // Due dates beyond what the calendar reads are refused as a bad start rather than cut.
  int step = static_cast<int>(std::min(interval, 1e5));
  std::vector<std::string> dues;
  // Each date is counted from the start and not from the one before. With a step of 30 the first
  // falls on the start date itself and the third 60 days later.
  for (int i = 0; i < n; ++i) {
    auto due = i18n::addDays(*start, i * step);
    if (!due) return i18n::t("errors.badDue");
    dues.push_back(std::move(*due));
  }

  // Any other kind is taken as receivable, and any other mode as ledger.
  bool payable = in.kind == "payable";
  bool chequeMode = in.mode == "cheque";
  std::string id = store::newId("ins");
  JsonObject plan{{"id", id},
                  {"person", person},
                  {"kind", payable ? "payable" : "receivable"},
                  {"total", moneyJson(total)},
                  {"markupPct", moneyJson(markup)},
                  {"grand", moneyJson(grand)},
                  {"count", n},
                  {"intervalDays", step},
                  {"startDate", *start},
                  {"mode", chequeMode ? "cheque" : "ledger"},
                  {"jalaliDate", *date}};
  std::string desc(i18n::trimSpace(in.description));
  if (!desc.empty()) plan["description"] = desc;
  if (!in.productId.empty()) {
    plan["productId"] = in.productId;
    plan["productName"] = in.productName;
    if (in.qty > 0) plan["qty"] = in.qty;
  }
  plan["createdAt"] = now;
  // The party's balance rises by the grand for a receivable plan and falls for a payable one. In
  // cheque mode the loop below takes each instalment off again; as they add up to the grand, 1100
  // booked here ends as a net change of 0.
  adjustPersonBalance(persons, person, payable ? -grand : grand);

  std::vector<Json> newInstalls, newCheques;
  for (int i = 0; i < n; ++i) {
    JsonObject inst{{"id", store::newId("in")},        {"planId", id},       {"n", i + 1}, {"dueDate", dues[i]},
                    {"amount", moneyJson(amounts[i])}, {"status", "pending"}};
    if (chequeMode) {
      std::string chequeId = store::newId("ch");
      newCheques.push_back(JsonObject{{"id", chequeId},
                                      {"kind", payable ? "issued" : "received"},
                                      {"person", person},
                                      {"amount", moneyJson(amounts[i])},
                                      {"dueDate", dues[i]},
                                      {"remindDays", 0},
                                      {"status", "pending"},
                                      {"jalaliDate", *date},
                                      {"description", instalmentText(i + 1, n)},
                                      {"createdAt", now}});
      // As any registered cheque: a received one lowers what the party owes.
      adjustPersonBalance(persons, person, payable ? amounts[i] : -amounts[i]);
      // This link decides how the instalment is settled: collectInstallment refuses one that has
      // it, and repairInstalls looks only at those that do.
      inst["chequeId"] = chequeId;
    }
    newInstalls.push_back(std::move(inst));
  }
  plans.insert(plans.begin(), Json(std::move(plan)));
  putFront(installs, std::move(newInstalls));
  putFront(cheques, std::move(newCheques));
  // Moved out last, since the loop still copies the id into each instalment. A caller that does
  // not need it passes null.
  if (planId) *planId = std::move(id);
  return {};
}

std::string collectInstallment(JsonArray& accounts, JsonArray& persons, JsonArray& payments, const JsonArray& plans,
                               JsonArray& installs, std::string_view id, std::string_view accountId,
                               std::string_view date, std::string_view now) {
  // Points into installs so that the record itself can be marked at the end. An empty id matches
  // nothing, and if ids repeat the last match is used.
  JsonObject* inst = nullptr;
  for (auto& v : installs)
    if (v.is_object() && !id.empty() && jsonString(v.get_object(), "id") == id) inst = &v.get_object();
  // A settled instalment gets the same answer as a missing one, so it cannot be collected twice.
  if (!inst || jsonString(*inst, "status") != "pending") return i18n::t("errors.noRecord");
  InstalmentRecord i = readInstalment(*inst);
  const JsonObject* plan = nullptr;
  for (const auto& v : plans)
    if (v.is_object() && !i.planId.empty() && jsonString(v.get_object(), "id") == i.planId) plan = &v.get_object();
  if (!plan) return i18n::t("errors.noRecord");
  // An instalment backed by a cheque is paid when its cheque clears: collecting it by hand
  // as well would count the money twice.
  if (!i.chequeId.empty()) return i18n::t("accounting.insByCheque");
  // Mind the spelling: InstallmentRecord is the whole plan, while InstalmentRecord is one payment
  // of it.
  InstallmentRecord p = readInstallment(*plan);
  SettlementInput s{p.person,          p.payable ? "pay" : "receive", i.amount, std::string(accountId),
                    std::string(date), instalmentText(i.n, p.count)};
  // The settlement comes first and the marking after it, so a refused account or date leaves the
  // instalment pending. The pointer stays valid because installs is not passed to this call.
  if (auto e = recordSettlement(accounts, persons, payments, s, now); !e.empty()) return e;
  (*inst)["status"] = "done";
  (*inst)["doneAt"] = now;
  return {};
}

// Brings instalments in line with cheques already settled and returns how many it changed. It
// touches only status and doneAt, not balances or payments, and a second run on the same lists
// changes nothing.
std::size_t repairInstalls(JsonArray& installs, const JsonArray& cheques, std::string_view now) {
  // Only instalments that wait on a cheque need the cheques' statuses.
  std::vector<std::string_view> settled;
  for (const auto& v : cheques) {
    if (!v.is_object()) continue;
    std::string_view s = jsonString(v.get_object(), "status");
    // The ids are views into the cheques' own strings, so that list must stay unchanged until the
    // function ends.
    if (s == "done" || s == "recovered") settled.push_back(jsonString(v.get_object(), "id"));
  }
  // binary_search below needs the ids sorted.
  std::sort(settled.begin(), settled.end());
  std::size_t fixed = 0;
  for (auto& v : installs) {
    if (!v.is_object()) continue;
    auto& i = v.get_object();
    std::string_view cheque = jsonString(i, "chequeId");
    if (cheque.empty() || jsonString(i, "status") != "pending") continue;
    if (!std::binary_search(settled.begin(), settled.end(), cheque)) continue;
    i["status"] = "done";
    // A completion time already present is kept.
    if (jsonString(i, "doneAt").empty()) i["doneAt"] = now;
    ++fixed;
  }
  return fixed;
}

// Overdue instalments are included, since only the upper end is limited. With days at 3,
// instalments 5 days late, due today or due in 3 days are listed, and one due in 4 is not.
std::vector<DueInstalment> dueInstalments(const JsonArray& installs, std::string_view today, int days) {
  std::vector<DueInstalment> out;
  for (const auto& v : installs) {
    if (!v.is_object()) continue;
    InstalmentRecord i = readInstalment(v.get_object());
    if (i.status != "pending") continue;
    auto left = i18n::daysBetween(today, i.dueDate);
    // No value means the days could not be worked out from the dates; such an instalment is left
    // out.
    if (!left || *left > days) continue;
    out.push_back({i.id, i.amount, i.dueDate, *left});
  }
  // Most overdue first; the stable sort keeps instalments due on the same day in their stored
  // order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.daysLeft < b.daysLeft; });
  return out;
}

}  // namespace veldo::accounting
