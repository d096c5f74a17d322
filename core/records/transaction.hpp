#pragma once
// A stock movement as the modules read it. This is the one place that knows the field
// names of a transaction record: every module (stock, club, books, shell) reads through
// it, so a record's shape is decided once and no reader depends on how its text is
// written (key order, blanks, escapes). It only reads: records are written by the stock
// rules as JSON objects, which keep the fields this struct does not know.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::records {

// The money side of a priced movement; all zero on an unpriced one.
struct TransactionMoney {
  double amount = 0;  // payable total (after discount and tax)
  double cash = 0;    // the part settled through the account; the rest is credit
  std::string accountId;
  std::string person;  // counterparty name
  double discount = 0;
  double discountPct = 0;
  double tax = 0;
  double taxPct = 0;
};

// One ingredient taken from stock by a menu sale (entries without a product or a
// readable quantity are left out).
struct ConsumedItem {
  std::string productId;
  double qty = 0;
};

struct Transaction {
  std::string id;
  std::string kind;  // "in" or "out"
  std::string productId;
  double qty = 0;  // missing or not a number → 0
  std::string jalaliDate;
  std::string description;  // the note
  TransactionMoney money;
  std::string invoiceNo;
  std::string coupon;
  // A menu sale records the ingredients it took; hasConsumed tells an empty list from none.
  bool hasConsumed = false;
  std::vector<ConsumedItem> consumed;
  std::string createdAt;
  std::string updatedAt;
  bool edited = false;
  std::string editedAt;
  bool refunded = false;
  // What returns to stock have given back of a dispatch (a refund after a return then
  // moves money only).
  double returnedQty = 0;
  std::string actor;

  bool isIn() const { return kind == "in"; }
  bool isOut() const { return kind == "out"; }
  // A movement that moved money (its amount is above 0).
  bool priced() const { return money.amount > 0; }
  // A priced dispatch.
  bool isSale() const { return isOut() && priced(); }
};

// Reads a transaction from its object; never throws. A field of the wrong type reads as
// missing: an empty text, a number 0 (a number given as text, "2.5", included, as every
// reader of records in the program takes it), a flag false.
Transaction readTransaction(const JsonObject& record);

// Reads a transaction from its JSON text; nothing when the text is not a JSON object.
// The text is parsed into a small buffer on the stack that is dropped whole, so reading
// a million records costs no million rounds of small allocations.
std::optional<Transaction> parseTransaction(std::string_view text);

}  // namespace veldo::records
