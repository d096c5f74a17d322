#include "stock/inventory_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/locks.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/loyalty.hpp"
#include "stock/stock_figures.hpp"
#include "stock/transactions_api.hpp"

namespace veldo::stock {
namespace {

class InventoryApi : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    keepStockFigures(store());
    i18n::setCurrentLang(i18n::Lang::en);
    registerInventoryApi(registry_);
    registerTransactionsApi(registry_);
    undo::registerUndoApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    today_ = i18n::todayText();  // typed as the language shows dates (Gregorian in English)
    store::Batch b(store());
    b.put(key("products"), JsonObject{{"id", "rice"},
                                      {"name", "Rice"},
                                      {"unit", "kg"},
                                      {"seller", "Golestan"},
                                      {"type", "Food"},
                                      {"stock", 0},
                                      {"buyPrice", 100},
                                      {"sellPrice", 150},
                                      {"wsPrice", 130},
                                      {"subUnit", "g"},
                                      {"subFactor", 1000}});
    b.put(key("products"), JsonObject{{"id", "tea"},
                                      {"name", "Tea"},
                                      {"unit", "box"},
                                      {"seller", "Golestan"},
                                      {"type", "Drink"},
                                      {"stock", 20},
                                      {"buyPrice", 40},
                                      {"sellPrice", 60}});
    b.put(key("accounts"), JsonObject{{"id", "cash"}, {"name", "Cash"}, {"balance", 1000}});
    b.put(key("coupons"), JsonObject{{"id", "SAVE5"}, {"kind", "amount"}, {"v", 5}, {"active", true}});
    ASSERT_TRUE(b.commit());
  }
  void TearDown() override {
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  double stockOf(std::string_view id) { return jsonNumberOr(*store().getRecord(key("products"), id), "stock", -1); }
  double balanceOf(std::string_view store, std::string_view id) {
    auto r = this->store().getRecord(key(store), id);
    return r ? jsonNumberOr(*r, "balance", 0) : -1;
  }
  JsonObject sale(JsonObject extra) {
    JsonObject body{{"productId", "rice"},      {"qty", "2000"},   {"unit", "sub"},       {"jalaliDate", today_},
                    {"price", "retail"},        {"amount", "100"}, {"discountPct", "10"}, {"discount", "30"},
                    {"coupon", " save5 "},      {"taxPct", "9"},   {"cash", "50"},        {"person", "Sara"},
                    {"description", "for Sara"}};
    for (const auto& [k, v] : extra) body[k] = v;
    return body;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
  std::string today_;
};

TEST_F(InventoryApi, OneSaleFromEntryToUndo) {
  // Stock in from the supplier, partly on credit, at 5 % above the buy price.
  JsonObject in = call("inventory.entry", JsonObject{{"productId", "rice"},
                                                     {"qty", "10"},
                                                     {"unit", "main"},
                                                     {"jalaliDate", today_},
                                                     {"money", JsonObject{{"amount", "1050"}, {"cash", "500"}}}});
  ASSERT_TRUE(in.at("ok").as_bool()) << error(in);
  EXPECT_EQ(jsonString(in, "message"), i18n::t("inventory.entryOk"));
  ASSERT_TRUE(in.contains("drift"));
  EXPECT_DOUBLE_EQ(in.at("drift").at("next").to_number<double>(), 105);
  EXPECT_NE(std::string(jsonString(in.at("drift").as_object(), "text")).find("(+5٪)"), std::string::npos);
  EXPECT_DOUBLE_EQ(balanceOf("accounts", "cash"), 500);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);

  JsonObject price = call("inventory.price", sale({}));
  EXPECT_DOUBLE_EQ(price.at("payable").to_number<double>(), 92.65);
  EXPECT_FALSE(price.contains("error"));
  EXPECT_TRUE(call("inventory.price", sale({{"coupon", "NOPE"}})).contains("error"));

  // The list is read once before the sale, so that the sale must update what it keeps.
  ASSERT_TRUE(call("inventory.stockList", JsonObject{}).at("ok").as_bool());

  // A coupon that does not exist refuses the sale and saves nothing.
  JsonObject refused = call("inventory.sell", sale({{"coupon", "NOPE"}}));
  EXPECT_FALSE(refused.at("ok").as_bool());
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);
  EXPECT_EQ(store().recordCount(key("transactions")), 1u);

  // 2000 g at 100 with 10 % (the typed 30 ignored), coupon 5 and 9 % tax, 50 in cash.
  JsonObject sold = call("inventory.sell", sale({}));
  ASSERT_TRUE(sold.at("ok").as_bool()) << error(sold);
  EXPECT_EQ(jsonString(sold, "message"), i18n::t("inventory.exitOk"));
  EXPECT_FALSE(std::string(jsonString(sold, "invoiceNo")).empty());
  auto t = store().getRecord(key("transactions"), jsonString(sold, "id"));
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*t, "qty", 0), 2);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*t, "amount", 0), 92.65);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*t, "discount", 0), 15);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*t, "discountPct", 0), 10);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*t, "tax", 0), 7.65);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*t, "taxPct", 0), 9);
  EXPECT_EQ(jsonString(*t, "coupon"), "SAVE5");
  EXPECT_DOUBLE_EQ(stockOf("rice"), 8);
  EXPECT_DOUBLE_EQ(balanceOf("accounts", "cash"), 550);
  EXPECT_DOUBLE_EQ(balanceOf("persons", "Sara"), 42.65);

  // What the page reads next shows the sale: the note on the row, the day's dispatch.
  JsonObject list = call("inventory.stockList", JsonObject{});
  const JsonObject& row = list.at("rows").as_array()[0].as_object();
  EXPECT_EQ(jsonString(row, "id"), "rice");
  EXPECT_EQ(jsonString(row.at("notes").as_array()[0].as_object(), "note"), "for Sara");
  EXPECT_DOUBLE_EQ(list.at("week").at("days").as_array()[6].at("outQty").to_number<double>(), 2);

  // Undo puts stock, account, customer and record back.
  ASSERT_TRUE(call("undo.run").at("ok").as_bool());
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);
  EXPECT_DOUBLE_EQ(balanceOf("accounts", "cash"), 500);
  EXPECT_FALSE(store().getRecord(key("persons"), "Sara"));  // the sale made her
  EXPECT_FALSE(store().getRecord(key("transactions"), jsonString(sold, "id")));
}

