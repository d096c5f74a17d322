#include "accounting/credit_records.hpp"

#include "accounting/money.hpp"

namespace veldo::accounting {

namespace {
std::string text(const JsonObject& r, std::string_view field) { return std::string(jsonString(r, field)); }
}  // namespace

ServiceSaleRecord readServiceSale(const JsonObject& r) {
  return {text(r, "person"), moneyOf(r, "amount"), moneyOf(r, "cash"), text(r, "jalaliDate")};
}

ChequeRecord readCheque(const JsonObject& r) {
  return {text(r, "person"),     jsonString(r, "kind") == "issued",
          text(r, "status"),     moneyOf(r, "amount"),
          text(r, "jalaliDate"), text(r, "dueDate"),
          text(r, "recoveredAt")};
}

InstallmentRecord readInstallment(const JsonObject& r) {
  return {text(r, "person"), jsonString(r, "kind") == "payable", moneyOf(r, "grand"), text(r, "jalaliDate")};
}

}  // namespace veldo::accounting
