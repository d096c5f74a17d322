/*
 * Moves money between accounts and party balances for stock entries, refunds, settlements and
 * manual debts, and keeps the cash counted per day. Checks run before the first change and give
 * back a message text, so a refused entry leaves the lists as they were. A party's balance is kept
 * in receivable terms: plus means that they owe.
 */
#include "accounting/settlements.hpp"

#include <algorithm>
#include <cmath>

#include "accounting/accounts.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"

namespace veldo::accounting {

namespace {

struct Parts {
  double amount, cash, credit;
};

// Cash is held between 0 and the amount, and the rest is credit: 100 with cash 30 gives credit 70,
// with cash 130 it gives cash 100 and credit 0.
Parts partsOf(double amount, double cash) {
  double a = money(amount);
  double c = std::clamp(money(cash), 0.0, std::max(a, 0.0));
  return {a, c, subMoney(a, c)};
}

// The checks settlements and manual debts share; the stored date on success.
std::string checkEntry(std::string_view person, double amount, std::string_view date, std::string& stored) {
  if (i18n::trimSpace(person).empty()) return i18n::t("errors.needPerson");
  if (!(money(amount) > 0)) return i18n::t("errors.badAmount");
  std::string d(i18n::trimSpace(date));
  if (d.empty() || !i18n::isValidInputDate(d)) return i18n::t("errors.badDate");
  // The optional is read without a test, which relies on the validity check just above.
  stored = *i18n::toStoredDate(d);
  return {};
}

// New records go to the front, so the lists run from the newest entry to the oldest.
void putFront(JsonArray& list, JsonObject record) { list.insert(list.begin(), Json(std::move(record))); }

}  // namespace

std::string applyStockMoney(std::string_view kind, JsonArray& accounts, JsonArray& persons, const StockMoney& m) {
  double amount = money(m.amount);
  if (amount < 0) return i18n::t("errors.moneyNegative");
  // Tested before the account, so an entry without money needs none.
  if (amount == 0) return {};
  if (!accountById(accounts, m.accountId)) return i18n::t("errors.noAccount");
  Parts p = partsOf(amount, m.cash);
  std::string person(i18n::trimSpace(m.person));
  if (p.credit > 0 && person.empty()) return i18n::t("errors.creditNoPerson");
  bool in = kind == "in";
  // For an "in" of 100 with cash 30, the account loses 30 and the person's balance drops by 70;
  // for other kinds both rise by those amounts.
  addToAccount(accounts, m.accountId, in ? -p.cash : p.cash);
  if (p.credit > 0) adjustPersonBalance(persons, person, in ? -p.credit : p.credit);
  return {};
}

std::string applyRefundMoney(JsonArray& accounts, JsonArray& persons, const StockMoney& m) {
  if (!(money(m.amount) > 0)) return i18n::t("errors.refundNoMoney");
  Parts p = partsOf(m.amount, m.cash);
  // Takes back both parts of a sale. A part whose account or person is empty is skipped and the
  // call still succeeds, where applyStockMoney would refuse.
  if (!m.accountId.empty()) addToAccount(accounts, m.accountId, -p.cash);
  std::string person(i18n::trimSpace(m.person));
  if (p.credit > 0 && !person.empty()) adjustPersonBalance(persons, person, -p.credit);
  return {};
}

std::string recordSettlement(JsonArray& accounts, JsonArray& persons, JsonArray& payments, const SettlementInput& in,
                             std::string_view now) {
  std::string date;
  if (auto e = checkEntry(in.person, in.amount, in.date, date); !e.empty()) return e;
  if (!accountById(accounts, in.accountId)) return i18n::t("errors.noAccount");
  double amount = money(in.amount);
  bool receive = in.direction != "pay";
  std::string person(i18n::trimSpace(in.person));
  // The two changes have opposite signs: receiving 100 adds 100 to the account and takes 100 off
  // what the person owes.
  addToAccount(accounts, in.accountId, receive ? amount : -amount);
  adjustPersonBalance(persons, person, receive ? -amount : amount);
  JsonObject payment{
      {"id", store::newId("pay")},   {"person", person},          {"direction", receive ? "receive" : "pay"},
      {"amount", moneyJson(amount)}, {"accountId", in.accountId}, {"jalaliDate", date}};
  std::string desc(i18n::trimSpace(in.description));
  if (!desc.empty()) payment["description"] = desc;
  payment["createdAt"] = now;
  putFront(payments, std::move(payment));
  return {};
}

std::string recordSplitSettlement(JsonArray& accounts, JsonArray& persons, JsonArray& payments,
                                  const SettlementInput& in, std::string_view secondAccountId, double share,
                                  std::string_view now) {
  double total = money(in.amount);
  double second = money(share);
  // The share must lie strictly inside the total so that both halves are above zero: of 100, a
  // share of 30 leaves 70 for the first account.
  if (!(second > 0) || !(second < total)) return i18n::t("accounting.splitBad");
  if (secondAccountId.empty() || secondAccountId == in.accountId) return i18n::t("accounting.splitNeedDiff");
  // Works on copies, because the second settlement can still fail, for instance on an unknown
  // account, after the first has changed balances. The originals are replaced once both have
  // succeeded.
  JsonArray a = accounts, p = persons, pay = payments;
  SettlementInput first = in;
  first.amount = subMoney(total, second);
  if (auto e = recordSettlement(a, p, pay, first, now); !e.empty()) return e;
  SettlementInput rest = in;
  rest.amount = second;
  rest.accountId = std::string(secondAccountId);
  if (auto e = recordSettlement(a, p, pay, rest, now); !e.empty()) return e;
  accounts = std::move(a);
  persons = std::move(p);
  payments = std::move(pay);
  return {};
}

std::string recordManualDebt(JsonArray& persons, JsonArray& debts, const ManualDebtInput& in, std::string_view now) {
  std::string date;
  if (auto e = checkEntry(in.person, in.amount, in.date, date); !e.empty()) return e;
  double amount = money(in.amount);
  // Any kind other than "payable" is recorded as receivable.
  bool payable = in.kind == "payable";
  std::string person(i18n::trimSpace(in.person));
  adjustPersonBalance(persons, person, payable ? -amount : amount);
  JsonObject debt{{"id", store::newId("debt")},
                  {"person", person},
                  {"kind", payable ? "payable" : "receivable"},
                  {"amount", moneyJson(amount)},
                  {"jalaliDate", date}};
  std::string desc(i18n::trimSpace(in.description));
  if (!desc.empty()) debt["description"] = desc;
  debt["createdAt"] = now;
  putFront(debts, std::move(debt));
  return {};
}

JsonObject readCashCounts(const Json& stored) {
  JsonObject out;
  if (!stored.is_object()) return out;
  for (const auto& [date, value] : stored.get_object()) {
    auto n = jsonNumber(value);
    // An entry that is not a finite number is dropped, and the other days are kept.
    if (n && std::isfinite(*n)) out[date] = moneyJson(*n);
  }
  return out;
}

// Expects a date already in stored form, as countCash passes it; a second count for the same day
// replaces the first.
void setCashCount(JsonObject& counts, std::string_view date, double amount) { counts[date] = moneyJson(amount); }

std::string countCash(JsonObject& counts, std::string_view date, double amount) {
  std::string d(i18n::trimSpace(date));
  if (d.empty() || !i18n::isValidInputDate(d)) return i18n::t("errors.badDate");
  if (!std::isfinite(amount) || money(amount) < 0) return i18n::t("errors.moneyNegative");
  setCashCount(counts, *i18n::toStoredDate(d), amount);
  return {};
}

}  // namespace veldo::accounting
