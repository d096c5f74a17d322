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
  std::string status;   // "pending", "done", "bounced", "recovered"
  double amount = 0;
  std::string jalaliDate, dueDate, recoveredAt;
  std::string id, bank, serial, accountId, description;
  int remindDays = 0;  // whole, 0 or more; 0 when missing
};
ChequeRecord readCheque(const JsonObject& record);

// An instalment plan (`installments`): its grand total is owed one way or the other.
struct InstallmentRecord {
  std::string person;
  bool payable = false;  // kind "payable"; anything else is receivable
  double grand = 0;
  std::string jalaliDate;
  std::string id, mode, startDate, description, productId, productName;
  double total = 0, markupPct = 0, qty = 0;
  int count = 0, intervalDays = 0;
  bool chequeMode() const { return mode == "cheque"; }
};
InstallmentRecord readInstallment(const JsonObject& record);

// One instalment of a plan (`installs`).
struct InstalmentRecord {
  std::string id, planId, dueDate, status, chequeId, doneAt;
  int n = 0;
  double amount = 0;
  bool done() const { return status == "done"; }
};
InstalmentRecord readInstalment(const JsonObject& record);

}  // namespace veldo::accounting