TEST_F(InventoryApi, QuoteConvertsSubUnitsAndSuggestsOnlyForWholeQuantities) {
  struct Case {
    const char* qty;
    const char* unit;
    const char* price;
    bool typed;
    double qtyWant;
    bool ok;
    const char* amount;
  } cases[] = {
      {"1500", "sub", "retail", false, 2, true, "300"},  {"300", "sub", "retail", false, 0, false, ""},
      {"2", "main", "wholesale", false, 2, true, "260"}, {"1.5", "main", "retail", false, 1.5, true, ""},
      {"2", "main", "retail", true, 2, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qty);
    JsonObject q = call("inventory.quote", JsonObject{{"kind", "out"},
                                                      {"productId", "rice"},
                                                      {"qty", c.qty},
                                                      {"unit", c.unit},
                                                      {"price", c.price},
                                                      {"amountTyped", c.typed}});
    EXPECT_DOUBLE_EQ(q.at("qty").to_number<double>(), c.qtyWant);
    EXPECT_EQ(q.at("qtyOk").as_bool(), c.ok);
    EXPECT_EQ(jsonString(q, "suggestedAmount"), c.amount);
  }
  // The live profit is the plan's: 2 kg at 300 less 10 % is 270 paid, 200 of cost.
  JsonObject profit =
      call("inventory.price",
           JsonObject{{"productId", "rice"}, {"qty", "2"}, {"amount", "300"}, {"discountPct", "10"}, {"taxPct", "9"}});
  EXPECT_EQ(jsonString(profit, "profitText"), i18n::formatCompact(70));
  JsonObject entry = call("inventory.quote", JsonObject{{"kind", "in"}, {"productId", "rice"}, {"qty", "3"}});
  EXPECT_EQ(jsonString(entry, "suggestedAmount"), "300");
  EXPECT_EQ(jsonString(entry, "supplier"), "Golestan");
}

TEST_F(InventoryApi, PointsAreCheckedAndRedeemedWithTheSale) {
  // Earlier purchases of 120,000 give 12 points at one per 10,000.
  store::Batch b(store());
  b.put(key("persons"), JsonObject{{"name", "Reza"}, {"balance", 0}, {"customerNo", 100}});
  b.put(key("transactions"), JsonObject{{"id", "old"},
                                        {"productId", "tea"},
                                        {"kind", "out"},
                                        {"qty", 1},
                                        {"jalaliDate", "1400/01/01"},
                                        {"amount", 120000},
                                        {"person", "Reza"},
                                        {"cash", 120000},
                                        {"accountId", "cash"}});
  ASSERT_TRUE(b.commit());
  // On 50,000 at most 20 % may be paid with points of 1,000: 10.
  auto body = [&](double points) {
    return JsonObject{{"productId", "tea"}, {"qty", "1"},       {"jalaliDate", today_},
                      {"amount", "50000"},  {"person", "Reza"}, {"redeemPoints", points}};
  };
  EXPECT_EQ(error(call("inventory.sell", body(11))), i18n::t("inventory.pointsRefused"));
  EXPECT_DOUBLE_EQ(stockOf("tea"), 20);
  // The points' 10,000 are booked as the discount, whatever the page sent as one: the
  // stored sale, the customer's points and the cashbox agree.
  JsonObject ok = call("inventory.sell", [&] {
    JsonObject b = body(10);
    b["discount"] = "";
    return b;
  }());
  ASSERT_TRUE(ok.at("ok").as_bool()) << error(ok);
  auto t = store().getRecord(key("transactions"), jsonString(ok, "id"));
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*t, "discount", 0), 10000);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*t, "amount", 0), 40000);
  EXPECT_DOUBLE_EQ(balanceOf("accounts", "cash"), 1000 + 40000);
  auto redeemed = [&] { return jsonNumberOr(*store().getRecord(key("persons"), "Reza"), "pointsRedeemed", 0); };
  EXPECT_DOUBLE_EQ(redeemed(), 10);
  // That sale counts at what was paid: 160,000 give 16 points, 10 of them used, 6 left.
  EXPECT_EQ(error(call("inventory.sell", body(7))), i18n::t("inventory.pointsRefused"));
  // With a typed 10 % the points still buy their value on top: 5,000 + 6,000.
  JsonObject pct = call("inventory.sell", [&] {
    JsonObject b = body(6);
    b["discountPct"] = "10";
    return b;
  }());
  ASSERT_TRUE(pct.at("ok").as_bool()) << error(pct);
  EXPECT_DOUBLE_EQ(jsonNumberOr(*store().getRecord(key("transactions"), jsonString(pct, "id")), "discount", 0), 11000);
  EXPECT_DOUBLE_EQ(redeemed(), 16);
  // The sale form's club badge reads the same kept totals: 199,000 give 19 points, 3 left.
  JsonObject info = call("inventory.saleInfo", JsonObject{{"person", "Reza"}, {"amount", "50000"}});
  ASSERT_TRUE(info.at("ok").as_bool()) << error(info);
  EXPECT_DOUBLE_EQ(info.at("points").to_number<double>(), 3);
  EXPECT_DOUBLE_EQ(info.at("redeemable").to_number<double>(), 3);
  EXPECT_FALSE(call("inventory.saleInfo", JsonObject{{"person", "Nobody"}}).at("known").as_bool());
  // Points for someone who is not a known customer are refused.
  JsonObject stranger = body(1);
  stranger["person"] = "Nobody";
  EXPECT_EQ(error(call("inventory.sell", stranger)), i18n::t("inventory.pointsRefused"));
  // Each sale's undo takes its points back with it.
  ASSERT_TRUE(call("undo.run").at("ok").as_bool());
  EXPECT_DOUBLE_EQ(redeemed(), 10);
  ASSERT_TRUE(call("undo.run").at("ok").as_bool());
  EXPECT_DOUBLE_EQ(redeemed(), 0);
  EXPECT_DOUBLE_EQ(stockOf("tea"), 20);
}

