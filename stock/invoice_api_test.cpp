/*
 * Runs the invoice operations through the registry against a seeded store. The fixture writes one
 * product, one person, four transactions and the shop, and its helpers flatten a document model
 * into text that the tests search. The first test checks what the models show, the second the
 * refusals by missing record, missing price, role and section lock, and the last measures the
 * pages of the generated PDFs. The expected texts are English, so the language is fixed in SetUp
 * before anything is called.
 */
#include "stock/invoice_api.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/shell/tour.hpp"
#include "core/store/base64.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/test_support.hpp"

namespace veldo::stock {
namespace {

using store::testing::obj;

// Each test starts from the same records. The context is built from the store and events_, so
// events_ is declared before ctx_ and outlives it.
class InvoiceApi : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerInvoiceApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    store::Batch b(store());
    b.put(key("products"), obj(R"({"id":"rice","name":"Rice","unit":"kg","seller":"Golestan","type":"Food",
                                   "stock":5,"subUnit":"g","subFactor":1000})"));
    b.put(key("persons"), obj(R"({"name":"Sara","customerNo":105,"balance":0})"));
    // The figures fit together: 2 kg at 50 is 100, less the discount of 15 is 85, plus 9% tax of
    // 7.65 is 92.65, the stored amount. The spaces around Sara are deliberate, to exercise the
    // trimming.
    b.put(key("transactions"), obj(R"({"id":"sale1","kind":"out","productId":"rice","qty":2,"jalaliDate":"1403/09/28",
        "amount":92.65,"discount":15,"discountPct":13.95,"tax":7.65,"taxPct":9,"person":" Sara ","invoiceNo":"1403-7"})"));
    // Names no person, so the supplier on its invoice has to come from the product's seller.
    b.put(key("transactions"), obj(R"({"id":"buy1","kind":"in","productId":"rice","qty":10,"jalaliDate":"1403/09/20",
        "amount":900})"));
    // Points at a product that is not in the store and has no invoiceNo, which covers both
    // fallbacks as well as the refunded mark.
    b.put(key("transactions"), obj(R"({"id":"gone1","kind":"out","productId":"salt","qty":1,"jalaliDate":"1403/09/20",
        "amount":12,"refunded":true})"));
    // Has no amount, so it counts as not priced.
    b.put(key("transactions"),
          obj(R"({"id":"plain1","kind":"out","productId":"rice","qty":1,"jalaliDate":"1403/09/20"})"));
    b.writeJson(shell::kShopKey, obj(R"({"name":"Corner shop","phone":"021-555","footer":"Thanks"})"));
    ASSERT_TRUE(b.commit());
  }
  void TearDown() override {
    // Released before the base class tears down, because the context was made from its store.
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  JsonObject view(std::string_view id) { return call("invoice.view", JsonObject{{"id", id}}); }
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  // Every text of a document model, one per line.
  static std::string textOf(const Json& doc) {
    // Walks the blocks in order: plain texts get a line each, "rows" blocks become "key | value",
    // and table cells are each followed by " | ", body rows before footer rows. A search can
    // therefore match neighbouring cells, such as a name and its quantity.
    std::string out;
    for (const auto& b : doc.at("blocks").as_array()) {
      const JsonObject& o = b.as_object();
      if (o.contains("text")) out += std::string(jsonString(o, "text")) + "\n";
      if (o.contains("rows") && jsonString(o, "type") == "rows")
        for (const auto& r : o.at("rows").as_array())
          out += std::string(jsonString(r.as_object(), "key")) + " | " +
                 std::string(jsonString(r.as_object(), "value")) + "\n";
      if (jsonString(o, "type") == "table")
        for (const auto* part : {"rows", "footer"})
          for (const auto& r : o.at(part).as_array()) {
            for (const auto& c : r.as_array()) out += std::string(c.as_string()) + " | ";
            out += "\n";
          }
    }
    return out;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(InvoiceApi, ViewBuildsTheInvoiceAndTheReceiptFromTheRecordAndItsFacts) {
  JsonObject r = view("sale1");
  ASSERT_TRUE(r.at("ok").as_bool()) << toJsonText(r);
  EXPECT_EQ(jsonString(r, "kind"), "out");
  EXPECT_FALSE(r.at("refunded").as_bool());
  EXPECT_EQ(jsonString(r.at("shop").as_object(), "name"), "Corner shop");
  const JsonObject& doc = r.at("document").as_object();
  EXPECT_EQ(jsonString(doc, "title"), "Corner shop");
  EXPECT_EQ(jsonString(doc, "subtitle"), "021-555");
  std::string text = textOf(doc);
  // U+2066 and U+2069 are the Unicode marks that isolate left-to-right text, so the number keeps
  // its order inside right-to-left lines.
  EXPECT_NE(text.find("No.: \u20661403-7\u2069 | Date: "), std::string::npos) << text;
  EXPECT_NE(text.find("Customer: Sara #105 | "), std::string::npos) << text;  // the trimmed person's number
  // The unit price is worked back from the stored total: 92.65 - 7.65 + 15 = 100, and 100 / 2 =
  // 50. The factor of 1000 turns 2 kg into 2,000 g.
  EXPECT_NE(text.find("Rice | 2 kg (2,000 g) | " + i18n::formatMoney(50) + " | " + i18n::formatMoney(100)),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Payable |  |  | " + i18n::formatMoney(92.65)), std::string::npos) << text;
  EXPECT_NE(text.find("Thanks\n"), std::string::npos) << text;
  const JsonObject& receipt = r.at("receipt").as_object();
  EXPECT_EQ(jsonString(receipt, "paper"), "receipt");
  EXPECT_NE(textOf(receipt).find("Corner shop\n021-555\nSales invoice\n"), std::string::npos) << textOf(receipt);

  JsonObject gone = view("gone1");
  ASSERT_TRUE(gone.at("ok").as_bool());
  EXPECT_TRUE(gone.at("refunded").as_bool());
  std::string goneText = textOf(gone.at("document"));
  EXPECT_NE(goneText.find("— Refunded —"), std::string::npos) << goneText;
  EXPECT_NE(goneText.find("— | 1 | "), std::string::npos) << goneText;  // the product is gone
  // Without an invoiceNo the record's id serves as the number.
  EXPECT_NE(goneText.find("No.: \u2066gone1\u2069"), std::string::npos) << goneText;

  JsonObject buy = view("buy1");
  EXPECT_EQ(jsonString(buy, "kind"), "in");
  EXPECT_NE(textOf(buy.at("document")).find("Supplier: Golestan"), std::string::npos);
}

TEST_F(InvoiceApi, RefusesWhatHasNoInvoiceAndWhatTheUserMayNotSee) {
  EXPECT_EQ(error(view("nope")), i18n::t("errors.noRecord"));
  EXPECT_EQ(error(view("plain1")), i18n::t("invoice.notPriced"));
  EXPECT_EQ(error(call("invoice.receiptPdf", obj(R"({"id":"plain1"})"))), i18n::t("invoice.notPriced"));

  // Sellers keep sales invoices but get no purchase invoice (its buy price).
  ASSERT_TRUE(locks::writeLocalRole(store(), true));
  EXPECT_TRUE(view("sale1").at("ok").as_bool());
  // All three operations are tried, since a refusal missing from one of them would still reveal
  // the buy price.
  for (const char* op : {"invoice.view", "invoice.pdf", "invoice.receiptPdf"})
    EXPECT_EQ(error(call(op, obj(R"({"id":"buy1"})"))), i18n::t("role.locked")) << op;
  // The seller role is switched off again, so the refusals below can come only from the section
  // lock.
  ASSERT_TRUE(locks::writeLocalRole(store(), false));

  locks::setPinIterationsForTest(1);
  ASSERT_TRUE(locks::storeSectionPin(store(), "1234"));
  ASSERT_TRUE(locks::setLock(store(), "inventory", true));
  // The sale was viewable above, so the lock is the one thing that can refuse it now.
  for (const char* op : {"invoice.view", "invoice.pdf", "invoice.receiptPdf"}) {
    JsonObject reply = call(op, obj(R"({"id":"sale1"})"));
    EXPECT_EQ(error(reply), i18n::t("locks.sectionLocked")) << op;
  }
}

// The page size of each page of a PDF, from its /MediaBox entries (pt).
std::vector<std::pair<double, double>> pageSizes(const std::string& pdf) {
  std::vector<std::pair<double, double>> out;
  // Matches boxes that start at 0 0 and captures width and height. The search runs over the raw
  // bytes, so it sees only entries that are not inside a compressed stream.
  std::regex box(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
  for (std::sregex_iterator it(pdf.begin(), pdf.end(), box), end; it != end; ++it)
    out.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return out;
}

TEST_F(InvoiceApi, ReceiptPdfIsOneRollPageEightyMillimetresWide) {
  // Points per millimetre: 72 points to the inch over 25.4 mm, so 80 mm is about 226.77 pt.
  constexpr double kMm = 72.0 / 25.4;
  JsonObject receipt = call("invoice.receiptPdf", obj(R"({"id":"sale1"})"));
  ASSERT_TRUE(receipt.at("ok").as_bool()) << toJsonText(receipt);
  EXPECT_EQ(jsonString(receipt, "fileName"), "veldo-receipt-1403-7.pdf");
  auto sizes = pageSizes(*store::decodeBase64(jsonString(receipt, "pdfBase64")));
  // A single page proves that the roll grows with its content instead of breaking.
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_NEAR(sizes[0].first, 80 * kMm, 0.01);
  EXPECT_GT(sizes[0].second, 60 * kMm);   // as long as the lines it holds
  EXPECT_LT(sizes[0].second, 200 * kMm);  // and no longer

  JsonObject a4 = call("invoice.pdf", obj(R"({"id":"sale1"})"));
  ASSERT_TRUE(a4.at("ok").as_bool());
  EXPECT_EQ(jsonString(a4, "fileName"), "veldo-invoice-1403-7.pdf");
  auto a4Sizes = pageSizes(*store::decodeBase64(jsonString(a4, "pdfBase64")));
  ASSERT_EQ(a4Sizes.size(), 1u);
  // A4 is 210 by 297 mm, about 595.28 by 841.89 pt; the tolerance of 0.01 pt leaves room for
  // rounding in the written numbers.
  EXPECT_NEAR(a4Sizes[0].first, 210 * kMm, 0.01);
  EXPECT_NEAR(a4Sizes[0].second, 297 * kMm, 0.01);
}

}  // namespace
}  // namespace veldo::stock
