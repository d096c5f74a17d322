#pragma once
// Cheques (store `cheques`, new ones at the front): received from a customer or issued
// to a supplier, pending until they are cleared (passed) or bounce; a bounced one can
// still be collected. Their money:
//
//   event                         account (received / issued)   person (received / issued)
//   registered                      —                            − amount / + amount
//   cleared or passed (done)      + amount / − amount             —
//   bounced                         —                            + amount / − amount
//   bounced, then collected       + amount / − amount            − amount / + amount
//   pending one deleted             —                            registration reversed
//
// `done` and `recovered` are final; a bounced cheque can only be collected. A function
// that can fail returns the message text and leaves the lists untouched; empty = ok.
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

struct ChequeInput {
  std::string kind;  // "received" or "issued" (anything else is taken as received)
  std::string person;
  double amount = 0;
  std::string dueDate;    // as typed in the current language's calendar
  double remindDays = 0;  // the whole part, not below 0
  std::string bank, serial;
  std::string date;  // registration date, as typed
  std::string description;
};

// `errors.needPerson`, `errors.badAmount`, `errors.badDue`, `errors.badRegDate`, in that
// order. The pending record goes to the front; its id is put in `newId`.
std::string addCheque(JsonArray& persons, JsonArray& cheques, const ChequeInput& in, std::string_view now,
                      std::string* newId = nullptr);

// A pending cheque only (`errors.chequeDone` otherwise and for a missing id), then the
// checks of addCheque. The registration effect moves from the old party and amount to the
// new ones; kind and remindDays stay.
std::string editCheque(JsonArray& persons, JsonArray& cheques, std::string_view id, const ChequeInput& in,
                       std::string_view now);

// action "done" (clear, pass, or collect a bounced one) or "bounced".
// `errors.chequeNotFound`; `errors.chequeDone` for anything but pending, or bounced with
// "done"; `errors.pickAccount` for "done" without a known account. A clearing or a
// collection marks the pending instalments of this cheque done at `now`; a collection is
// dated `today` (stored Jalali).
std::string settleCheque(JsonArray& accounts, JsonArray& persons, JsonArray& cheques, JsonArray& installs,
                         std::string_view id, std::string_view accountId, std::string_view action,
                         std::string_view today, std::string_view now);

// A pending cheque only: `errors.chequeNotFound` for a missing one, `errors.chequeDone`
// for a settled one, `accounting.chPlanLocked` for one an instalment waits on (removing
// it would leave the instalment without its cheque). The removed record is put in
// `removed`; the caller writes its tombstone and deletion-archive entry.
std::string deleteCheque(JsonArray& persons, JsonArray& cheques, const JsonArray& installs, std::string_view id,
                         JsonObject* removed = nullptr);

// Whether an instalment refers to this cheque.
bool chequeOfPlan(const JsonArray& installs, std::string_view chequeId);

struct NearDueCheque {
  std::string id, person;
  double amount = 0;
  std::string dueDate;
  bool issued = false;
  bool overdue = false;
  int daysLeft = 0;
};

// Whether a cheque (as stored) is near due on `today` (stored Jalali): pending, no
// account, its due date readable and due − today ≤ remindDays; days left in `daysLeft`.
bool chequeNearDue(const JsonObject& cheque, std::string_view today, NearDueCheque* out = nullptr);
// The near-due cheques, most overdue first (equal days by id).
std::vector<NearDueCheque> nearDueCheques(const JsonArray& cheques, std::string_view today);
// That order.
void orderNearDue(std::vector<NearDueCheque>& list);

}  // namespace veldo::accounting