TEST_F(InventoryApi, FindPersonByNumberPhoneOrName) {
  store::Batch b(store());
  b.put(key("persons"), JsonObject{{"name", "Reza Karimi"}, {"customerNo", 100}, {"phone", "0912"}});
  b.put(key("persons"), JsonObject{{"name", "Sara"}, {"customerNo", 101}});
  ASSERT_TRUE(b.commit());
  struct Case {
    const char* text;
    const char* name;  // empty: nothing found
    const char* line;
  } cases[] = {
      {"۱۰۰", "Reza Karimi", "#100 — Reza Karimi • 0912"},
      {"0912", "Reza Karimi", "#100 — Reza Karimi • 0912"},
      {"Karim", "Reza Karimi", "#100 — Reza Karimi • 0912"},
      {"101", "Sara", "#101 — Sara"},
      {"999", "", ""},
      {"a", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JsonObject r = call("inventory.findPerson", JsonObject{{"text", c.text}});
    ASSERT_TRUE(r.at("ok").as_bool());
    EXPECT_EQ(r.at("found").as_bool(), *c.name != 0);
    EXPECT_EQ(jsonString(r, "name"), c.name);
    EXPECT_EQ(jsonString(r, "line"), c.line);
  }
}

TEST_F(InventoryApi, SellersNeverSeeBuyPricesAndViewersChangeNothing) {
  ASSERT_TRUE(call("inventory.entry", JsonObject{{"productId", "rice"},
                                                 {"qty", "10"},
                                                 {"jalaliDate", today_},
                                                 {"money", JsonObject{{"amount", "1500"}, {"cash", ""}}}})
                  .at("ok")
                  .as_bool());
  ASSERT_TRUE(
      call("inventory.sell", JsonObject{{"productId", "rice"}, {"qty", "1"}, {"jalaliDate", today_}, {"amount", "150"}})
          .at("ok")
          .as_bool());
  ASSERT_TRUE(locks::writeLocalRole(store(), true));
  JsonObject view = call("inventory.view");
  EXPECT_TRUE(view.at("seller").as_bool());
  EXPECT_FALSE(view.at("tiles").as_object().contains("valueText"));
  JsonObject list = call("inventory.stockList", JsonObject{});
  for (const auto& r : list.at("rows").as_array()) EXPECT_FALSE(r.as_object().contains("valueText"));
  std::string csv(jsonString(call("inventory.csv", JsonObject{}), "text"));
  EXPECT_EQ(csv.find("1000"), std::string::npos) << csv;  // 10 × 100 would be Rice's value
  JsonObject drawer = call("inventory.drawer", JsonObject{{"productId", "rice"}});
  ASSERT_EQ(drawer.at("prices").as_array().size(), 1u);
  EXPECT_EQ(jsonString(drawer.at("prices").as_array()[0].as_object(), "kind"), "out");
  JsonObject entry = call("inventory.entry", JsonObject{{"productId", "rice"},
                                                        {"qty", "1"},
                                                        {"jalaliDate", today_},
                                                        {"money", JsonObject{{"amount", "300"}}}});
  ASSERT_TRUE(entry.at("ok").as_bool()) << error(entry);
  EXPECT_FALSE(entry.contains("drift"));
  EXPECT_FALSE(call("inventory.price", JsonObject{{"productId", "rice"}, {"qty", "2"}, {"amount", "300"}})
                   .contains("profitText"));
  JsonObject sellerView = call("inventory.view");
  for (const auto& a : sellerView.at("accounts").as_array()) EXPECT_FALSE(a.as_object().contains("balanceText"));
  EXPECT_EQ(error(call("inventory.updateBuy", JsonObject{{"productId", "rice"}, {"price", 120}})),
            i18n::t("role.locked"));

  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "viewer"));
  for (const char* op : {"inventory.entry", "inventory.sell", "inventory.updateBuy"})
    EXPECT_EQ(error(call(op, sale({}))), i18n::t("role.viewerBlock")) << op;
}

