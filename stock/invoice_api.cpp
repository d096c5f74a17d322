/*
 * Turns one stored transaction into its invoice, returned as JSON models for the view or as a PDF
 * reply. The registered operations all go through loadInvoice, which checks access, reads the
 * record and gathers the product, customer and shop facts. Its variant holds either that bundle or
 * a finished refusal, which the operations return unchanged. The view and the PDFs build their
 * documents from the same transaction and facts, so they show the same figures.
 */
#include "stock/invoice_api.hpp"

#include <variant>

#include "accounting/customer_numbers.hpp"
#include "accounting/persons.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/records/transaction.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "sales/documents_api.hpp"
#include "sales/invoice.hpp"
#include "sales/shop.hpp"
#include "stock/stock_store.hpp"

namespace veldo::stock {

namespace {

constexpr std::string_view kSection = "inventory";

struct Invoice {
  records::Transaction txn;
  sales::InvoiceFacts facts;
  sales::Shop shop;
};

// The record and what its invoice shows, or the refusal.
std::variant<Invoice, Json> loadInvoice(api::Context& ctx, const JsonObject& body) {
  // Checked before the store is read, so a locked section answers alike whether or not the id
  // exists.
  if (auto r = locks::refuseSection(ctx, kSection)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  auto record = ctx.store.getRecord(store::workspaceKey(wid, "transactions"), api::bodyText(body, "id"));
  if (!record) return api::fail(i18n::t("errors.noRecord"));
  Invoice inv{records::readTransaction(*record), {}, sales::loadShop(ctx.store)};
  const records::Transaction& txn = inv.txn;
  // The direction is known only once the record is read. Testing it before the price means a
  // seller who asks for an unpriced purchase still gets the role refusal.
  if (txn.isIn() && locks::isSeller(ctx.store)) return api::fail(i18n::t("role.locked"));
  if (!txn.priced()) return api::fail(i18n::t("invoice.notPriced"));

  ProductTable products = loadProducts(ctx.store, wid, {txn.productId});
  // A deleted product is no refusal: the product facts keep their defaults and the invoice is
  // still built.
  if (const Product* p = products.find(txn.productId)) {
    inv.facts.productName = p->name;
    inv.facts.unit = p->unit;
    inv.facts.subUnit = p->subUnit;
    inv.facts.subFactor = p->subFactor;
    inv.facts.supplier = p->seller;
  }
  // Trimmed before the lookup, so a stored " Sara " finds the person "Sara". With no match,
  // customerNo keeps its default.
  std::string person(i18n::trimSpace(txn.money.person));
  if (!person.empty()) {
    JsonArray persons = loadPersonFor(ctx.store, wid, person);
    if (const JsonObject* p = accounting::personNamed(persons, person))
      inv.facts.customerNo = accounting::customerNoOf(*p);
  }
  inv.facts.shopName = inv.shop.name;
  inv.facts.shopPhone = inv.shop.phone;
  inv.facts.footer = sales::invoiceFooter(inv.shop);
  return inv;
}

Json viewOp(api::Context& ctx, const JsonObject& body) {
  auto loaded = loadInvoice(ctx, body);
  if (auto* refused = std::get_if<Json>(&loaded)) return *refused;
  const Invoice& inv = std::get<Invoice>(loaded);
  return api::ok(JsonObject{
      {"kind", inv.txn.isIn() ? "in" : "out"},
      {"refunded", inv.txn.refunded},
      {"document", sales::toJson(sales::invoiceDocument(inv.txn, inv.facts))},
      {"receipt", sales::toJson(sales::receiptDocument(inv.txn, inv.facts))},
      {"shop", JsonObject{{"name", inv.shop.name}, {"phone", inv.shop.phone}}},
  });
}

Json pdfOp(api::Context& ctx, const JsonObject& body, bool receipt) {
  auto loaded = loadInvoice(ctx, body);
  if (auto* refused = std::get_if<Json>(&loaded)) return *refused;
  const Invoice& inv = std::get<Invoice>(loaded);
  std::string no = sales::invoiceNumber(inv.txn);
  if (receipt) return sales::pdfReply(ctx, sales::receiptDocument(inv.txn, inv.facts), "veldo-receipt-" + no);
  return sales::pdfReply(ctx, sales::invoiceDocument(inv.txn, inv.facts), "veldo-invoice-" + no);
}

}  // namespace

void registerInvoiceApi(api::Registry& registry) {
  registry.add("invoice.view", viewOp);
  registry.add("invoice.pdf", [](api::Context& ctx, const JsonObject& body) { return pdfOp(ctx, body, false); });
  registry.add("invoice.receiptPdf", [](api::Context& ctx, const JsonObject& body) { return pdfOp(ctx, body, true); });
}

}  // namespace veldo::stock
