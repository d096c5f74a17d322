/*
 * Builds two printable layouts, a full invoice and a narrow receipt, from one transaction and the
 * facts supplied with it. Both take their money from invoiceFigures and share the helpers for
 * title, party, number and quantity, so a change there shows on both. They only append blocks to a
 * Document, in the order they are to be printed; drawing happens elsewhere. Unknown names become a
 * dash, and discount and tax lines appear only when their figure is above zero.
 */
#include "sales/invoice.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::sales {

namespace {

constexpr std::string_view kNone = "—";
constexpr std::size_t kIdTail = 6;

// Tests for empty only, so callers trim first; a text of blanks would otherwise be printed as it
// is.
std::string orNone(std::string_view text) { return text.empty() ? std::string(kNone) : std::string(text); }

std::string trimmed(std::string_view text) { return std::string(i18n::trimSpace(text)); }

std::string labelled(std::string_view key, std::string_view value) { return i18n::t(key) + ": " + std::string(value); }

// "Customer: Ali #105" (sale) or "Supplier: …" (purchase): the person, else the
// product's supplier, else "—", and the customer number when known.
std::string partyLine(const records::Transaction& txn, const InvoiceFacts& facts) {
  std::string person = trimmed(txn.money.person);
  std::string party = orNone(!person.empty() ? person : trimmed(facts.supplier));
  // Added whichever name was chosen above, even the dash, so the caller leaves customerNo unset
  // when there is no person.
  if (facts.customerNo) party += " #" + i18n::localDigits(i18n::numberText(*facts.customerNo));
  return labelled(txn.isIn() ? "invoice.supplier" : "invoice.customer", party);
}

std::string titleOf(const records::Transaction& txn) {
  return i18n::t(txn.isIn() ? "invoice.buyTitle" : "invoice.title");
}

// "Discount (10٪)" when a percent is stored, else "Discount".
std::string withPercent(std::string_view key, double pct) {
  std::string label = i18n::t(key);
  // The percent is only part of the label. The sum beside it comes from the stored money, and
  // neither is computed from the other.
  if (pct > 0) label += " (" + i18n::formatPercent(pct) + ")";
  return label;
}

std::string quantityText(const records::Transaction& txn, const InvoiceFacts& facts) {
  return i18n::formatQtyWithSub(txn.qty, facts.unit, facts.subUnit, facts.subFactor);
}

// The number kept left to right inside a right-to-left line ("1405-000001-JC").
std::string numberText(const records::Transaction& txn) {
  // U+2066 opens a left-to-right isolate and U+2069 closes it. They are added here so that
  // invoiceNumber itself stays free of invisible marks.
  return "\u2066" + i18n::localDigits(invoiceNumber(txn)) + "\u2069";
}

std::string refundedLine() { return "— " + i18n::t("archive.refunded") + " —"; }

}  // namespace

InvoiceFigures invoiceFigures(const records::Transaction& txn) {
  InvoiceFigures f;
  f.amount = i18n::round2(txn.money.amount);
  f.discount = std::max(0.0, i18n::round2(txn.money.discount));
  f.tax = std::max(0.0, i18n::round2(txn.money.tax));
  // Rounded again because adding and subtracting binary fractions can leave a tiny remainder.
  f.gross = i18n::round2(f.amount + f.discount - f.tax);
  // The quantity test prevents a division by zero, and the gross test a negative price. The
  // rounded price need not multiply back to the gross: 0.25 for 2 gives 0.13 each.
  f.unitPrice = txn.qty > 0 && f.gross > 0 ? i18n::round2(f.gross / txn.qty) : 0;
  return f;
}

std::string invoiceNumber(const records::Transaction& txn) {
  std::string no = trimmed(txn.invoiceNo);
  if (!no.empty()) return no;
  // The last characters, counted as characters so that a damaged id never splits one.
  std::vector<std::size_t> starts;
  // Notes the byte offset where each character begins. For "t_1734500000_ab12cd34", 21 characters,
  // the sixth from the end starts at offset 15, giving "12cd34".
  for (std::size_t i = 0; i < txn.id.size();) {
    starts.push_back(i);
    i18n::nextCodePoint(txn.id, i);
  }
  // Besides keeping a short id whole, this stops the unsigned subtraction below from wrapping
  // round.
  if (starts.size() <= kIdTail) return txn.id;
  return txn.id.substr(starts[starts.size() - kIdTail]);
}

