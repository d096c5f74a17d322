/*
 * Turns stored JSON records into plain structs, one reader per kind of record. Texts are copied
 * into owned strings, money goes through moneyOf and whole numbers through a local helper that
 * falls back to 0. The readers refuse nothing: an odd field becomes a default value, and judging
 * it is left to the caller.
 */
#include "accounting/credit_records.hpp"

#include <cmath>

#include "accounting/money.hpp"

namespace veldo::accounting {

namespace {
std::string text(const JsonObject& r, std::string_view field) { return std::string(jsonString(r, field)); }
// A whole number field, 0 when missing, not a number or below 0.
int whole(const JsonObject& r, std::string_view field) {
  // The range is tested before the cast because converting a double that does not fit an int is
  // undefined. So 12.9 gives 12, while -3, NaN and 1e9 itself all give 0.
  double v = jsonNumberOr(r, field, 0);
  return std::isfinite(v) && v > 0 && v < 1e9 ? static_cast<int>(std::floor(v)) : 0;
}
}  // namespace

ServiceSaleRecord readServiceSale(const JsonObject& r) {
  // The values are matched to the struct by position, so this order must follow the order of the
  // fields in ServiceSaleRecord: amount and cash have the same type, and a swap would compile.
  return {text(r, "person"), moneyOf(r, "amount"), moneyOf(r, "cash"), text(r, "jalaliDate")};
}

ChequeRecord readCheque(const JsonObject& r) {
  ChequeRecord c;
  c.person = text(r, "person");
  c.issued = jsonString(r, "kind") == "issued";
  c.status = text(r, "status");
  c.amount = moneyOf(r, "amount");
  c.jalaliDate = text(r, "jalaliDate");
  c.dueDate = text(r, "dueDate");
  c.recoveredAt = text(r, "recoveredAt");
  c.id = text(r, "id");
  c.bank = text(r, "bank");
  c.serial = text(r, "serial");
  c.accountId = text(r, "accountId");
  c.description = text(r, "description");
  c.remindDays = whole(r, "remindDays");
  return c;
}

InstallmentRecord readInstallment(const JsonObject& r) {
  InstallmentRecord i;
  i.person = text(r, "person");
  // The comparison is exact, so a missing or differently spelled kind falls on the receivable
  // side.
  i.payable = jsonString(r, "kind") == "payable";
  i.grand = moneyOf(r, "grand");
  i.jalaliDate = text(r, "jalaliDate");
  i.id = text(r, "id");
  i.mode = text(r, "mode");
  i.startDate = text(r, "startDate");
  i.description = text(r, "description");
  i.productId = text(r, "productId");
  i.productName = text(r, "productName");
  i.total = moneyOf(r, "total");
  // The percentage and the quantity are taken as plain numbers: unlike count and intervalDays they
  // keep fractions, and negative values pass through.
  i.markupPct = jsonNumberOr(r, "markupPct", 0);
  i.qty = jsonNumberOr(r, "qty", 0);
  i.count = whole(r, "count");
  i.intervalDays = whole(r, "intervalDays");
  return i;
}

InstalmentRecord readInstalment(const JsonObject& r) {
  InstalmentRecord i;
  i.id = text(r, "id");
  i.planId = text(r, "planId");
  i.dueDate = text(r, "dueDate");
  i.status = text(r, "status");
  i.chequeId = text(r, "chequeId");
  i.doneAt = text(r, "doneAt");
  i.n = whole(r, "n");
  i.amount = moneyOf(r, "amount");
  return i;
}

}  // namespace veldo::accounting
