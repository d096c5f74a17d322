#pragma once
// Expenses paid from a money account (store `expenses`, newest first): rent, bills and,
// through staff payroll, salaries. An expense takes its amount from its account while it
// exists; editing moves the money with it, deleting gives it back.
//
// A function that can fail returns the message text and leaves the lists untouched; an
// empty text means it succeeded.
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

struct ExpenseInput {
  std::string title;
  double amount = 0;
  std::string accountId;
  std::string date;  // as typed in the current language's calendar
  std::string description;
};

// An expense record as the books read it.
struct ExpenseRecord {
  std::string id;
  std::string title;
  double amount = 0;  // round2; 0 when missing or not a number
  std::string accountId;
  std::string jalaliDate;
  std::string description;
};

ExpenseRecord readExpense(const JsonObject& record);

// Checks in order `errors.needTitle` (trimmed title), `errors.badAmount` (round2 of the
// amount not above 0), `errors.badDate`, `errors.noAccount`. The account pays the amount
// and the record (a new `ex` id, created at `now`) goes to the front; its id is given in
// `newIdOut`.
std::string addExpense(JsonArray& accounts, JsonArray& expenses, const ExpenseInput& in, std::string_view now,
                       std::string* newIdOut = nullptr);

// `errors.noRecord` for an unknown id, then the checks of addExpense. The old account gets
// the old amount back (when it still exists) and the new one pays the new amount; the
// record keeps its place, id and creation time.
std::string editExpense(JsonArray& accounts, JsonArray& expenses, std::string_view id, const ExpenseInput& in,
                        std::string_view now);

// `errors.noRecord` for an unknown id (nothing changes). Otherwise the amount goes back to
// the expense's account (when it still exists) and the record leaves the list, given in
// `removed` for the deletion outbox.
std::string deleteExpense(JsonArray& accounts, JsonArray& expenses, std::string_view id, JsonObject* removed = nullptr);

}  // namespace veldo::accounting
