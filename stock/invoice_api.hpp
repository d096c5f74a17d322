#pragma once
// The invoice of a priced transaction, as the invoice view shows it and as PDF files.
// Refused while the `inventory` section is locked; sellers are refused purchase invoices
// (they carry buy prices); a record without an amount above 0 has no invoice.
//
//   invoice.view {id} → {kind: "out"|"in", refunded, document, receipt, shop: {name, phone}}
//       document: the A4 invoice, receipt: the thermal receipt (document.hpp toJson)
//   invoice.pdf {id} → pdfReply of the invoice (veldo-invoice-<number>.pdf)
//   invoice.receiptPdf {id} → pdfReply of the receipt on its 80 mm roll (veldo-receipt-<number>.pdf)
namespace veldo::api {
class Registry;
}

namespace veldo::stock {

void registerInvoiceApi(api::Registry& registry);

}  // namespace veldo::stock
