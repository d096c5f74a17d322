/*
 * Copies a stored payment field by field into a struct that owns its texts, so the result stays
 * usable after the JSON it came from is gone.
 */
#include "accounting/payment_record.hpp"

#include "accounting/money.hpp"

namespace veldo::accounting {

PaymentRecord readPayment(const JsonObject& r) {
  PaymentRecord p;
  p.id = std::string(jsonString(r, "id"));
  p.person = std::string(jsonString(r, "person"));
  p.pay = jsonString(r, "direction") == "pay";
  p.amount = moneyOf(r, "amount");
  p.accountId = std::string(jsonString(r, "accountId"));
  p.jalaliDate = std::string(jsonString(r, "jalaliDate"));
  p.description = std::string(jsonString(r, "description"));
  return p;
}

}  // namespace veldo::accounting
