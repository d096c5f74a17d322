/*
 * Keeps the expenses list and the account balances in step. Adding and editing run the same check
 * first and touch the lists only once it has passed, so a refused input changes nothing. The
 * amount is then moved with addToAccount, negative to pay and positive to give back, and the
 * record is written by the shared fill step. Editing and deleting take the amount to return from
 * the stored record, not from the caller.
 */
#include "accounting/expenses.hpp"

#include "accounting/accounts.hpp"
#include "accounting/money.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"

namespace veldo::accounting {

namespace {

// The checked fields of an expense, with the date as stored.
struct Checked {
  // Title and description are held trimmed, and the amount is already rounded.
  std::string title;
  double amount = 0;
  std::string date;
  std::string description;
};

// Returns the message of the first failed test, or an empty text. On failure the output may be
// partly filled, so callers use it only after an empty result.
std::string check(const JsonArray& accounts, const ExpenseInput& in, Checked& out) {
  out.title = std::string(i18n::trimSpace(in.title));
  if (out.title.empty()) return i18n::t("errors.needTitle");
  // Rounding comes before the test, so an amount such as 0.004 becomes 0 and is refused. Writing
  // the test as "not above 0" also refuses NaN.
  out.amount = money(in.amount);
  if (!(out.amount > 0)) return i18n::t("errors.badAmount");
  auto date = i18n::toStoredDate(i18n::trimSpace(in.date));
  if (!date) return i18n::t("errors.badDate");
  out.date = std::move(*date);
  if (!accountById(accounts, in.accountId)) return i18n::t("errors.noAccount");
  out.description = std::string(i18n::trimSpace(in.description));
  return {};
}

// The record's editable fields set from the checked input; description removed when empty.
void fill(JsonObject& record, const Checked& c, std::string_view accountId, std::string_view now) {
  // Sets only what an edit may change; id and createdAt are left to addExpense, which is how an
  // edited record keeps them.
  record["title"] = c.title;
  record["amount"] = moneyJson(c.amount);
  record["accountId"] = accountId;
  record["jalaliDate"] = c.date;
  if (c.description.empty())
    record.erase("description");
  else
    record["description"] = c.description;
  record["updatedAt"] = now;
}

JsonArray::iterator findExpense(JsonArray& expenses, std::string_view id) {
  // Without this, an empty id would match a record whose stored id is an empty text.
  if (id.empty()) return expenses.end();
  for (auto it = expenses.begin(); it != expenses.end(); ++it)
    if (it->is_object() && jsonString(it->get_object(), "id") == id) return it;
  return expenses.end();
}

}  // namespace

ExpenseRecord readExpense(const JsonObject& r) {
  ExpenseRecord e;
  e.id = std::string(jsonString(r, "id"));
  e.title = std::string(jsonString(r, "title"));
  e.amount = moneyOf(r, "amount");
  e.accountId = std::string(jsonString(r, "accountId"));
  e.jalaliDate = std::string(jsonString(r, "jalaliDate"));
  e.description = std::string(jsonString(r, "description"));
  return e;
}

std::string addExpense(JsonArray& accounts, JsonArray& expenses, const ExpenseInput& in, std::string_view now,
                       std::string* newIdOut) {
  Checked c;
  if (auto e = check(accounts, in, c); !e.empty()) return e;
  addToAccount(accounts, in.accountId, -c.amount);
  std::string id = store::newId("ex");
  JsonObject record{{"id", id}};
  fill(record, c, in.accountId, now);
  record["createdAt"] = now;
  // The front is the place of the newest record. The insert shifts the others, so iterators into
  // the list do not survive it.
  expenses.insert(expenses.begin(), Json(std::move(record)));
  // The id is moved out only here, after the record has been given its own copy.
  if (newIdOut) *newIdOut = std::move(id);
  return {};
}

std::string editExpense(JsonArray& accounts, JsonArray& expenses, std::string_view id, const ExpenseInput& in,
                        std::string_view now) {
  auto it = findExpense(expenses, id);
  if (it == expenses.end()) return i18n::t("errors.noRecord");
  Checked c;
  if (auto e = check(accounts, in, c); !e.empty()) return e;
  JsonObject& record = it->as_object();
  // Read into a copy before fill overwrites the record, since the old account and amount are
  // needed to undo the first payment.
  ExpenseRecord old = readExpense(record);
  // Both apply when the account stays: it gets the old amount back and pays the new one.
  addToAccount(accounts, old.accountId, old.amount);
  // If the old expense took 50 and the new one is 80, the same account gets 50 and pays 80, a net
  // change of -30. With another account, the old one gains 50 and the new one loses 80.
  addToAccount(accounts, in.accountId, -c.amount);
  fill(record, c, in.accountId, now);
  return {};
}

std::string deleteExpense(JsonArray& accounts, JsonArray& expenses, std::string_view id, JsonObject* removed) {
  auto it = findExpense(expenses, id);
  if (it == expenses.end()) return i18n::t("errors.noRecord");
  // The account and amount are read while the record is still in the list; erasing it ends the
  // iterator's use, so the copy for the caller is made before that too.
  ExpenseRecord old = readExpense(it->as_object());
  addToAccount(accounts, old.accountId, old.amount);
  if (removed) *removed = it->as_object();
  expenses.erase(it);
  return {};
}

}  // namespace veldo::accounting
