/*
 * Builds invoices and receipts from small hand-made records and inspects the blocks of the
 * resulting documents, without drawing anything. The helpers sale() and rice() supply a record and
 * its facts with several fields left empty, so the fallbacks are exercised unless a test fills
 * them in. blocksOf, texts and hasText then pick out blocks by type or wording. Expected money
 * goes through formatMoney, which keeps these checks independent of how sums are written.
 */
#include "sales/invoice.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"

namespace veldo::sales {
namespace {

// No person, invoice number or percents are set: tests add what they need, and the id is long
// enough for its last six characters to stand in as the number.
records::Transaction sale(double amount, double discount, double tax, double qty) {
  records::Transaction t;
  t.id = "t_1734500000_ab12cd34";
  t.kind = "out";
  t.productId = "rice";
  t.qty = qty;
  t.jalaliDate = "1403/09/28";
  t.money.amount = amount;
  t.money.discount = discount;
  t.money.tax = tax;
  return t;
}

// The shop name is left out on purpose for the heading tests: an invoice then falls back to the
// person or to this supplier.
InvoiceFacts rice() {
  InvoiceFacts f;
  f.productName = "Rice";
  f.unit = "kg";
  f.supplier = "Golestan";
  f.footer = "Thank you";
  return f;
}

// The pointers lead into doc.blocks, so the document must outlive the result and stay unchanged
// meanwhile. Do not pass a temporary.
template <typename T>
std::vector<const T*> blocksOf(const Document& doc) {
  std::vector<const T*> out;
  for (const auto& b : doc.blocks)
    if (const T* v = std::get_if<T>(&b)) out.push_back(v);
  return out;
}

// Copies the strings, so unlike blocksOf it also works on a temporary document.
std::vector<std::string> texts(const Document& doc) {
  std::vector<std::string> out;
  for (const TextBlock* t : blocksOf<TextBlock>(doc)) out.push_back(t->text);
  return out;
}

// Matches the whole text of a block, not a part of it, and looks at TextBlocks only; table cells
// and key–value rows are not searched.
bool hasText(const Document& doc, std::string_view text) {
  for (const auto& t : texts(doc))
    if (t == text) return true;
  return false;
}

class Invoice : public ::testing::Test {
 protected:
  // The language is shared by the whole process and one test switches it to Persian, so it is set
  // again before each test.
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
};

TEST_F(Invoice, FiguresFollowTheStoredMoney) {
  struct Case {
    double amount, discount, tax, qty;
    double unitPrice, gross, payable;
  } cases[] = {
      {92.65, 15, 7.65, 2, 50, 100, 92.65},  // the discount and tax back out of the payable
      {100, -5, -1, 4, 25, 100, 100},        // negative discount and tax count as none
      {0.25, 0, 0, 2, 0.13, 0.25, 0.25},     // the unit price rounds halves up
      {50, 0, 0, 0, 0, 50, 50},              // no quantity: no unit price
      {10, 0, 20, 1, 0, -10, 10},            // a gross below 0 gives no unit price
  };
  // In the last case 10 + 0 − 20 gives a gross of −10, which is kept as it is while the unit price
  // falls to 0.
  for (const auto& c : cases) {
    InvoiceFigures f = invoiceFigures(sale(c.amount, c.discount, c.tax, c.qty));
    EXPECT_DOUBLE_EQ(f.unitPrice, c.unitPrice) << c.amount;
    EXPECT_DOUBLE_EQ(f.gross, c.gross) << c.amount;
    EXPECT_DOUBLE_EQ(f.amount, c.payable) << c.amount;
  }
}

TEST_F(Invoice, NumberIsTheInvoiceNumberOrTheEndOfTheId) {
  records::Transaction t = sale(10, 0, 0, 1);
  // The blanks around the number must be trimmed away.
  t.invoiceNo = " 1403-0012 ";
  EXPECT_EQ(invoiceNumber(t), "1403-0012");
  t.invoiceNo = "";
  EXPECT_EQ(invoiceNumber(t), "12cd34");
  // Shorter than six characters, so the id is returned whole.
  t.id = "t9";
  EXPECT_EQ(invoiceNumber(t), "t9");
}

TEST_F(Invoice, SaleInvoiceShowsTheLineTheDiscountTaxAndPayable) {
  records::Transaction t = sale(92.65, 15, 7.65, 2);
  // The percents only feed the labels: 13.95 is printed as stored, although the discount is 15 on
  // a gross of 100.
  t.money.discountPct = 13.95;
  t.money.taxPct = 9;
  t.money.person = " Sara ";
  t.description = "for the party";
  InvoiceFacts facts = rice();
  facts.customerNo = 105;
  Document doc = invoiceDocument(t, facts);

  EXPECT_EQ(doc.title, "Sara");  // no shop name: the person
  EXPECT_EQ(doc.paper, Paper::a4);
  EXPECT_TRUE(hasText(doc, "Sales invoice"));
  EXPECT_FALSE(hasText(doc, "— Refunded —"));
  auto rows = blocksOf<KeyValueBlock>(doc);
  // The first key–value block holds number, date, party and note, the second the signatures.
  // ASSERT rather than EXPECT, because the indexing below needs both.
  ASSERT_GE(rows.size(), 2u);
  // The isolate marks around the number are part of the expected text.
  EXPECT_EQ(rows[0]->rows[0].key, "No.: \u206612cd34\u2069");  // no invoice number: the end of the id
  EXPECT_EQ(rows[0]->rows[1].key, "Customer: Sara #105");
  EXPECT_EQ(rows[0]->rows[1].value, "for the party");
  EXPECT_EQ(rows[1]->rows[0].key, "Supplier signature");
  EXPECT_EQ(rows[1]->rows[0].value, "Buyer signature");

  auto tables = blocksOf<TableBlock>(doc);
  ASSERT_EQ(tables.size(), 1u);
  const TableBlock& table = *tables[0];
  EXPECT_EQ(table.head, (std::vector<std::string>{"Item", "Qty (kg)", "Amount", "Total"}));
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0], (std::vector<std::string>{"Rice", "2 kg", i18n::formatMoney(50), i18n::formatMoney(100)}));
  EXPECT_EQ(table.rows[1], (std::vector<std::string>{"Discount (13.95%)", "", "", i18n::formatMoney(15)}));
  EXPECT_EQ(table.rows[2], (std::vector<std::string>{"Tax (9%)", "", "", i18n::formatMoney(7.65)}));
  EXPECT_EQ(table.footer, (std::vector<std::vector<std::string>>{{"Payable", "", "", i18n::formatMoney(92.65)}}));

