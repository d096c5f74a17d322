/*
 * Copies a stored debt into a struct that owns its texts, with the amount read through moneyOf and
 * any kind but "payable" taken as a receivable.
 */
#include "accounting/debt_record.hpp"

#include "accounting/money.hpp"

namespace veldo::accounting {

DebtRecord readDebt(const JsonObject& r) {
  DebtRecord d;
  d.id = std::string(jsonString(r, "id"));
  d.person = std::string(jsonString(r, "person"));
  d.payable = jsonString(r, "kind") == "payable";
  d.amount = moneyOf(r, "amount");
  d.jalaliDate = std::string(jsonString(r, "jalaliDate"));
  d.description = std::string(jsonString(r, "description"));
  return d;
}

}  // namespace veldo::accounting