// A fresh workspace has no account: the first read saves the default cashbox, so the id
// the account choice offers is the one stored, the same on every read, and a sale on it
// books its money there. Its name is shown in the interface language; stored, it stays.
TEST_F(InventoryApi, TheDefaultCashboxIsSavedOnTheFirstRead) {
  store::Batch clear(store());
  clear.removeKey(key("accounts"));
  ASSERT_TRUE(clear.commit());
  auto offered = [&] {
    JsonArray accounts = call("inventory.view").at("accounts").as_array();
    EXPECT_EQ(accounts.size(), 1u);
    return accounts.empty() ? JsonObject{} : accounts[0].as_object();
  };
  JsonObject first = offered();
  std::string id(jsonString(first, "id"));
  EXPECT_EQ(jsonString(first, "name"), "Cashbox");
  EXPECT_EQ(jsonString(offered(), "id"), id);
  auto stored = store().getRecord(key("accounts"), id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(jsonString(*stored, "name"), "صندوق");
  i18n::setCurrentLang(i18n::Lang::fa);
  EXPECT_EQ(jsonString(offered(), "name"), "صندوق");
  i18n::setCurrentLang(i18n::Lang::en);

  JsonObject sold =
      call("inventory.sell",
           JsonObject{{"productId", "tea"}, {"qty", "1"}, {"jalaliDate", today_}, {"amount", "60"}, {"accountId", id}});
  ASSERT_TRUE(sold.at("ok").as_bool()) << error(sold);
  EXPECT_DOUBLE_EQ(balanceOf("accounts", id), 60);
  EXPECT_EQ(store().recordCount(key("accounts")), 1u);
  // A name the user gave is never translated, even the default text on another account.
  store::Batch b(store());
  b.put(key("accounts"), JsonObject{{"id", "a2"}, {"name", "Bank"}, {"balance", 0}});
  ASSERT_TRUE(b.commit());
  JsonArray accounts = call("inventory.view").at("accounts").as_array();
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(jsonString(accounts[1].as_object(), "name"), "Bank");
}

// What the sale form shows of a club customer, by role, over the views the core returns:
// the debt, tier and points for everyone; the two discount offers for all but viewers;
// the live profit and the account balances never for sellers.
TEST_F(InventoryApi, SaleFormFieldsByRole) {
  store::Batch b(store());
  b.put(key("persons"), JsonObject{{"name", "Reza"}, {"balance", 700}, {"customerNo", 100}});
  b.put(key("transactions"), JsonObject{{"id", "old"},
                                        {"productId", "tea"},
                                        {"kind", "out"},
                                        {"qty", 1},
                                        {"jalaliDate", "1400/01/01"},
                                        {"amount", 6000000},
                                        {"person", "Reza"},
                                        {"cash", 6000000},
                                        {"accountId", "cash"}});
  ASSERT_TRUE(b.commit());
  struct Case {
    const char* role;  // "admin", "seller" (local), "teamSeller", "viewer"
    bool offers, profit, balances;
  } cases[] = {
      {"admin", true, true, true},
      {"seller", true, false, false},
      {"teamSeller", true, false, false},
      {"viewer", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    std::string role = c.role;
    ASSERT_TRUE(locks::writeLocalRole(store(), role == "seller"));
    if (role == "viewer" || role == "teamSeller")
      ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, role == "viewer" ? "viewer" : "seller"));
    else
      ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, ""));
    JsonObject info = call("inventory.saleInfo", JsonObject{{"person", "Reza"}, {"amount", "100000"}});
    ASSERT_TRUE(info.at("ok").as_bool()) << error(info);
    EXPECT_EQ(jsonString(info, "balanceText"), i18n::formatMoney(700));
    EXPECT_EQ(jsonString(info, "tierText"), i18n::t("club.tierSilver"));
    EXPECT_EQ(jsonString(info, "pointsText"), "600");
    EXPECT_EQ(!std::string(jsonString(info, "applyTierText")).empty(), c.offers);
    EXPECT_EQ(!std::string(jsonString(info, "redeemText")).empty(), c.offers);
    EXPECT_EQ(info.contains("redeemable"), c.offers);
    JsonObject price = call("inventory.price", JsonObject{{"productId", "tea"}, {"qty", "1"}, {"amount", "60"}});
    EXPECT_EQ(price.contains("profitText"), c.profit);
    JsonObject view = call("inventory.view");
    for (const auto& a : view.at("accounts").as_array()) EXPECT_EQ(a.as_object().contains("balanceText"), c.balances);
  }
}