Document invoiceDocument(const records::Transaction& txn, const InvoiceFacts& facts) {
  std::string person = trimmed(txn.money.person);
  // Each candidate is trimmed before it is tested, so a shop name made of blanks falls through to
  // the person and then the supplier.
  std::string head = trimmed(facts.shopName);
  if (head.empty()) head = person;
  if (head.empty()) head = trimmed(facts.supplier);
  Document doc = makeDocument(orNone(head), i18n::localDigits(trimmed(facts.shopPhone)));
  InvoiceFigures f = invoiceFigures(txn);

  doc.blocks.push_back(TextBlock{titleOf(txn), true, 18, Align::center});
  if (txn.isOut() && txn.refunded) doc.blocks.push_back(TextBlock{refundedLine(), true, 13, Align::center});
  doc.blocks.push_back(KeyValueBlock{{
      {labelled("invoice.no", numberText(txn)), labelled("invoice.date", i18n::showDateLong(txn.jalaliDate))},
      {partyLine(txn, facts), trimmed(txn.description)},
  }});

  TableBlock table;
  std::string qtyHead = i18n::t("invoice.qty");
  if (!trimmed(facts.unit).empty()) qtyHead += " (" + trimmed(facts.unit) + ")";
  table.head = {i18n::t("invoice.product"), qtyHead, i18n::t("invoice.price"), i18n::t("invoice.total")};
  table.align = {Align::start, Align::start, Align::end, Align::end};
  table.rows.push_back({orNone(trimmed(facts.productName)), quantityText(txn, facts), i18n::formatMoney(f.unitPrice),
                        i18n::formatMoney(f.gross)});
  // Discount and tax are shown as positive sums, and the two empty cells keep them in the total
  // column. Reading down, 100 less 15 plus 7.65 gives the payable 92.65.
  if (f.discount > 0)
    table.rows.push_back(
        {withPercent("invoice.discount", txn.money.discountPct), "", "", i18n::formatMoney(f.discount)});
  if (f.tax > 0) table.rows.push_back({withPercent("invoice.tax", txn.money.taxPct), "", "", i18n::formatMoney(f.tax)});
  // A footer row rather than a plain one, because the PDF drawing sets footer rows in bold under a
  // heavy line.
  table.footer.push_back({i18n::t("invoice.payable"), "", "", i18n::formatMoney(f.amount)});
  doc.blocks.push_back(std::move(table));

  doc.blocks.push_back(KeyValueBlock{{{i18n::t("invoice.signSeller"), i18n::t("invoice.signBuyer")}}});
  if (txn.isOut()) {
    doc.blocks.push_back(RuleBlock{true});
    doc.blocks.push_back(TextBlock{facts.footer, false, 12, Align::center});
  }
  return doc;
}

Document receiptDocument(const records::Transaction& txn, const InvoiceFacts& facts) {
  Document doc = makeDocument("", "");
  // The PDF header is skipped only when title, subtitle and brand are all empty, so all three must
  // stay blank here.
  doc.brand.clear();  // no document header: the receipt's own lines carry the shop
  doc.paper = Paper::receipt;
  InvoiceFigures f = invoiceFigures(txn);
  // Both lambdas append to `doc` by reference, so the order of the calls below is the order on the
  // paper.
  auto text = [&doc](std::string t, double size, bool bold = false, Align align = Align::center) {
    doc.blocks.push_back(TextBlock{std::move(t), bold, size, align});
  };
  auto dashed = [&doc] { doc.blocks.push_back(RuleBlock{true}); };

  text(orNone(trimmed(facts.shopName)), 15, true);
  if (!trimmed(facts.shopPhone).empty()) text(i18n::localDigits(trimmed(facts.shopPhone)), 11);
  text(titleOf(txn), 12, true);
  if (txn.isOut() && txn.refunded) text(refundedLine(), 12, true);
  dashed();
  text(labelled("invoice.no", numberText(txn)), 12, false, Align::start);
  text(labelled("invoice.date", i18n::showDateLong(txn.jalaliDate)), 12, false, Align::start);
  dashed();
  text(partyLine(txn, facts), 12, false, Align::start);
  dashed();
  KeyValueBlock lines;
  lines.rows.push_back(
      {orNone(trimmed(facts.productName)) + " × " + quantityText(txn, facts), i18n::formatMoney(f.gross), true});
  if (f.discount > 0)
    lines.rows.push_back({withPercent("invoice.discount", txn.money.discountPct), i18n::formatMoney(f.discount)});
  if (f.tax > 0) lines.rows.push_back({withPercent("invoice.tax", txn.money.taxPct), i18n::formatMoney(f.tax)});
  doc.blocks.push_back(std::move(lines));
  doc.blocks.push_back(RuleBlock{});
  // Prints the stored total, not a sum of the lines above it.
  text(labelled("invoice.payable", i18n::formatMoney(f.amount)), 14, true, Align::start);
  text("Veldo", 11);
  return doc;
}

}  // namespace veldo::sales
