/*
 * Runs the history calls by name through a registry, as a client would, against a store seeded
 * with one product, three transactions and one service sale, and checks the JSON, CSV and print
 * replies. The service sale reaches the lists through a source registered here, so the tests also
 * cover how foreign records merge with transactions. SetUp seeds the same four rows for each test,
 * and a test that needs more commits its own batch before calling again. Roles and stored sort
 * orders are written to the store as settings, and the calls that follow are expected to obey
 * them.
 */
#include "history/history_views_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/locks.hpp"
#include "core/records/transaction.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "history/history_index.hpp"
#include "history/history_rows.hpp"
#include "host/wiring.hpp"
#include "sales/csv.hpp"

namespace veldo::history {
namespace {

// A store of the workspace that stands for the service sales here; its records for this
// test carry a mark, so the source reads no one else's.
constexpr std::string_view kServices = "membership_uses";

// A source shaped like the service sales: each record a dispatch of a named service.
void addServiceSource() {
  // SetUp runs before each test in the same process, so this flag keeps the source from being
  // added again for every test.
  static bool added = false;
  if (added) return;
  added = true;
  addHistorySource({std::string(kServices), [](const JsonObject& r) -> std::optional<SourceRow> {
                      if (!r.contains("historyTest")) return std::nullopt;
                      SourceRow s;
                      s.row.identity = jsonString(r, "id");
                      s.row.createdAt = jsonString(r, "createdAt");
                      s.row.out = true;
                      // A record without a quantity counts as one and without an amount as 0; the
                      // later record s2 relies on both.
                      s.row.qty = jsonNumberOr(r, "qty", 1);
                      s.row.amount = jsonNumberOr(r, "amount", 0);
                      s.row.hasPerson = !jsonString(r, "person").empty();
                      s.row.day = dayNumber(jsonString(r, "jalaliDate"));
                      s.name = std::string(jsonString(r, "serviceName"));
                      // Only the name and description can be searched. The person is reduced to a
                      // flag above, which is why a search for SARA finds sale b but not service s,
                      // though both carry that person.
                      s.searchText = s.name + " " + std::string(jsonString(r, "description"));
                      return s;
                    }});
}

// Each test starts from rows a (entry, 21 March), b (sale, 30 March), c (refunded sale, 31 March)
// and s (service, 1 April). The expected orders and totals below all derive from these, so
// changing a seeded value means recomputing them.
class HistoryViews : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    addServiceSource();
    host::keepModuleFigures(store());
    host::registerModules(registry_);
    i18n::setCurrentLang(i18n::Lang::en);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    store::Batch b(store());
    // The stock agrees with the transactions: 10 in, less 2 and 1 out, leaves 7. The buying price
    // of 40 feeds the profit expected for sale b.
    b.put(key("products"), JsonObject{{"id", "rice"},
                                      {"name", "Rice"},
                                      {"unit", "kg"},
                                      {"seller", "Golestan"},
                                      {"type", "Food"},
                                      {"buyPrice", 40},
                                      {"stock", 7}});
    put(b, "transactions", R"({"id":"a","productId":"rice","kind":"in","qty":10,"amount":400,"person":"Golestan",
      "jalaliDate":"1404/01/01","description":"first load","createdAt":"2025-03-21T08:00:00.000Z"})");
    put(b, "transactions", R"({"id":"b","productId":"rice","kind":"out","qty":2,"amount":100,"tax":9,
      "person":"Sara","invoiceNo":"1404-000001-AB","jalaliDate":"1404/01/10","createdAt":"2025-03-30T08:00:00.000Z"})");
    put(b, "transactions", R"({"id":"c","productId":"rice","kind":"out","qty":1,"amount":60,"refunded":true,
      "jalaliDate":"1404/01/11","createdAt":"2025-03-31T08:00:00.000Z"})");
    put(b, kServices, R"({"id":"s","historyTest":true,"serviceName":"Massage","qty":1,"amount":30,"person":"Sara",
      "jalaliDate":"1404/01/12","createdAt":"2025-04-01T08:00:00.000Z"})");
    ASSERT_TRUE(b.commit());
  }
  void TearDown() override {
    // The part size is not kept in the store, so it is put back here, even after a test that
    // stopped early on a failed ASSERT; otherwise later exports could be split.
    setCsvPartRowsForTest(0);
    // The context was built from the store, so it is released before the base class tears down.
    ctx_.reset();
    StoreTest::TearDown();
  }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  void put(store::Batch& b, std::string_view storeName, std::string_view text) {
    // The text must be a valid JSON object, since the parse result is dereferenced without a
    // check.
    b.put(key(storeName), parseJsonText(text)->as_object(), store::Place::Front);
  }
  // For calls that must succeed: a refusal fails the test and prints the call's name and error. A
  // test that expects a refusal calls the registry directly.
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    Json reply = registry_.call(*ctx_, name, body);
    EXPECT_TRUE(reply.at("ok").as_bool()) << name << ": " << jsonString(reply.as_object(), "error");
    return reply.as_object();
  }
  // The rows of a reply by id.
  static std::map<std::string, JsonObject> byId(const JsonObject& reply) {
    // The map sorts by id and so loses the reply's order; use ids() to check order.
    std::map<std::string, JsonObject> out;
    for (const auto& r : reply.at("rows").as_array()) out[std::string(jsonString(r.as_object(), "id"))] = r.as_object();
    return out;
  }
  static std::vector<std::string> ids(const JsonObject& reply) {
    std::vector<std::string> out;
    for (const auto& r : reply.at("rows").as_array()) out.emplace_back(jsonString(r.as_object(), "id"));
    return out;
  }
  static std::string text(const JsonObject& o, std::string_view field) { return std::string(jsonString(o, field)); }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(HistoryViews, ListsTransactionsAndServiceSalesInOneOrder) {
  JsonObject view = call("history.view");
  // Newest first by createdAt, with the service sale merged among the transactions rather than
  // listed apart.
  EXPECT_EQ(ids(view), (std::vector<std::string>{"s", "c", "b", "a"}));
  EXPECT_EQ(text(view, "badgeText"), "4 " + i18n::t("history.of") + " 4");
  auto rows = byId(view);
  const JsonObject& sale = rows["b"];
  EXPECT_EQ(text(sale, "badge"), i18n::t("inventory.exitTitle"));
  EXPECT_EQ(text(sale, "title"), "2 kg × Rice");
  EXPECT_EQ(text(sale, "supplier"), "Golestan");
  EXPECT_EQ(text(sale, "taxText"), i18n::formatMoneyCompact(9));
  EXPECT_EQ(text(sale, "profitText"), i18n::formatMoneyCompact(11));  // 100 − 9 − 2 × 40
  EXPECT_TRUE(sale.at("canInvoice").as_bool() && sale.at("canEdit").as_bool());
  EXPECT_EQ(text(rows["c"], "profitText"), "");  // refunded
  const JsonObject& service = rows["s"];
  EXPECT_EQ(text(service, "badge"), i18n::t("history.kindSvc"));
  EXPECT_EQ(text(service, "title"), "1 × Massage");
  EXPECT_EQ(text(service, "store"), kServices);
  EXPECT_FALSE(service.at("canInvoice").as_bool() || service.at("canEdit").as_bool() ||
               service.at("canDelete").as_bool());

  // The service stays because its source marks each row as going out; only entry a drops.
  EXPECT_EQ(ids(call("history.view", {{"kind", "out"}})), (std::vector<std::string>{"s", "c", "b"}));
  // The seller comes from the product, so all three rice rows match and the service, which has no
  // product, does not.
  EXPECT_EQ(ids(call("history.view", {{"seller", "Golestan"}})), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(ids(call("history.view", {{"text", "massage"}})), (std::vector<std::string>{"s"}));
  // The customer's name finds the sale: the palette opens History with it.
  EXPECT_EQ(ids(call("history.view", {{"text", "SARA"}})), (std::vector<std::string>{"b"}));
  // Offset 1 skips s and limit 2 takes c and b, while count still gives all 4 matches rather than
  // the size of the window.
  JsonObject window = call("history.view", {{"offset", 1}, {"limit", 2}});
  EXPECT_EQ(ids(window), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(window.at("count").as_int64(), 4);
  // A date that can't be read is flagged in the reply and not applied, so all four rows remain.
  JsonObject bad = call("history.view", {{"dateFrom", "tomorrow"}});
  EXPECT_TRUE(bad.at("badDates").at("from").as_bool());
  EXPECT_EQ(bad.at("rows").as_array().size(), 4u);

  // The stored order decides when the body names none.
  ASSERT_TRUE(store().writeJson("veldo:ui:historySort", "old"));
  JsonObject old = call("history.view");
  EXPECT_EQ(ids(old), (std::vector<std::string>{"a", "b", "c", "s"}));
  EXPECT_EQ(text(old, "order"), "old");

  // A new sale shows at once.
  store::Batch b(store());
  put(b, "transactions",
      R"({"id":"d","productId":"rice","kind":"out","qty":1,"createdAt":"2025-04-02T08:00:00.000Z"})");
  ASSERT_TRUE(b.commit());
  // The order is named from here on because the stored one is now "old".
  EXPECT_EQ(ids(call("history.view", {{"order", "new"}})).front(), "d");
  // So do a source's new record and its removal.
  store::Batch more(store());
  put(more, kServices,
      R"({"id":"s2","historyTest":true,"serviceName":"Haircut","createdAt":"2025-03-01T08:00:00.000Z"})");
  ASSERT_TRUE(more.commit());
  // Dated 1 March, s2 comes before entry a of 21 March, so it leads the oldest-first list although
  // it was added last.
  EXPECT_EQ(ids(call("history.view", {{"order", "old"}})).front(), "s2");
  store::Batch gone(store());
  gone.remove(key(kServices), "s");
  ASSERT_TRUE(gone.commit());
  EXPECT_EQ(ids(call("history.view", {{"kind", "out"}, {"order", "new"}})),
            (std::vector<std::string>{"d", "c", "b", "s2"}));
}

TEST_F(HistoryViews, SellersSeeNoPurchaseAmountsNorProfitAndViewersNoEdits) {
  ASSERT_TRUE(locks::writeLocalRole(store(), true));
  auto rows = byId(call("history.view"));
  EXPECT_EQ(text(rows["a"], "amountText"), "");
  EXPECT_FALSE(rows["a"].at("canInvoice").as_bool());
  EXPECT_EQ(text(rows["b"], "amountText"), i18n::formatMoneyCompact(100));
  EXPECT_EQ(text(rows["b"], "profitText"), "");
  // The CSV leaves the entry's amount empty; the print leaves it out of the rows and the total.
  JsonObject csv = call("history.csv");
  auto lines = sales::parseCsv(text(csv, "text"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4][0], i18n::t("inventory.entryTitle"));
  EXPECT_EQ(lines[4][7], "");
  EXPECT_EQ(lines[3][7], "100");
  JsonObject doc = call("history.doc", {{"ids", JsonArray{"a"}}});
  std::string printed = toJsonText(doc.at("document"));
  EXPECT_EQ(printed.find(i18n::formatMoneyCompact(400)), std::string::npos);

  // The seller role is cleared first, so the missing edit rights below come from the viewer role
  // alone.
  ASSERT_TRUE(locks::writeLocalRole(store(), false));
  ASSERT_TRUE(store().writeJson("veldo:myteamrole", "viewer"));
  JsonObject viewer = call("history.view");
  EXPECT_TRUE(viewer.at("viewer").as_bool());
  for (const auto& [id, row] : byId(viewer)) EXPECT_FALSE(row.at("canEdit").as_bool() || row.at("canDelete").as_bool());
  JsonObject outflows = call("history.outflows");
  EXPECT_EQ(outflows.at("total").as_int64(), 2);  // the transactions' dispatches, no service sale
  for (const auto& r : outflows.at("rows").as_array())
    EXPECT_FALSE(r.at("canBack").as_bool() || r.at("canRefund").as_bool() || r.at("canDelete").as_bool());
}

TEST_F(HistoryViews, CsvPartsJoinIntoOneFile) {
  // Four rows at three per part give two parts, of three rows and one.
  setCsvPartRowsForTest(3);
  JsonObject first = call("history.csv", {{"order", "old"}});
  EXPECT_EQ(first.at("parts").as_int64(), 2);
  EXPECT_FALSE(first.at("done").as_bool());
  std::string joined = text(first, "text");
  // Later parts are asked for by export id and a part number counted from 0. The order isn't
  // repeated, as the export keeps the one it started with.
  JsonObject second = call("history.csv", {{"exportId", first.at("exportId")}, {"part", 1}});
  EXPECT_TRUE(second.at("done").as_bool());
  EXPECT_EQ(text(second, "message"), i18n::t("history.exportCsv"));
  joined += text(second, "text");
  setCsvPartRowsForTest(0);
  JsonObject whole = call("history.csv", {{"order", "old"}});
  // Equality with the unsplit export shows that the header appears once and that no row is lost or
  // repeated where the parts meet.
  EXPECT_EQ(joined, text(whole, "text"));
  auto lines = sales::parseCsv(joined);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"type", "qty", "name", "seller", "ptype", "unit", "date", "amount",
                                                "person", "desc"}));
  EXPECT_EQ(lines[1], (std::vector<std::string>{i18n::t("inventory.entryTitle"), "10", "Rice", "Golestan", "Food", "kg",
                                                "1404/01/01", "400", "Golestan", "first load"}));
  EXPECT_EQ(lines[4][2], "Massage");

  // A change between two parts: the rows kept no longer hold, and the export must start again.
  setCsvPartRowsForTest(3);
  JsonObject started = call("history.csv");
  store::Batch b(store());
  b.remove(key("transactions"), "a");
  ASSERT_TRUE(b.commit());
  // Goes past call(), which would fail the test on a refused reply.
  Json refused = registry_.call(*ctx_, "history.csv", {{"exportId", started.at("exportId")}, {"part", 1}});
  EXPECT_EQ(jsonString(refused.as_object(), "error"), i18n::t("history.exportChanged"));
}

