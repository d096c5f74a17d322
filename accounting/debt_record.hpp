#pragma once
// A manual debt or receivable as the books read it (the `debts` store): the one place
// that knows its fields. Records are written by recordManualDebt.
#include <string>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

struct DebtRecord {
  std::string id;
  std::string person;    // as stored (not trimmed)
  bool payable = false;  // kind "payable" (we owe); anything else is a receivable
  double amount = 0;     // round2; 0 when missing or not a number
  std::string jalaliDate;
  std::string description;
};

DebtRecord readDebt(const JsonObject& record);

}  // namespace veldo::accounting
