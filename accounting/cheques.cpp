/*
 * Registers, edits, settles and deletes cheques in JSON lists held by the caller, and picks out
 * those near due. Each change makes its refusals first and touches the lists only after them.
 * registrationDelta is the one source of the sign of a person's balance change: registering
 * applies it, bouncing and deleting apply its negative, and editing does both. A cheque starts
 * pending, goes to done or bounced, and from bounced to recovered. Writing the changed lists to
 * the store is left to the caller.
 */
#include "accounting/cheques.hpp"

#include <algorithm>
#include <cmath>

#include "accounting/accounts.hpp"
#include "accounting/credit_records.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"

namespace veldo::accounting {

namespace {

struct Checked {
  std::string person, dueDate, date;
  double amount = 0;
};

// The checks a registration and an edit share, in their order.
std::string check(const ChequeInput& in, Checked& out) {
  out.person = std::string(i18n::trimSpace(in.person));
  if (out.person.empty()) return i18n::t("errors.needPerson");
  out.amount = money(in.amount);
  // Written as a negation so that a NaN is refused along with zero and negative amounts.
  if (!(out.amount > 0)) return i18n::t("errors.badAmount");
  auto due = i18n::toStoredDate(in.dueDate);
  if (!due) return i18n::t("errors.badDue");
  auto date = i18n::toStoredDate(in.date);
  if (!date) return i18n::t("errors.badRegDate");
  out.dueDate = *due;
  out.date = *date;
  return {};
}

// The person's side of a registration: a received cheque lowers what the party owes.
double registrationDelta(bool issued, double amount) { return issued ? amount : -amount; }

void setOptional(JsonObject& r, std::string_view field, std::string_view value) {
  std::string v(i18n::trimSpace(value));
  if (v.empty())
    r.erase(field);
  else
    r[field] = v;
}

// The pointer leads into the array itself: changes through it change the list, and an insert or
// erase there can make it invalid.
JsonObject* chequeById(JsonArray& cheques, std::string_view id) {
  if (id.empty()) return nullptr;
  for (auto& v : cheques)
    if (v.is_object() && jsonString(v.get_object(), "id") == id) return &v.get_object();
  return nullptr;
}

// 3.7 gives 3; 0.5, negative numbers, NaN and infinity give 0. The cap of 1e6 comes before the
// cast, as converting a double outside the range of int is undefined.
int wholeDays(double v) { return std::isfinite(v) && v > 0 ? static_cast<int>(std::min(std::floor(v), 1e6)) : 0; }

}  // namespace

std::string addCheque(JsonArray& persons, JsonArray& cheques, const ChequeInput& in, std::string_view now,
                      std::string* newId) {
  Checked c;
  if (auto e = check(in, c); !e.empty()) return e;
  bool issued = in.kind == "issued";
  std::string id = store::newId("ch");
  JsonObject r{{"id", id},
               {"kind", issued ? "issued" : "received"},
               {"person", c.person},
               {"amount", moneyJson(c.amount)},
               {"dueDate", c.dueDate},
               {"remindDays", wholeDays(in.remindDays)}};
  setOptional(r, "bank", in.bank);
  setOptional(r, "serial", in.serial);
  r["status"] = "pending";
  r["jalaliDate"] = c.date;
  setOptional(r, "description", in.description);
  r["createdAt"] = now;
  adjustPersonBalance(persons, c.person, registrationDelta(issued, c.amount));
  cheques.insert(cheques.begin(), Json(std::move(r)));
  if (newId) *newId = std::move(id);
  return {};
}

std::string editCheque(JsonArray& persons, JsonArray& cheques, std::string_view id, const ChequeInput& in,
                       std::string_view) {
  JsonObject* r = chequeById(cheques, id);
  if (!r || jsonString(*r, "status") != "pending") return i18n::t("errors.chequeDone");
  Checked c;
  if (auto e = check(in, c); !e.empty()) return e;
  // Read before the fields are overwritten, since the reversal needs the old party and amount. A
  // received 500 of A changed to 300 of B gives A +500 and B -300; with A kept, the two calls add
  // up to +200.
  ChequeRecord old = readCheque(*r);
  adjustPersonBalance(persons, i18n::trimSpace(old.person), -registrationDelta(old.issued, old.amount));
  adjustPersonBalance(persons, c.person, registrationDelta(old.issued, c.amount));
  (*r)["person"] = c.person;
  (*r)["amount"] = moneyJson(c.amount);
  (*r)["dueDate"] = c.dueDate;
  setOptional(*r, "bank", in.bank);
  setOptional(*r, "serial", in.serial);
  (*r)["jalaliDate"] = c.date;
  setOptional(*r, "description", in.description);
  return {};
}

std::string settleCheque(JsonArray& accounts, JsonArray& persons, JsonArray& cheques, JsonArray& installs,
                         std::string_view id, std::string_view accountId, std::string_view action,
                         std::string_view today, std::string_view now) {
  JsonObject* r = chequeById(cheques, id);
  if (!r) return i18n::t("errors.chequeNotFound");
  ChequeRecord c = readCheque(*r);
  bool done = action == "done";
  bool recovery = done && c.status == "bounced";
  // Lets through pending with done or bounced, and bounced with done. Bouncing a bounced cheque,
  // or an unknown action on a pending one, ends here.
  if (!(c.status == "pending" && (done || action == "bounced")) && !recovery) return i18n::t("errors.chequeDone");
  if (done && !accountById(accounts, accountId)) return i18n::t("errors.pickAccount");
  if (done) {
    addToAccount(accounts, accountId, c.issued ? -c.amount : c.amount);
    // Clearing a pending cheque leaves the person alone, as the registration already counted; a
    // collection applies it again because the bounce took it back.
    if (recovery) adjustPersonBalance(persons, i18n::trimSpace(c.person), registrationDelta(c.issued, c.amount));
    (*r)["status"] = recovery ? "recovered" : "done";
    (*r)["accountId"] = accountId;
    if (recovery) (*r)["recoveredAt"] = today;
    // Runs for a collection too: a bounce leaves the instalments pending, so they are closed when
    // the money does arrive.
    for (auto& v : installs) {
      if (!v.is_object()) continue;
      auto& i = v.get_object();
      if (jsonString(i, "chequeId") != id || jsonString(i, "status") != "pending") continue;
      i["status"] = "done";
      i["doneAt"] = now;
    }
  } else {
    adjustPersonBalance(persons, i18n::trimSpace(c.person), -registrationDelta(c.issued, c.amount));
    (*r)["status"] = "bounced";
  }
  return {};
}

bool chequeOfPlan(const JsonArray& installs, std::string_view chequeId) {
  return std::any_of(installs.begin(), installs.end(), [&](const Json& v) {
    return v.is_object() && jsonString(v.get_object(), "chequeId") == chequeId;
  });
}

std::string deleteCheque(JsonArray& persons, JsonArray& cheques, const JsonArray& installs, std::string_view id,
                         JsonObject* removed) {
  JsonObject* r = chequeById(cheques, id);
  if (!r) return i18n::t("errors.chequeNotFound");
  if (jsonString(*r, "status") != "pending") return i18n::t("errors.chequeDone");
  if (chequeOfPlan(installs, id)) return i18n::t("accounting.chPlanLocked");
  ChequeRecord c = readCheque(*r);
  adjustPersonBalance(persons, i18n::trimSpace(c.person), -registrationDelta(c.issued, c.amount));
  // Copied before the erase, after which r no longer points at this record.
  if (removed) *removed = *r;
  cheques.erase(std::find_if(cheques.begin(), cheques.end(), [&](const Json& v) { return &v.get_object() == r; }));
  return {};
}

bool chequeNearDue(const JsonObject& cheque, std::string_view today, NearDueCheque* out) {
  if (jsonString(cheque, "status") != "pending" || !jsonString(cheque, "accountId").empty()) return false;
  ChequeRecord c = readCheque(cheque);
  auto left = i18n::daysBetween(today, c.dueDate);
  // With remindDays 3, a cheque due in 3 days is near and one due in 4 is not; an overdue one has
  // a negative count and passes a limit of 0 too.
  if (!left || *left > c.remindDays) return false;
  if (out) *out = {c.id, c.person, c.amount, c.dueDate, c.issued, *left < 0, *left};
  return true;
}

std::vector<NearDueCheque> nearDueCheques(const JsonArray& cheques, std::string_view today) {
  std::vector<NearDueCheque> out;
  for (const auto& v : cheques) {
    NearDueCheque n;
    if (v.is_object() && chequeNearDue(v.get_object(), today, &n)) out.push_back(std::move(n));
  }
  orderNearDue(out);
  return out;
}

void orderNearDue(std::vector<NearDueCheque>& list) {
  // The id settles equal days because std::sort keeps no order among equals. Days of 3, -2 and 0
  // come out as -2, 0, 3.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.daysLeft != b.daysLeft ? a.daysLeft < b.daysLeft : a.id < b.id;
  });
}

}  // namespace veldo::accounting