TEST_F(HistoryViews, OutflowExportsHoldTheListedDispatchesWithSaleAmountsForSellers) {
  ASSERT_TRUE(locks::writeLocalRole(store(), true));
  // The outflows have a sort setting of their own, apart from the history's.
  ASSERT_TRUE(store().writeJson("veldo:ui:archiveSort", "old"));
  store::Batch b(store());
  b.put(key("products"), JsonObject{{"id", "tea"}, {"name", "Tea"}, {"unit", "box"}});
  put(b, "transactions", R"({"id":"t","productId":"tea","kind":"out","qty":1,"amount":20,
    "jalaliDate":"1404/01/13","createdAt":"2025-04-02T08:00:00.000Z"})");
  ASSERT_TRUE(b.commit());
  JsonObject csv = call("history.csv", {{"view", "outs"}});
  EXPECT_EQ(text(csv, "fileName"), "veldo-outflows.csv");
  EXPECT_EQ(text(csv, "message"), i18n::t("archive.exportCsv"));
  auto lines = sales::parseCsv(text(csv, "text"));
  // Header, then b, c and t: entry a is no dispatch and service s is no transaction.
  ASSERT_EQ(lines.size(), 4u);  // the transactions' dispatches only, in the archive's stored order
  EXPECT_EQ(lines[0][0], "type");
  EXPECT_EQ(lines[1], (std::vector<std::string>{i18n::t("inventory.exitTitle"), "2", "Rice", "Golestan", "Food", "kg",
                                                "1404/01/10", "100", "Sara", ""}));
  // The refunded sale is still listed, with its full amount.
  EXPECT_EQ(lines[2][7], "60");
  EXPECT_EQ(lines[3][2], "Tea");
  // The tab's search filters every output; the history's own filters do not apply.
  EXPECT_EQ(sales::parseCsv(text(call("history.csv", {{"view", "outs"}, {"text", "tea"}}), "text")).size(), 2u);
  // If the kind applied, no dispatch would be left; the same four lines show that it is ignored
  // here.
  EXPECT_EQ(sales::parseCsv(text(call("history.csv", {{"view", "outs"}, {"kind", "in"}}), "text")).size(), 4u);

  JsonObject doc = call("history.doc", {{"view", "outs"}, {"text", "tea"}});
  const auto& blocks = doc.at("document").at("blocks").as_array();
  EXPECT_NE(toJsonText(doc.at("document")).find(i18n::t("archive.title")), std::string::npos);
  EXPECT_EQ(blocks.back().at("rows").as_array().size(), 1u);
  JsonObject pdf = call("history.pdf", {{"view", "outs"}});
  EXPECT_EQ(text(pdf, "fileName"), "veldo-outflows.pdf");
}

