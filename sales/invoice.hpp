#pragma once
// A sale or a purchase as a printable invoice and as a narrow thermal receipt. Pure:
// the facts around the record (its product, the person's customer number, the shop) are
// given by the caller, so every sale flow (stock, hall, services, batch) builds its
// invoice the same way. Texts are in the current language with its digits.
#include <optional>
#include <string>

#include "core/records/transaction.hpp"
#include "sales/document.hpp"

namespace veldo::sales {

// The figures of an invoice, from the stored money of the record.
struct InvoiceFigures {
  double amount = 0;     // A: the payable total
  double discount = 0;   // D, never below 0
  double tax = 0;        // T, never below 0
  double gross = 0;      // G = A + D − T: the price of the line before discount and tax
  double unitPrice = 0;  // U = G ÷ qty when both are above 0, else 0
};
InvoiceFigures invoiceFigures(const records::Transaction& txn);

// The invoice number as shown: the record's number, or the last 6 characters of its id
// when it has none (ASCII digits; the documents show them in the language's digits).
std::string invoiceNumber(const records::Transaction& txn);

// What the invoice shows besides the record. Empty texts are "not known".
struct InvoiceFacts {
  std::string productName;  // empty when the product is gone
  std::string unit, subUnit;
  double subFactor = 0;
  std::string supplier;              // the product's supplier
  std::optional<double> customerNo;  // of the trimmed person, when the person has one
  std::string shopName, shopPhone;
  std::string footer;  // invoiceFooter (shop.hpp): printed under a sale
};

// The A4 invoice: header (shop, else person, else supplier, else "—"; the phone under
// it), the title, the refunded line, number and date, the party and the note, the table
// with its discount, tax and payable rows, the signature line and, for a sale, the footer.
Document invoiceDocument(const records::Transaction& txn, const InvoiceFacts& facts);

// The thermal receipt, drawn on the receipt paper (Paper::receipt).
Document receiptDocument(const records::Transaction& txn, const InvoiceFacts& facts);

}  // namespace veldo::sales