  // The footer closes a sale, under a dashed rule.
  ASSERT_GE(doc.blocks.size(), 2u);
  // The footer text is the last block, so its rule must be the one just before it.
  const auto* rule = std::get_if<RuleBlock>(&doc.blocks[doc.blocks.size() - 2]);
  ASSERT_TRUE(rule);
  EXPECT_TRUE(rule->dashed);
  EXPECT_EQ(texts(doc).back(), "Thank you");

  t.refunded = true;
  // The document is a snapshot of the record, so it has to be built again for the refund to show.
  EXPECT_TRUE(hasText(invoiceDocument(t, facts), "— Refunded —"));
}

TEST_F(Invoice, PurchaseFallsBackToTheSupplierAndHasNoFooter) {
  records::Transaction t = sale(300, 0, 0, 3);
  t.kind = "in";
  t.refunded = true;  // only a sale shows the refunded line
  InvoiceFacts facts = rice();
  Document doc = invoiceDocument(t, facts);
  EXPECT_EQ(doc.title, "Golestan");
  EXPECT_TRUE(hasText(doc, "Purchase invoice"));
  EXPECT_FALSE(hasText(doc, "— Refunded —"));
  EXPECT_FALSE(hasText(doc, "Thank you"));
  // With no person on the record, the party line takes the product's supplier, as the title does.
  EXPECT_EQ(blocksOf<KeyValueBlock>(doc)[0]->rows[1].key, "Supplier: Golestan");
  EXPECT_EQ(blocksOf<TableBlock>(doc)[0]->rows.size(), 1u);  // no discount or tax rows

  // A gone product and no person or shop: dashes.
  Document bare = invoiceDocument(t, InvoiceFacts{});
  EXPECT_EQ(bare.title, "—");
  EXPECT_EQ(blocksOf<TableBlock>(bare)[0]->rows[0][0], "—");
  // With no unit known, the heading drops its brackets altogether.
  EXPECT_EQ(blocksOf<TableBlock>(bare)[0]->head[1], "Qty");
}

TEST_F(Invoice, ReceiptIsANarrowListWithoutHeader) {
  records::Transaction t = sale(92.65, 15, 7.65, 2);
  t.money.person = "Sara";
  InvoiceFacts facts = rice();
  facts.customerNo = 105;
  facts.shopPhone = "021-555";
  Document doc = receiptDocument(t, facts);
  EXPECT_EQ(doc.paper, Paper::receipt);
  EXPECT_TRUE(doc.title.empty() && doc.subtitle.empty() && doc.brand.empty());

  auto lines = texts(doc);
  ASSERT_GE(lines.size(), 4u);
  // The receipt does not fall back to the person for its heading as the invoice does: Sara is set
  // here, yet the first line is a dash.
  EXPECT_EQ(lines.front(), "—");  // no shop name
  const auto* name = std::get_if<TextBlock>(&doc.blocks.front());
  EXPECT_TRUE(name->bold);
  EXPECT_EQ(name->size, 15);
  EXPECT_EQ(lines[1], "021-555");
  // The phone takes a line only when it is known; without it the title would be at index 1.
  EXPECT_EQ(lines[2], "Sales invoice");
  EXPECT_TRUE(hasText(doc, "Customer: Sara #105"));
  EXPECT_TRUE(hasText(doc, "Payable: " + i18n::formatMoney(92.65)));
  EXPECT_EQ(lines.back(), "Veldo");
  const KeyValueBlock& items = *blocksOf<KeyValueBlock>(doc)[0];
  ASSERT_EQ(items.rows.size(), 3u);
  EXPECT_EQ(items.rows[0].key, "Rice × 2 kg");
  EXPECT_EQ(items.rows[0].value, i18n::formatMoney(100));
  EXPECT_TRUE(items.rows[0].bold);
  // No percents were set on this record, so the labels stand without brackets.
  EXPECT_EQ(items.rows[1].key, "Discount");
  EXPECT_EQ(items.rows[2].key, "Tax");
}

TEST_F(Invoice, PersianInvoiceUsesPersianDigits) {
  i18n::setCurrentLang(i18n::Lang::fa);
  records::Transaction t = sale(92.65, 0, 0, 2);
  Document doc = invoiceDocument(t, rice());
  // invoiceDocument is given no language, so the direction has to follow the current one.
  EXPECT_TRUE(doc.rtl);
  std::string no = blocksOf<KeyValueBlock>(doc)[0]->rows[0].key;
  // Only the digits change, the letters "cd" stay. A search is used because the key also holds the
  // label and the isolate marks.
  EXPECT_NE(no.find("۱۲cd۳۴"), std::string::npos) << no;
}

}  // namespace
}  // namespace veldo::sales
