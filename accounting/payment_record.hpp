#pragma once
// A settlement with a party as the books read it (the `payments` store): the one place
// that knows a payment record's fields. Records are written by recordSettlement.
#include <string>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

struct PaymentRecord {
  std::string id;
  std::string person;  // as stored (not trimmed)
  bool pay = false;    // direction "pay" (we paid them); anything else is a receipt
  double amount = 0;   // round2; 0 when missing or not a number
  std::string accountId;
  std::string jalaliDate;
  std::string description;
};

PaymentRecord readPayment(const JsonObject& record);

}  // namespace veldo::accounting