// The page keeps what it reads of the transactions between calls. Whatever changes them
// outside it (another screen, a sync, an undo) must show in the next read exactly as a
// read from scratch would show it.
TEST_F(InventoryApi, OutsideChangesShowInTheNextRead) {
  std::string today = i18n::todayJalali();
  store::Batch people(store());
  people.put(key("persons"), JsonObject{{"name", "Sara"}, {"balance", 0}});
  people.put(key("persons"), JsonObject{{"name", "Reza"}, {"balance", 0}});
  people.put(key("products"),
             JsonObject{{"id", "rice"}, {"name", "Rice"}, {"unit", "kg"}, {"stock", 20}, {"sellPrice", 150}});
  // A point per unit spent, so that the purchase totals show in the points.
  people.writeJson(crm::kLoyaltyKey, JsonObject{{"pointPer", 1}, {"redeemEach", 1}, {"maxRedeemPct", 100}});
  ASSERT_TRUE(people.commit());
  auto movement = [&](std::string id, std::string productId, std::string kind, double qty, std::string note,
                      std::string person = "", double amount = 0) {
    JsonObject t{{"id", id}, {"productId", productId}, {"kind", kind}, {"qty", qty}, {"jalaliDate", today}};
    if (!note.empty()) t["description"] = note;
    if (!person.empty()) t["person"] = person;
    if (amount > 0) t["amount"] = amount;
    return t;
  };
  auto put = [&](std::vector<JsonObject> records) {
    store::Batch b(store());
    for (auto& r : records) b.put(key("transactions"), std::move(r), store::Place::Front);
    ASSERT_TRUE(b.commit());
  };
  // What the page shows of the transactions, from the kept context or from a new one.
  auto reads = [&](api::Context& ctx) {
    JsonArray out;
    for (auto [op, body] :
         std::vector<std::pair<std::string, JsonObject>>{{"inventory.stockList", {}},
                                                         {"inventory.view", {}},
                                                         {"inventory.companions", {{"productId", "rice"}}},
                                                         {"inventory.saleInfo", {{"person", "Sara"}, {"amount", 100}}},
                                                         {"inventory.saleInfo", {{"person", "Reza"}, {"amount", 100}}},
                                                         {"inventory.drawer", {{"productId", "rice"}}},
                                                         {"inventory.drawer", {{"productId", "tea"}}}})
      out.push_back(registry_.call(ctx, op, body));
    return out;
  };
  auto expectFresh = [&](std::string_view step) {
    Json kept = reads(*ctx_);
    api::Context fresh{store(), events_};
    EXPECT_EQ(kept, Json(reads(fresh))) << step;
    reads(*ctx_);  // the kept context builds again, so the next step's change is taken in
  };

  put({movement("r1", "rice", "in", 20, "")});
  reads(*ctx_);
  // Six notes on rice: the list shows five, the sixth waits underneath.
  put({movement("r2", "rice", "out", 1, "rice 2", "Sara", 150), movement("r3", "rice", "out", 1, "rice 3"),
       movement("r4", "rice", "out", 1, "rice 4"), movement("r5", "rice", "out", 1, "rice 5"),
       movement("r6", "rice", "out", 1, "rice 6"), movement("r7", "rice", "out", 2, "rice 7", "Reza", 300)});
  put({movement("t1", "tea", "out", 1, "tea 1", "Sara", 60)});
  expectFresh("new records");
  {
    store::Batch b(store());
    b.remove(key("transactions"), "r7");  // the newest note goes: rice 2 comes back
    ASSERT_TRUE(b.commit());
  }
  JsonObject list = call("inventory.stockList");
  const JsonArray& riceNotes = list.at("rows").as_array()[0].at("notes").as_array();
  ASSERT_EQ(riceNotes.size(), 5u);
  EXPECT_EQ(jsonString(riceNotes[4].as_object(), "note"), "rice 2");
  reads(*ctx_);
  {
    store::Batch b(store());  // a sale passes to another buyer; a note is rewritten
    b.put(key("transactions"), movement("t1", "tea", "out", 1, "", "Reza", 80));
    b.put(key("transactions"), movement("r4", "rice", "out", 3, "rice four"));
    ASSERT_TRUE(b.commit());
  }
  expectFresh("records edited and removed");
  {
    // Between two drawer reads another screen adds an entry and removes a sale.
    JsonObject before = call("inventory.drawer", JsonObject{{"productId", "rice"}});
    EXPECT_EQ(jsonString(before, "totalInText"), "20 kg");
    EXPECT_EQ(jsonString(before, "totalOutText"), "7 kg");  // r2–r6, r4 now 3
    put({movement("r8", "rice", "in", 5, "restock")});
    store::Batch b(store());
    b.remove(key("transactions"), "r3");
    ASSERT_TRUE(b.commit());
    JsonObject after = call("inventory.drawer", JsonObject{{"productId", "rice"}});
    EXPECT_EQ(jsonString(after, "totalInText"), "25 kg");
    EXPECT_EQ(jsonString(after, "totalOutText"), "6 kg");
    const JsonArray& latest = after.at("latest").as_array();
    ASSERT_EQ(latest.size(), 6u);  // r8, r6, r5, r4, r2, r1
    EXPECT_EQ(jsonString(latest[0].as_object(), "note"), "restock");
    for (const auto& l : latest) EXPECT_NE(jsonString(l.as_object(), "note"), "rice 3");
  }
  expectFresh("a drawer read between changes");
  {
    store::Batch b(store());  // refunded, the sale no longer counts
    JsonObject t = movement("r2", "rice", "out", 1, "rice 2", "Sara", 150);
    t["refunded"] = true;
    b.put(key("transactions"), std::move(t));
    ASSERT_TRUE(b.commit());
  }
  expectFresh("a refund");
  // A movement of the page itself and its undo.
  ASSERT_TRUE(call("inventory.sell", JsonObject{{"productId", "tea"},
                                                {"qty", "1"},
                                                {"jalaliDate", today_},
                                                {"amount", "60"},
                                                {"person", "Sara"},
                                                {"description", "mine"}})
                  .at("ok")
                  .as_bool());
  expectFresh("a sale of the page");
  ASSERT_TRUE(call("undo.run").at("ok").as_bool());
  expectFresh("its undo");
  // The whole list written at once (a restore).
  JsonArray whole;
  whole.push_back(movement("w1", "tea", "out", 4, "restored", "Reza", 240));
  ASSERT_TRUE(store().writeJson(key("transactions"), whole));
  expectFresh("the whole list replaced");
}

