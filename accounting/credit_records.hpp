#pragma once
// Service sales, cheques and instalment plans as the books read them: only the fields
// that move a party's balance. The one place in the books that knows these records'
// fields.
#include <string>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

// A sale of a service (`service_sales`): what was not paid in cash is owed.
struct ServiceSaleRecord {
  std::string person;
  double amount = 0, cash = 0;  // round2; 0 when missing or not a number
  std::string jalaliDate;
};
ServiceSaleRecord readServiceSale(const JsonObject& record);

// A cheque (`cheques`): received from a party or issued to one.
struct ChequeRecord {
  std::string person;
  bool issued = false;  // kind "issued"; anything else was received
  std::string status;   // "bounced", "recovered", …
  double amount = 0;
  std::string jalaliDate, dueDate, recoveredAt;
};
ChequeRecord readCheque(const JsonObject& record);

// An instalment plan (`installments`): its grand total is owed one way or the other.
struct InstallmentRecord {
  std::string person;
  bool payable = false;  // kind "payable"; anything else is receivable
  double grand = 0;
  std::string jalaliDate;
};
InstallmentRecord readInstallment(const JsonObject& record);

}  // namespace veldo::accounting
