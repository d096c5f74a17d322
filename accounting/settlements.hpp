#pragma once
// Money moving between the shop, its accounts and its parties. Every selling or buying
// module changes balances only through these functions:
//
//   event                          account        person
//   sale (out): cash / credit      + cash         + credit
//   purchase (in): cash / credit   − cash         − credit
//   settlement receive / pay       ± amount       ∓ amount
//   manual debt receivable/payable   —            ± amount
//   refund of a sale               − cash         − credit
//
// A function that can fail returns the message text and changes none of the lists;
// an empty text means it succeeded.
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

// The money side of a priced stock movement, a service sale or a refund.
struct StockMoney {
  double amount = 0;
  double cash = 0;
  std::string accountId;
  std::string person;
};

// kind "in" (purchase) or "out" (sale; service sales count as one). A rounded amount of
// 0 changes nothing; `errors.moneyNegative`, `errors.noAccount`, `errors.creditNoPerson`.
// The cash part is clamped to 0..amount.
std::string applyStockMoney(std::string_view kind, JsonArray& accounts, JsonArray& persons, const StockMoney& m);

// `errors.refundNoMoney` for an amount of 0 or less. The account (when given) loses the
// cash part, the person (when given) the credit part.
std::string applyRefundMoney(JsonArray& accounts, JsonArray& persons, const StockMoney& m);

struct SettlementInput {
  std::string person;
  std::string direction;  // "receive" or "pay"
  double amount = 0;
  std::string accountId;
  std::string date;  // as typed in the current language's calendar
  std::string description;
};

// `errors.needPerson`, `errors.badAmount`, `errors.badDate`, `errors.noAccount`, in that
// order. Puts a payment record (created at `now`) at the front of `payments`.
std::string recordSettlement(JsonArray& accounts, JsonArray& persons, JsonArray& payments, const SettlementInput& in,
                             std::string_view now);

// A settlement split over two accounts: total − share on the first, then the share on the
// second (two payments). `accounting.splitBad` unless 0 < share < total,
// `accounting.splitNeedDiff` when the second account is missing or the first one.
std::string recordSplitSettlement(JsonArray& accounts, JsonArray& persons, JsonArray& payments,
                                  const SettlementInput& in, std::string_view secondAccountId, double share,
                                  std::string_view now);

struct ManualDebtInput {
  std::string person;
  std::string kind;  // "receivable" or "payable"
  double amount = 0;
  std::string date;
  std::string description;
};
// The person, amount and date checks of a settlement; no money moves.
std::string recordManualDebt(JsonArray& persons, JsonArray& debts, const ManualDebtInput& in, std::string_view now);

// The counted cash per day (store `cashcounts`): entries that are not finite numbers
// are dropped.
JsonObject readCashCounts(const Json& stored);
void setCashCount(JsonObject& counts, std::string_view date, double amount);
// A day's counted cash as typed: `errors.badDate` for an empty or invalid date,
// `errors.moneyNegative` below zero (a count is what lies in the drawer); otherwise the
// rounded amount is set under the stored Jalali date, replacing that day's earlier count.
std::string countCash(JsonObject& counts, std::string_view date, double amount);

}  // namespace veldo::accounting