TEST_F(InventoryApi, DrawerFromTheKeptTotalsMatchesAReadOfEveryRecord) {
  // Newest first. Old dates, so that the kept pass reads most of them from their text.
  std::vector<JsonObject> records;
  auto add = [&](JsonObject r) {
    r["id"] = "x" + std::to_string(records.size());
    if (!r.contains("jalaliDate")) r["jalaliDate"] = "1402/05/10";
    records.push_back(std::move(r));
  };
  for (int i = 0; i < 9; ++i) add({{"productId", "rice"}, {"kind", i % 2 ? "in" : "out"}, {"qty", 1.25}});
  add({{"productId", "rice"}, {"kind", "in"}, {"qty", 2}, {"amount", 180}});
  add({{"productId", "rice"}, {"kind", "out"}, {"qty", 4}, {"amount", 600}});
  // An object inside: the ingredient named in it is not the record's product.
  add({{"productId", "tea"},
       {"kind", "out"},
       {"qty", 1},
       {"amount", 60},
       {"consumed", JsonArray{JsonObject{{"productId", "rice"}, {"qty", 7}}}}});
  // A note that reads like fields.
  add({{"productId", "tea"}, {"kind", "in"}, {"qty", 3}, {"description", "\"productId\":\"rice\",\"qty\":9"}});
  add({{"productId", "rice"}, {"kind", "in"}, {"qty", "3"}});  // a quantity not a number: 0
  add({{"productId", "rice"}, {"qty", 0.5}, {"amount", 55}});  // no kind: an entry
  add({{"productId", 5}, {"kind", "in"}, {"qty", 8}});         // no product
  add({{"productId", "rice"}, {"kind", "out"}, {"qty", 2}, {"amount", 300}, {"jalaliDate", i18n::todayJalali()}});
  add({{"productId", "rice"}, {"kind", "in"}, {"qty", 1}, {"amount", 90}, {"jalaliDate", "1401/01/01"}});
  store::Batch b(store());
  for (auto& r : records) b.put(key("transactions"), std::move(r), store::Place::Back);
  ASSERT_TRUE(b.commit());

  api::Context whole{store(), events_};
  whole.undo.reset();  // without an undo stack nothing is kept: every record is read
  for (bool seller : {false, true}) {
    ASSERT_TRUE(locks::writeLocalRole(store(), seller));
    for (std::string id : {"rice", "tea"}) {
      Json body = JsonObject{{"productId", id}};
      EXPECT_EQ(registry_.call(*ctx_, "inventory.drawer", body.as_object()),
                registry_.call(whole, "inventory.drawer", body.as_object()))
          << id << (seller ? " as seller" : "");
    }
  }
  ASSERT_TRUE(locks::writeLocalRole(store(), false));
  JsonObject rice = call("inventory.drawer", JsonObject{{"productId", "rice"}});
  // With their fractions and unit: 8.5 (4 × 1.25, 2, 0, 0.5, 1) and 12.25 (5 × 1.25, 4, 2).
  EXPECT_EQ(jsonString(rice, "totalInText"), "8.5 kg");
  EXPECT_EQ(jsonString(rice, "totalOutText"), "12.25 kg");
  EXPECT_EQ(rice.at("latest").as_array().size(), 8u);
  EXPECT_EQ(rice.at("prices").as_array().size(), 5u);  // all priced ones, past the newest eight
  JsonObject tea = call("inventory.drawer", JsonObject{{"productId", "tea"}});
  EXPECT_EQ(jsonString(tea, "totalInText"), "3 box");
  EXPECT_EQ(jsonString(tea, "totalOutText"), "1 box");
}

// stock.out is the sale form's operation: the same input books the same records, and
// its money fields may come grouped as `money` too.
TEST_F(InventoryApi, StockOutAndSellBookTheSameSale) {
  JsonObject body{{"productId", "tea"},
                  {"qty", "2"},
                  {"jalaliDate", today_},
                  {"amount", "100"},
                  {"discountPct", "10"},
                  {"coupon", "save5"},
                  {"taxPct", "9"},
                  {"cash", "50"},
                  {"accountId", "cash"},
                  {"person", "Sara"},
                  {"description", "two boxes"}};
  JsonObject grouped = body;
  for (auto field : {"amount", "cash", "accountId", "person"}) grouped.erase(field);
  grouped["money"] = JsonObject{{"amount", "100"}, {"cash", "50"}, {"accountId", "cash"}, {"person", "Sara"}};
  // What a sale leaves, without what is new on every record.
  auto booked = [&](std::string_view op, const JsonObject& request) {
    JsonObject reply = call(op, request);
    EXPECT_TRUE(reply.at("ok").as_bool()) << op << ": " << error(reply);
    auto t = store().getRecord(key("transactions"), jsonString(reply, "id"));
    EXPECT_TRUE(t);
    if (!t) return JsonObject{};
    EXPECT_EQ(jsonString(*t, "invoiceNo"), jsonString(reply, "invoiceNo"));
    for (auto field : {"id", "invoiceNo", "createdAt", "updatedAt"}) t->erase(field);
    reply.erase("id");
    EXPECT_EQ(jsonString(reply, "invoiceText"), invoiceLabel(jsonString(reply, "invoiceNo")));
    reply.erase("invoiceNo");
    reply.erase("invoiceText");
    return JsonObject{{"transaction", *t}, {"reply", reply}};
  };
  double stock = stockOf("tea"), cash = balanceOf("accounts", "cash");
  JsonObject sold = booked("inventory.sell", body);
  EXPECT_DOUBLE_EQ(jsonNumberOr(sold.at("transaction").as_object(), "amount", 0), 92.65);
  EXPECT_DOUBLE_EQ(stockOf("tea"), stock - 2);
  EXPECT_DOUBLE_EQ(balanceOf("accounts", "cash"), cash + 50);
  EXPECT_DOUBLE_EQ(balanceOf("persons", "Sara"), 42.65);
  for (const JsonObject* request : {&body, &grouped}) {
    stock = stockOf("tea");
    cash = balanceOf("accounts", "cash");
    double owed = balanceOf("persons", "Sara");
    EXPECT_EQ(booked("stock.out", *request), sold);
    EXPECT_DOUBLE_EQ(stockOf("tea"), stock - 2);
    EXPECT_DOUBLE_EQ(balanceOf("accounts", "cash"), cash + 50);
    EXPECT_DOUBLE_EQ(balanceOf("persons", "Sara"), owed + 42.65);
  }
}

