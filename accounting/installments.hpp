#pragma once
// Instalment plans (store `installments`, newest first) and their instalments (store
// `installs`, a new plan's at the front in order 1..count). A plan books its grand total
// on the party at once (+ for a receivable plan, − for a payable one) and is paid off in
// equal parts at fixed day intervals: collected by hand (ledger mode, a settlement each)
// or through one cheque per instalment (cheque mode, each registered as any cheque, so a
// receivable plan's party ends where it started and each cleared cheque brings the cash).
//
// A function that can fail returns the message text and leaves the lists untouched.
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

inline constexpr int kPlanCountMost = 360;

struct PlanInput {
  std::string person;
  std::string kind;  // "receivable" or "payable" (anything else is receivable)
  double total = 0;
  double count = 0;         // the whole part is taken
  double intervalDays = 0;  // the whole part is taken
  std::string startDate;    // as typed in the current language's calendar
  double markup = 0;        // percent, clamped to 0..100
  std::string mode;         // "ledger" or "cheque" (anything else is ledger)
  std::string date;         // registration date, as typed
  std::string description;
  std::string productId, productName;
  double qty = 0;
};

// The instalment amounts of a grand total: round2(grand ÷ count) each, the last one the
// remainder, so that they add up to grand exactly. Empty for a count below 1.
std::vector<double> splitPlan(double grand, int count);

// `errors.needPerson`, `errors.badAmount`, `accounting.insBadCount` (below 2),
// `accounting.insCountMax` (above 360), `accounting.insTooSmall` (an instalment, the last
// one too, below 0.01), `accounting.insBadInterval`, `errors.badDue` (start date), `errors.badRegDate`,
// in that order. The plan's id is put in `planId`.
std::string createPlan(JsonArray& persons, JsonArray& plans, JsonArray& installs, JsonArray& cheques,
                       const PlanInput& in, std::string_view now, std::string* planId = nullptr);

// A ledger collection: the instalment must exist and be pending and its plan must exist
// (`errors.noRecord`); then a settlement of its amount with the plan's party (received
// for a receivable plan, paid for a payable one) on the account, dated `date` as typed,
// described "Installment {n} of {c}". A settlement's failure passes its message through.
std::string collectInstallment(JsonArray& accounts, JsonArray& persons, JsonArray& payments, const JsonArray& plans,
                               JsonArray& installs, std::string_view id, std::string_view accountId,
                               std::string_view date, std::string_view now);

// Marks done every pending instalment whose cheque was cleared or collected (on another
// device, say), keeping a `doneAt` it has or taking `now`. Returns how many it fixed.
std::size_t repairInstalls(JsonArray& installs, const JsonArray& cheques, std::string_view now);

struct DueInstalment {
  std::string id;
  double amount = 0;
  std::string dueDate;
  int daysLeft = 0;
};
// The pending instalments due within `days` days of `today` (stored Jalali), overdue ones
// included, soonest (most overdue) first; unreadable due dates are skipped.
std::vector<DueInstalment> dueInstalments(const JsonArray& installs, std::string_view today, int days = 3);

// "Installment {n} of {c}" in the current language and its digits.
std::string instalmentText(int n, int count);

}  // namespace veldo::accounting
