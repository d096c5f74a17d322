/*
 * Checks the history report operations through the registry, the way a caller reaches them,
 * against one small product history whose figures can be worked out by hand. The fixture fills a
 * fresh store with a product and three transactions, and each test then calls operations by name
 * and compares the JSON or the parsed spreadsheet. The role is read from the same store, so a test
 * that wants the seller's view writes the role before its first call.
 */
#include "history/history_reports_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/locks/locks.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/test_support.hpp"
#include "sales/csv.hpp"

namespace veldo::history {
namespace {

// Today is 1402/12/11. Rice (stock 3, buy 40): bought 10 for 400 in Esfand 1401 (outside
// the 12 months), sold 2 for 110 with 10 of tax, sold 5 unpriced; 0 lost to waste.
class HistoryReports : public store::testing::StoreTest {
 protected:
  // The base fixture goes first because the context and the batch both work on its store. The
  // language is set to English because the tests expect texts such as "Far", "Esf" and "8 kg".
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerHistoryReports(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    store::Batch b(store());
    b.put(key("products"), JsonObject{{"id", "rice"},
                                      {"name", "Rice"},
                                      {"unit", "kg"},
                                      {"seller", "Golestan"},
                                      {"stock", 3},
                                      {"buyPrice", 40}});
    // Stores one movement of rice. An amount of 0 leaves out the money fields and the person
    // altogether, so t3 stands for an unpriced dispatch, not one priced at zero.
    auto txn = [&](std::string id, std::string kind, double qty, std::string date, double amount, double tax,
                   std::string created) {
      JsonObject t{{"id", id},
                   {"productId", "rice"},
                   {"kind", kind},
                   {"qty", qty},
                   {"jalaliDate", date},
                   {"createdAt", created},
                   {"description", "n " + id}};
      if (amount > 0) {
        t["amount"] = amount;
        t["cash"] = amount;
        t["tax"] = tax;
        t["person"] = "Sara";
      }
      b.put(key("transactions"), t);
    };
    // Stock runs 10, 8, 3 over these three lines, which ends at the product's stored stock of 3.
    txn("t1", "in", 10, "1401/12/20", 400, 0, "2023-03-11T10:00:00.000Z");
    txn("t2", "out", 2, "1402/12/01", 110, 10, "2024-02-20T10:00:00.000Z");
    txn("t3", "out", 5, "1402/12/10", 0, 0, "2024-02-29T10:00:00.000Z");
    ASSERT_TRUE(b.commit());
  }
  void TearDown() override {
    // The context is built over the base fixture's store, so it goes before that store is torn
    // down.
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  // Takes effect for the calls made after it, since the role is a stored value.
  void beSeller() { ASSERT_TRUE(store().writeJson(locks::kRoleKey, Json("seller"))); }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(HistoryReports, ChartsEndWithTheCurrentJalaliMonth) {
  JsonObject r = call("history.charts");
  ASSERT_TRUE(r.at("ok").as_bool()) << jsonString(r, "error");
  const JsonArray& months = r.at("months").as_array();
  ASSERT_EQ(months.size(), 12u);
  // Twelve months ending in Esfand 1402 begin with Farvardin 1402, which leaves t1 of Esfand 1401
  // just outside.
  EXPECT_EQ(jsonString(months.front().as_object(), "label"), "Far");
  const JsonObject& esfand = months.back().as_object();
  EXPECT_EQ(jsonString(esfand, "label"), "Esf");
  // Both dispatches fall in Esfand 1402: 2 + 5 = 7, the unpriced one included.
  EXPECT_EQ(jsonNumberOr(esfand, "out", 0), 7);
  // The fallback of -1 makes a missing field fail here, where a fallback of 0 would pass
  // unnoticed.
  EXPECT_EQ(jsonNumberOr(esfand, "in", -1), 0) << "the entry of Esfand 1401 is a year old";
  EXPECT_FALSE(r.at("monthsEmpty").as_bool());

  const JsonObject& turnover = r.at("turnover").as_object();
  const JsonObject& rice = turnover.at("rows").as_array().at(0).as_object();
  EXPECT_EQ(jsonString(rice, "label"), "Rice — Golestan");
  EXPECT_EQ(jsonString(rice, "qtyText"), "7");
  // Revenue leaves the tax out: 110 - 10 = 100. The unpriced dispatch adds nothing.
  EXPECT_EQ(jsonString(rice, "revenueText"), i18n::formatMoneyCompact(100.0));
  // Cost covers the unpriced dispatch too: 7 sold at a buy price of 40 is 280, so profit is 100 -
  // 280 = -180.
  EXPECT_EQ(jsonString(rice, "costText"), i18n::formatMoneyCompact(280.0));
  EXPECT_EQ(jsonString(rice, "profitText"), i18n::formatMoneyCompact(-180.0));
  EXPECT_TRUE(rice.at("negative").as_bool());
  // Margin is profit over revenue: -180 / 100.
  EXPECT_EQ(jsonString(rice, "marginText"), "-180%");
}

// A window of one row at offset 1 picks t2, while the count and the totals still cover the three
// movements.
TEST_F(HistoryReports, InventoryReportWindowAndTotals) {
  JsonObject r = call("history.productReport", {{"productId", "rice"}, {"offset", 1}, {"limit", 1}});
  ASSERT_TRUE(r.at("ok").as_bool()) << jsonString(r, "error");
  EXPECT_EQ(jsonNumberOr(r, "count", 0), 3);
  ASSERT_EQ(r.at("rows").as_array().size(), 1u);
  const JsonObject& row = r.at("rows").as_array().at(0).as_object();
  // The balance is the stock after the movement: 10 in, 2 out, 8 left.
  EXPECT_EQ(jsonString(row, "balanceText"), "8 kg");
  EXPECT_EQ(jsonString(row, "kindText"), i18n::t("inventory.exitTitle"));
  EXPECT_EQ(jsonString(row, "note"), "n t2");
  EXPECT_EQ(jsonString(r.at("totals").as_object(), "inText"), "10 kg");
  EXPECT_EQ(jsonString(r.at("totals").as_object(), "outText"), "7 kg");
  EXPECT_EQ(jsonString(r.at("totals").as_object(), "stockText"), "3 kg");

  JsonObject acc = call("history.productReport", {{"productId", "rice"}, {"which", "accounting"}});
  // Accounting holds the priced movements alone, so t3 drops out and two rows remain.
  EXPECT_EQ(jsonNumberOr(acc, "count", 0), 2);
  // Here the whole amounts count, tax included: 110 sold less 400 bought is -290, unlike the
  // turnover's -180, which sets the cost of the goods sold against revenue without tax.
  EXPECT_EQ(jsonString(acc.at("totals").as_object(), "profitText"), i18n::formatMoneyCompact(-290.0));
  EXPECT_EQ(jsonString(acc.at("rows").as_array().at(1).as_object(), "person"), "Sara");

  EXPECT_EQ(jsonString(call("history.productReport", {{"productId", "gone"}}), "error"),
            i18n::t("errors.notFoundProduct"));
}

// The spreadsheet of a reply: its file name and its parsed lines.
std::vector<std::vector<std::string>> csvLines(const JsonObject& r) {
  // Parsing the text back lets the tests compare cells and not depend on how the writer quotes
  // them.
  return sales::parseCsv(std::string(jsonString(r, "text")));
}
using Line = std::vector<std::string>;

// Cells carry bare values such as "280" and "1402/12/01", where the views give formatted money and
// a unit after the quantity.
TEST_F(HistoryReports, SpreadsheetsHoldPlainNumbersAndStoredDates) {
  JsonObject turnover = call("history.turnoverCsv");
  ASSERT_TRUE(turnover.at("ok").as_bool()) << jsonString(turnover, "error");
  EXPECT_EQ(jsonString(turnover, "fileName"), "veldo-turnover.csv");
  EXPECT_EQ(csvLines(turnover), (std::vector<Line>{{"product", "soldQty", "revenue", "cost", "profit"},
                                                   {"Rice — Golestan", "7", "100", "280", "-180"}}));

  JsonObject inventory = call("history.productReportCsv", {{"productId", "rice"}});
  EXPECT_EQ(jsonString(inventory, "fileName"), "veldo-product-inventory.csv");
  auto lines = csvLines(inventory);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (Line{"date", "kind", "qty", "balance", "desc"}));
  EXPECT_EQ(lines[2], (Line{"1402/12/01", i18n::t("inventory.exitTitle"), "2", "8", "n t2"}));

  JsonObject accounting = call("history.productReportCsv", {{"productId", "rice"}, {"which", "accounting"}});
  EXPECT_EQ(jsonString(accounting, "fileName"), "veldo-product-accounting.csv");
  EXPECT_EQ(csvLines(accounting),
            (std::vector<Line>{{"date", "kind", "qty", "amount", "person", "desc"},
                               {"1401/12/20", i18n::t("inventory.entryTitle"), "10", "400", "Sara", "n t1"},
                               {"1402/12/01", i18n::t("inventory.exitTitle"), "2", "110", "Sara", "n t2"}}));
  EXPECT_EQ(jsonString(call("history.productReportCsv", {{"productId", "gone"}}), "error"),
            i18n::t("errors.notFoundProduct"));
}

// The same data as above, read as a seller: revenue and quantities stay, while what would reveal
// the purchase price goes.
TEST_F(HistoryReports, SellersSeeNoCostProfitOrAccounting) {
  beSeller();
  JsonObject r = call("history.charts");
  const JsonObject& turnover = r.at("turnover").as_object();
  const JsonObject& rice = turnover.at("rows").as_array().at(0).as_object();
  for (const char* field : {"costText", "profitText", "marginText"}) EXPECT_EQ(jsonString(rice, field), "") << field;
  EXPECT_EQ(jsonString(turnover, "totalProfitText"), "");
  EXPECT_EQ(jsonString(turnover, "totalCostText"), "");

  JsonObject doc = call("history.chartsDoc", {{"which", "turnover"}});
  // Searching the document's whole JSON text catches a cost or profit title wherever it might
  // stand, in a heading, a column or a footer.
  std::string text = toJsonText(doc);
  EXPECT_EQ(text.find(i18n::t("turnover.profit")), std::string::npos);
  EXPECT_EQ(text.find(i18n::t("turnover.cost")), std::string::npos);

  // The two columns are gone from the header as well as from the lines, not merely left blank.
  EXPECT_EQ(csvLines(call("history.turnoverCsv")),
            (std::vector<Line>{{"product", "soldQty", "revenue"}, {"Rice — Golestan", "7", "100"}}));

  // Each way to the accounting report has to refuse by itself, since a caller can ask for any of
  // them directly.
  for (const char* op :
       {"history.productReport", "history.productReportDoc", "history.productReportPdf", "history.productReportCsv"}) {
    JsonObject refused = call(op, {{"productId", "rice"}, {"which", "accounting"}});
    EXPECT_FALSE(refused.at("ok").as_bool()) << op;
  }
  // The refusal hangs on the accounting kind: the inventory report of the same product stays open
  // to a seller.
  EXPECT_TRUE(call("history.productReport", {{"productId", "rice"}}).at("ok").as_bool());
}

}  // namespace
}  // namespace veldo::history