// The stock list answers one window of the filtered, sorted list; the count is the whole
// list's, and search, the low-only filter and the sort apply before the window is cut.
// Products bought together: buyers are counted once per name, even when several products
// share it; refunded and unpriced dispatches and buyers of other products count nothing.
TEST_F(InventoryApi, CompanionsCountEachBuyerOncePerName) {
  store::Batch b(store());
  b.put(key("products"), JsonObject{{"id", "tea2"}, {"name", " Tea "}, {"unit", "box"}, {"stock", 5}});
  b.put(key("products"), JsonObject{{"id", "milk"}, {"name", "Milk"}, {"unit", "L"}, {"stock", 5}});
  int n = 0;
  auto sale = [&](std::string productId, std::string person, JsonObject extra = {}) {
    JsonObject t{{"id", "c" + std::to_string(n++)}, {"productId", productId}, {"kind", "out"},   {"qty", 1},
                 {"jalaliDate", "1403/01/01"},      {"amount", 10},           {"person", person}};
    for (auto& [k, v] : extra) t[k] = v;
    b.put(key("transactions"), std::move(t), store::Place::Front);
  };
  sale("rice", "Sara");
  sale("tea", "Sara");
  sale("tea2", " Sara ");
  sale("rice", "Reza");
  sale("tea2", "Reza");
  sale("rice", "Mina");
  sale("milk", "Mina", {{"refunded", true}});
  sale("milk", "Omid");
  sale("rice", "Omid", {{"amount", 0}});
  ASSERT_TRUE(b.commit());
  JsonArray items = call("inventory.companions", JsonObject{{"productId", "rice"}}).at("items").as_array();
  ASSERT_EQ(items.size(), 1u) << toJsonText(items);
  EXPECT_EQ(jsonString(items[0].as_object(), "name"), "Tea");
  EXPECT_EQ(jsonString(items[0].as_object(), "buyersText"),
            i18n::fill(i18n::t("inventory.companionBuyers"), {{"n", "2"}}));
  // Undone, the sales count no more.
  store::Batch gone(store());
  for (int i = 0; i < n; ++i) gone.remove(key("transactions"), "c" + std::to_string(i));
  ASSERT_TRUE(gone.commit());
  EXPECT_TRUE(call("inventory.companions", JsonObject{{"productId", "rice"}}).at("items").as_array().empty());
}