TEST_F(HistoryViews, PrintedFooterFollowsTheKindsOfTheRows) {
  // Joins the footer's first cell (label and quantity) with its fourth (amount). Without a table
  // it returns an empty string, so the comparison fails.
  auto footer = [&](JsonArray ids) {
    JsonObject doc = call("history.doc", {{"ids", ids}, {"order", "old"}});
    for (const auto& b : doc.at("document").at("blocks").as_array())
      if (jsonString(b.as_object(), "type") == "table") {
        const auto& f = b.at("footer").as_array()[0].as_array();
        return std::string(f[0].as_string()) + " | " + std::string(f[3].as_string());
      }
    return std::string();
  };
  EXPECT_EQ(footer({"a"}), i18n::t("history.batchAllIn") + ": 10 | " + i18n::formatMoneyCompact(400));
  // When the chosen rows are all dispatches the refunded one counts too: 2 + 1 = 3 and 100 + 60 =
  // 160.
  EXPECT_EQ(footer({"b", "c"}), i18n::t("history.batchAllOut") + ": 3 | " + i18n::formatMoneyCompact(160));
  // Mixed (or no selection: every filtered row): the dispatches not refunded.
  EXPECT_EQ(footer({"a", "b"}), i18n::t("turnover.soldQty") + ": 2 | " + i18n::formatMoneyCompact(100));
  // An empty id list means every row. Entry a and refunded c are left out, so b and service s give
  // 2 + 1 = 3 and 100 + 30 = 130.
  EXPECT_EQ(footer({}), i18n::t("turnover.soldQty") + ": 3 | " + i18n::formatMoneyCompact(130));

  JsonObject doc = call("history.doc", {{"ids", JsonArray{"c"}}});
  const auto& table = doc.at("document").at("blocks").as_array().back();
  EXPECT_EQ(table.at("rows").as_array()[0].as_array()[0].as_string(),
            i18n::t("inventory.exitTitle") + " (" + i18n::t("archive.refunded") + ") — Rice (Golestan)");
  // The batch flag decides the file name here.
  JsonObject pdf = call("history.pdf", {{"batch", true}, {"ids", JsonArray{"c"}}});
  EXPECT_EQ(text(pdf, "fileName"), "veldo-batch.pdf");
}

}  // namespace
}  // namespace veldo::history