// The view answers windows: each form's products (the dispatch only those that can go
// out), the counterparty suggestions, and the picked products and persons wherever they
// are; the reply stays small however large the workspace and whatever window is asked.
TEST_F(InventoryApi, ViewAnswersWindowsOfTheFormsChoices) {
  store::Batch b(store());
  // Long names in Persian letters, so that each row weighs what a real one does.
  const std::string longName = "برنج ایرانی درجه یک دانه بلند معطر ";
  for (int i = 0; i < 3000; ++i)
    b.put(key("products"), JsonObject{{"id", "p" + std::to_string(i)},
                                      {"name", longName + std::to_string(i)},
                                      {"seller", "شرکت پخش مواد غذایی گلستان"},
                                      {"unit", "kg"},
                                      {"subUnit", "g"},
                                      {"subFactor", 1000},
                                      {"stock", i % 3 == 0 ? 0 : i},
                                      {"sellPrice", 2}});
  for (int i = 0; i < 2000; ++i)
    b.put(key("persons"), JsonObject{{"name", "مشتری شماره " + std::to_string(i)},
                                     {"customerNo", 100 + i},
                                     {"phone", "0912" + std::to_string(1000000 + i)}});
  ASSERT_TRUE(b.commit());
  // Rice (no stock) and Tea come first, then the 3,000; a third of these have no stock.
  const std::int64_t all = 3002, out = 2001;

  JsonObject first = call("inventory.view");
  EXPECT_EQ(first.at("inProducts").as_array().size(), 50u);
  EXPECT_EQ(first.at("inCount").as_int64(), all);
  EXPECT_EQ(first.at("inTotal").as_int64(), all);
  EXPECT_EQ(first.at("outCount").as_int64(), out);
  EXPECT_EQ(first.at("outTotal").as_int64(), out);
  EXPECT_EQ(jsonString(first.at("inProducts").as_array()[0].as_object(), "id"), "rice");
  EXPECT_EQ(jsonString(first.at("outProducts").as_array()[0].as_object(), "id"), "tea");
  EXPECT_EQ(jsonString(first.at("tiles").as_object(), "productsText"), "3,002");
  EXPECT_EQ(first.at("persons").as_array().size(), 20u);
  EXPECT_EQ(first.at("personsCount").as_int64(), 2000);
  EXPECT_EQ(jsonString(first, "inWindowText"), api::windowText(api::ListWindow{0, 50, 3002}));

  // A search and a window within it, on each side; a product picked outside both.
  JsonObject asked = call("inventory.view", JsonObject{{"inQ", "بلند معطر 12"},
                                                       {"inOffset", 2},
                                                       {"inLimit", 3},
                                                       {"outQ", "بلند معطر 12"},
                                                       {"chosen", JsonArray{"p2999", "nope"}},
                                                       {"personQ", "شماره 19"},
                                                       {"knownPersons", JsonArray{"مشتری شماره 7"}}});
  auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& r : list.as_array()) out.emplace_back(jsonString(r.as_object(), "id"));
    return out;
  };
  // 12, 120–129 and 1200–1299: 111 products in stored order.
  EXPECT_EQ(asked.at("inCount").as_int64(), 111);
  EXPECT_EQ(ids(asked.at("inProducts")), (std::vector<std::string>{"p121", "p122", "p123"}));
  EXPECT_EQ(asked.at("outCount").as_int64(), 72);  // those whose number is no multiple of 3
  for (const auto& id : ids(asked.at("outProducts"))) EXPECT_NE(std::stoi(id.substr(1)) % 3, 0) << id;
  EXPECT_EQ(ids(asked.at("chosen")), (std::vector<std::string>{"p2999"}));
  EXPECT_EQ(asked.at("personsCount").as_int64(), 111);  // 19, 190–199, 1900–1999
  ASSERT_EQ(asked.at("known").as_array().size(), 1u);
  EXPECT_EQ(jsonString(asked.at("known").as_array()[0].as_object(), "customerNoText"), "107");
  EXPECT_EQ(asked.at("inTotal").as_int64(), all);  // what the form can take at all, whatever the search

  // The largest windows one may ask for keep the reply small.
  JsonObject widest =
      call("inventory.view",
           JsonObject{{"inLimit", 100000}, {"outLimit", 100000}, {"personsLimit", 100000}, {"outOffset", 1900}});
  EXPECT_EQ(widest.at("inProducts").as_array().size(), 100u);
  EXPECT_EQ(widest.at("outProducts").as_array().size(), 100u);
  EXPECT_EQ(widest.at("persons").as_array().size(), 100u);
  EXPECT_LT(toJsonText(widest).size(), 200u * 1024);
}

TEST_F(InventoryApi, StockListAnswersOneWindowOfTheWholeList) {
  store::Batch b(store());
  char name[16];
  for (int i = 0; i < 250; ++i) {
    std::snprintf(name, sizeof name, "Item %03d", i);
    b.put(key("products"), JsonObject{{"id", "p" + std::to_string(i)},
                                      {"name", name},
                                      {"unit", "kg"},
                                      {"stock", i + 1},
                                      {"minStock", 10},
                                      {"buyPrice", 1},
                                      {"sellPrice", 2}});
  }
  ASSERT_TRUE(b.commit());
  auto names = [](const JsonObject& list) {
    std::vector<std::string> out;
    for (const auto& r : list.at("rows").as_array()) out.emplace_back(jsonString(r.as_object(), "name"));
    return out;
  };
  // Rice has no stock and is not listed: 250 items and Tea.
  JsonObject first = call("inventory.stockList");
  EXPECT_EQ(first.at("count").as_int64(), 251);
  EXPECT_EQ(jsonString(first, "countText"), "251");
  EXPECT_EQ(first.at("offset").as_int64(), 0);
  EXPECT_EQ(first.at("limit").as_int64(), 100);
  ASSERT_EQ(first.at("rows").as_array().size(), 100u);
  EXPECT_EQ(names(first).front(), "Item 000");

  JsonObject last = call("inventory.stockList", JsonObject{{"offset", 200}, {"limit", 100}});
  auto tail = names(last);
  ASSERT_EQ(tail.size(), 51u);
  EXPECT_EQ(tail.front(), "Item 200");
  EXPECT_EQ(tail.back(), "Tea");
  EXPECT_EQ(last.at("count").as_int64(), 251);

  // Search, then the window: "Item 24" matches 240..249 (and Item 024).
  JsonObject searched = call("inventory.stockList", JsonObject{{"q", "item 24"}, {"offset", 1}, {"limit", 3}});
  EXPECT_EQ(searched.at("count").as_int64(), 10);
  EXPECT_EQ(names(searched), (std::vector<std::string>{"Item 241", "Item 242", "Item 243"}));

  // Low only (stock ≤ minimum 10): ten items; the biggest stock first.
  JsonObject low = call("inventory.stockList", JsonObject{{"lowOnly", true}, {"sort", "stockDesc"}, {"limit", 4}});
  EXPECT_EQ(low.at("count").as_int64(), 10);
  EXPECT_EQ(names(low), (std::vector<std::string>{"Item 009", "Item 008", "Item 007", "Item 006"}));

  // The whole list still goes to the file, whatever window the page holds.
  JsonObject csv = call("inventory.csv", JsonObject{{"offset", 200}, {"limit", 1}});
  std::string text(jsonString(csv, "text"));
  EXPECT_NE(text.find("Item 000"), std::string::npos);
  EXPECT_NE(text.find("Item 249"), std::string::npos);
}

}  // namespace
}  // namespace veldo::stock
