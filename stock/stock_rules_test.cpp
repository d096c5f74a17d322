/*
 * Runs the stock functions over small product tables built in memory and checks the records they
 * answer, so no store is involved. A fixture sets the language to English and holds an invoice
 * book made of plain maps, which keeps its counters from one sale to the next inside a test. The
 * functions hand back changed records without touching the table they were given, so a test that
 * needs a follow-up step must put those records back itself. Larger groups of cases are tables
 * walked by one loop, with the expected numbers worked out from the stocks and recipes set up
 * here.
 */
#include "stock/stock_rules.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/i18n/messages.hpp"
#include "core/store/clock.hpp"
#include "stock/inventory_rules.hpp"

namespace veldo::stock {
namespace {

// An empty saleType or recipe leaves its key out of the record altogether, so the plain items also
// exercise reading a product without those fields.
JsonObject product(std::string_view id, std::string_view name, double stock, std::string_view saleType = "",
                   JsonArray recipe = {}) {
  JsonObject p{{"id", id}, {"name", name}, {"unit", "u"}, {"seller", "Sup"}, {"type", "t"}, {"stock", stock}};
  if (!saleType.empty()) p["saleType"] = saleType;
  if (!recipe.empty()) p["recipe"] = recipe;
  return p;
}

// milk 5, sugar 1, beans 2 (raw), cup 5 (direct); latte = 0.2 milk + 0.1 milk + 0.5 sugar.
ProductTable table() {
  // The two milk lines are kept apart by the sugar line, so merging has to match by ingredient and
  // not just join neighbours. One latte needs 0.3 milk and 0.5 sugar.
  return ProductTable(JsonArray{
      product("milk", "Milk", 5),
      product("sugar", "Sugar", 1),
      product("beans", "Beans", 2, "raw"),
      product("cup", "Cup", 5),
      product("latte", "Latte", 0, "recipe",
              JsonArray{JsonObject{{"productId", "milk"}, {"qty", 0.2}},
                        JsonObject{{"productId", "sugar"}, {"qty", 0.5}},
                        JsonObject{{"productId", "milk"}, {"qty", 0.1}}}),
  });
}

JsonArray accounts() { return JsonArray{JsonObject{{"id", "cash"}, {"name", "Cash"}, {"balance", 0}}}; }

// A book in memory: counters, the priced sales of each year and the numbers held.
struct FakeBook : InvoiceBook {
  std::map<std::string, Json> counters;
  std::map<std::string, std::int64_t> sales;
  std::set<std::string> held;
  // Null for a year never written is what makes numbering start from the year's priced sales;
  // answering 0 here would hide that path.
  Json counter(std::string_view y) override {
    auto it = counters.find(std::string(y));
    return it == counters.end() ? Json(nullptr) : it->second;
  }
  void setCounter(std::string_view y, std::int64_t v) override { counters[std::string(y)] = v; }
  // A year that was not set up reads as 0 sales, so its first invoice number is 1.
  std::int64_t pricedSalesOfYear(std::string_view y) override { return sales[std::string(y)]; }
  bool taken(std::string_view n) override { return held.count(std::string(n)) > 0; }
};

// Random numbers from a list, repeated.
RandomSource sequence(std::vector<std::uint32_t> values) {
  // The position is shared through a pointer because a RandomSource may be copied and the lambda
  // is const; all copies then go on through one sequence. The list must not be empty, since its
  // size is the divisor.
  auto i = std::make_shared<std::size_t>(0);
  return [values, i] { return values[(*i)++ % values.size()]; };
}

class StockRules : public ::testing::Test {
 protected:
  // Error texts are compared in English, and typed dates such as 2025/04/30 are read as Gregorian
  // in this language while records hold Jalali ones.
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
  FakeBook book;
};

// Answers -1 when the product is not among the changed records, which lets a test assert that a
// product was left alone.
double stockOf(const StockResult& r, std::string_view id) {
  for (const auto& p : r.products)
    if (jsonString(p, "id") == id) return jsonNumberOr(p, "stock", -1);
  return -1;
}

TEST_F(StockRules, MovementsTable) {
  struct Case {
    const char* what;
    const char* kind;  // in, out
    const char* product;
    double qty;
    std::optional<MoneyInput> money;
    std::string error;  // empty: succeeds
    std::map<std::string, double> stock;
  };
  // Stocks come from table(). Three lattes need 0.9 milk of 5 but 1.5 sugar of 1, so only Sugar is
  // named; twenty need 6 milk and 10 sugar, so both are. In the credit case 100 − 40 leaves 60
  // owed with nobody to owe it.
  std::vector<Case> cases = {
      {"exact stock empties", "out", "cup", 5, std::nullopt, "", {{"cup", 0}}},
      {"a thousandth more", "out", "cup", 5.001, std::nullopt, "Insufficient stock. (Stock: 5 u).", {}},
      {"raw refused", "out", "beans", 1, std::nullopt, i18n::t("errors.rawNoSale"), {}},
      {"merged lines take 0.3 milk", "out", "latte", 2, std::nullopt, "", {{"milk", 4.4}, {"sugar", 0}}},
      {"one short ingredient", "out", "latte", 3, std::nullopt, i18n::t("errors.recipeShort") + ": Sugar", {}},
      {"two short: merged need 0.3 × 20 = 6 > 5",
       "out",
       "latte",
       20,
       std::nullopt,
       i18n::t("errors.recipeShort") + ": Milk، Sugar",
       {}},
      {"credit without a party",
       "out",
       "cup",
       1,
       MoneyInput{100, 40, "cash", ""},
       i18n::t("errors.creditNoPerson"),
       {}},
      {"no account", "out", "cup", 1, MoneyInput{100, 100, "nope", ""}, i18n::t("errors.noAccount"), {}},
      {"zero quantity", "in", "cup", 0, std::nullopt, i18n::t("errors.badQty"), {}},
      {"unknown product in", "in", "zzz", 1, std::nullopt, i18n::t("errors.pickProduct"), {}},
      {"entry", "in", "cup", 2.5, std::nullopt, "", {{"cup", 7.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh table, so stock taken by one case does not reach the next. The spaces
    // around the note are there to show that it is trimmed.
    MovementInput in{c.product, c.qty, "2025/04/30", " note ", c.money};
    StockResult r = std::string(c.kind) == "in" ? stockIn(table(), accounts(), {}, in, "now")
                                                : stockOut(table(), accounts(), {}, in, book, "now");
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.ok, c.error.empty());
    for (const auto& [id, s] : c.stock) EXPECT_DOUBLE_EQ(stockOf(r, id), s) << id;
    if (r.ok) {
      EXPECT_EQ(jsonString(r.transaction, "description"), "note");
      EXPECT_EQ(stockOf(r, "latte"), -1) << "a menu item's own stock never moves";
    }
  }
}

TEST_F(StockRules, PricedSaleClampsCashAndNumbers) {
  MovementInput in{"cup", 1, "2025/04/30", "", MoneyInput{100, 250, "cash", ""}};
  in.discount = 5;
  in.coupon = " summer sale ";
  // Draws 0 and 1 pick the letters A and B, and an empty book makes this number 1 of 1404. Cash of
  // 250 is cut to the amount, 100, which is also what the account receives.
  StockResult r = stockOut(table(), accounts(), {}, in, book, "now", sequence({0, 1}));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(jsonNumberOr(r.transaction, "cash", -1), 100);
  EXPECT_EQ(jsonString(r.transaction, "invoiceNo"), "1404-000001-AB");
  EXPECT_EQ(jsonString(r.transaction, "coupon"), "SUMMER-SALE");
  EXPECT_EQ(jsonNumberOr(r.accounts[0].get_object(), "balance", -1), 100);
  // Fully paid and with no name typed, the sale owes nothing, so the record carries no person key
  // at all.
  EXPECT_FALSE(r.transaction.contains("person"));

  // Credit to a new customer creates the person with the credit as balance.
  in.money = MoneyInput{100, 30, "cash", "Ali"};
  r = stockOut(table(), accounts(), {}, in, book, "now");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.persons.size(), 1u);
  EXPECT_EQ(jsonNumberOr(r.persons[0].get_object(), "balance", -1), 70);
}

TEST_F(StockRules, EditTable) {
  JsonObject entry{{"id", "t1"}, {"productId", "cup"}, {"kind", "in"}, {"qty", 10}, {"jalaliDate", "1404/01/01"}};
  JsonObject priced = entry;
  // An amount is what makes the record priced, and that locks its quantity.
  priced["amount"] = 50;
  struct Case {
    const char* what;
    const JsonObject* record;
    double qty;
    std::string error;
    double cupStock;  // -1: unchanged
  };
  // The stock moves by new minus old quantity, from 5 cups: 10 → 4 would give 5 − 6 = −1 and is
  // refused, 10 → 5 gives exactly 0 and is allowed, 10 → 12 gives 7.
  std::vector<Case> cases = {
      {"unpriced entry 10 → 4 with 5 in stock", &entry, 4, "This edit would make stock negative. (Stock: 5 u).", -1},
      {"unpriced entry 10 → 5 empties", &entry, 5, "", 0},
      {"unpriced entry 10 → 12", &entry, 12, "", 7},
      {"priced quantity locked", &priced, 9, i18n::t("errors.moneyLocked"), -1},
      {"priced date and note may change", &priced, 10, "", -1},
      {"missing record", nullptr, 1, i18n::t("errors.noRecord"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The typed day is 1404/01/02, one day after the stored date, so a successful edit must show
    // both the conversion and the change.
    StockResult r = editTransaction(table(), c.record, EditInput{c.qty, "2025/03/22", ""}, "now");
    EXPECT_EQ(r.error, c.error);
    EXPECT_DOUBLE_EQ(stockOf(r, "cup"), c.cupStock);
    if (r.ok) {
      EXPECT_TRUE(r.transaction.at("edited").as_bool());
      EXPECT_EQ(jsonString(r.transaction, "jalaliDate"), "1404/01/02");
    }
  }
}

TEST_F(StockRules, MenuItemSaleIsReversedFromWhatItTook) {
  ProductTable t = table();
  StockResult sale = stockOut(t, {}, {}, MovementInput{"latte", 2, "2025/04/30", ""}, book, "now");
  ASSERT_TRUE(sale.ok) << sale.error;
  // Writes the sale's result into the table, leaving milk at 4.4 and sugar at 0; the reversal and
  // the edit below both start from there.
  for (auto& p : sale.products) t.put(p);
  // The recipe changes after the sale: what it took still decides.
  JsonObject latte = *t.findRecord("latte");
  latte["recipe"] = JsonArray{JsonObject{{"productId", "cup"}, {"qty", 1}}};
  t.put(latte);
  // The answer is not put back into the table, so the edit further down still sees the stock as it
  // was after the sale.
  auto back = reverseMovement(t, sale.transaction);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(jsonString(back[0], "id"), "milk");
  EXPECT_DOUBLE_EQ(jsonNumberOr(back[0], "stock", -1), 5);
  EXPECT_DOUBLE_EQ(jsonNumberOr(back[1], "stock", -1), 1);

  // Editing the quantity 2 → 1 gives back half of what it took, to the ingredients.
  StockResult edit = editTransaction(t, &sale.transaction, EditInput{1, "2025/04/30", ""}, "now");
  ASSERT_TRUE(edit.ok) << edit.error;
  // The sale took 0.6 milk and 1 sugar; half of that returns, so milk is 4.4 + 0.3 and sugar 0 +
  // 0.5.
  EXPECT_DOUBLE_EQ(stockOf(edit, "milk"), 4.7);
  EXPECT_DOUBLE_EQ(stockOf(edit, "sugar"), 0.5);
  EXPECT_EQ(stockOf(edit, "latte"), -1);
  // Comparing the text also fixes the order of entries and keys, and that 0.3 is stored rounded,
  // without floating-point residue.
  EXPECT_EQ(toJsonText(edit.transaction.at("consumed")),
            R"([{"productId":"milk","qty":0.3},{"productId":"sugar","qty":0.5}])");
}

// A recipe naming one flour twice (500 g and 1 kg) needs 1.5 kg a loaf, and every use of
// the recipe agrees on it: the producible count (and so the dispatch list), the recipe
// line, the sale check and what the sale takes.
TEST_F(StockRules, RepeatedRecipeLinesAreOneNeedEverywhere) {
  struct Case {
    double flour;  // kg in stock
    double producible;
    const char* line;  // the recipe line for one loaf
  } cases[] = {
      {1.2, 0,
       "Flour × 1.5 u ("
       "Nothing available to dispatch"
       ")"},
      {1.5, 1, "Flour × 1.5 u"},
      {3, 2, "Flour × 1.5 u"},
      {10.6, 7, "Flour × 1.5 u"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flour);
    JsonObject flour = product("flour", "Flour", c.flour);
    // With 1000 sub units to the unit, the 500 line counts as 0.5, and 0.5 + 1 gives the 1.5
    // expected below.
    flour["subUnit"] = "g";
    flour["subFactor"] = 1000;
    ProductTable products(
        JsonArray{flour, product("bread", "Bread", 0, "recipe",
                                 JsonArray{JsonObject{{"productId", "flour"}, {"qty", 500}, {"unit", "sub"}},
                                           JsonObject{{"productId", "flour"}, {"qty", 1}}})});
    const Product& bread = *products.find("bread");
    auto needs = mergedRecipeNeeds(bread, products);
    ASSERT_EQ(needs.size(), 1u);
    EXPECT_DOUBLE_EQ(needs[0].qty, 1.5);
    EXPECT_DOUBLE_EQ(producibleCount(bread, products), c.producible);
    EXPECT_EQ(offeredForDispatch(bread, products), c.producible > 0);
    EXPECT_EQ(recipeLineText(bread, products, 0), i18n::t("products.recipeTitle") + ": " + c.line);
    // The table is not updated after a sale, so both calls below start from the full flour stock.
    auto sell = [&](double qty) {
      MovementInput in{"bread", qty, "1404/01/01", "", std::nullopt};
      return stockOut(products, accounts(), {}, in, book, "2025-01-01T00:00:00.000Z");
    };
    if (c.producible > 0) {
      StockResult sold = sell(c.producible);
      ASSERT_TRUE(sold.ok) << sold.error;
      // Rounding matters here: 10.6 − 1.5 × 7 is slightly off 0.1 in binary, and the stored stock
      // is the rounded value.
      EXPECT_DOUBLE_EQ(stockOf(sold, "flour"), roundQty(c.flour - 1.5 * c.producible));
    }
    // One loaf beyond the count must fail, for example 8 loaves needing 12 of 10.6.
    EXPECT_FALSE(sell(c.producible + 1).ok);
  }
}

TEST_F(StockRules, InvoiceNumbers) {
  // Started from the year's priced sales (12 + 3 service sales), then counted on.
  book.sales["1404"] = 15;
  EXPECT_EQ(nextInvoiceNo("1404/05/01", book, sequence({2, 3})), "1404-000016-CD");
  // The year typed in Persian digits must reach the same counter, hence 17 and not a new start.
  // Index 23 is Z because the alphabet has 24 letters.
  EXPECT_EQ(nextInvoiceNo("۱۴۰۴/05/02", book, sequence({23, 22})), "1404-000017-ZY");
  // Another year has its own counter; an empty date counts as 1405.
  EXPECT_EQ(nextInvoiceNo("1403/12/29", book, sequence({0, 0})), "1403-000001-AA");
  EXPECT_EQ(nextInvoiceNo("", book, sequence({0, 0})), "1405-000001-AA");
  // A counter that is not a whole number counts as 0.
  book.counters["1402"] = Json(2.5);
  EXPECT_EQ(nextInvoiceNo("1402/01/01", book, sequence({0, 0})), "1402-000001-AA");
  // Collisions move on to the next counter; after ten, four letters without a test.
  book.held = {"1401-000001-AA", "1401-000002-AA"};
  // Numbers 1 and 2 are held, so two tries are spent and the counter rests at 3.
  EXPECT_EQ(nextInvoiceNo("1401/01/01", book, sequence({0})), "1401-000003-AA");
  // Holds 4 to 13, exactly the ten numbers the next call will try; the padding keeps the counter
  // six digits wide.
  for (int i = 4; i <= 13; ++i)
    book.held.insert("1401-" + std::string(i < 10 ? "00000" : "0000") + std::to_string(i) + "-AA");
  EXPECT_EQ(nextInvoiceNo("1401/01/01", book, sequence({0})), "1401-000014-AAAA");
  // The counter keeps the last number used, so failed tries leave gaps and are not handed out
  // again.
  EXPECT_EQ(book.counters["1401"], Json(14));
}

TEST_F(StockRules, InvoiceLettersNeverIorO) {
  std::set<char> seen;
  for (int i = 0; i < 300; ++i) {
    std::string n = nextInvoiceNo("1404/01/01", book);
    seen.insert(n[n.size() - 1]);
    seen.insert(n[n.size() - 2]);
  }
  EXPECT_EQ(seen.count('I') + seen.count('O'), 0u);
  // With 600 letters drawn from 24, more than 15 different ones shows that the default source
  // really varies.
  EXPECT_GT(seen.size(), 15u);
}

TEST_F(StockRules, LowStockAndForecasts) {
  Product zero;  // stock 0, no minimum
  Product atMin;
  atMin.stock = 3;
  atMin.minStock = 3;
  Product fine;
  fine.stock = 4;
  fine.minStock = 3;
  EXPECT_TRUE(isLowStock(zero));
  EXPECT_TRUE(isLowStock(atMin));
  EXPECT_FALSE(isLowStock(fine));
  // Only atMin counts: zero is low because its stock is 0, but without a minimum it is not part of
  // the restock banner.
  EXPECT_EQ(restockCount({zero, atMin, fine}), 1u);

  // now: 1404/02/10 (2025-04-30) at noon UTC.
  std::int64_t now = 1746014400000;
  std::vector<Movement> m = {
      {"a", true, 40, "1404/02/01"},   {"a", true, 20, "1404/01/12"},  // 29 days back: counted
      {"a", true, 99, "1404/01/01"},                                   // older than 30 days
      {"a", false, 500, "1404/02/05"}, {"b", true, 7, "1404/02/05"},
  };
  // Outflow of "a" is 40 + 20 = 60, or 2 a day, so 10 in stock last 5 days and a 30-day order is
  // 60 − 10 = 50. The entry of 500 and the sale of "b" do not count.
  EXPECT_EQ(daysLeft(10, m, "a", now), 5.0);
  EXPECT_EQ(suggestedOrder(10, m, "a", now), 50.0);
  EXPECT_EQ(suggestedOrder(100, m, "a", now), 0.0);
  EXPECT_EQ(daysLeft(0, m, "a", now), 0.0);
  EXPECT_EQ(daysLeft(10, m, "c", now), std::nullopt);
  EXPECT_EQ(suggestedOrder(10, m, "c", now), std::nullopt);

  Product priced = fine;
  priced.buyPrice = 2.5;
  // Today's figures add up the day's movements across products: 500 in for "a", 7 out for "b". The
  // value is 4 × 2.5 = 10, from the one product given a buy price.
  StockStats s = stockStats({zero, atMin, priced}, m, "1404/02/05");
  EXPECT_EQ(s.products, 3u);
  EXPECT_DOUBLE_EQ(s.totalStock, 7);
  EXPECT_DOUBLE_EQ(s.todayIn, 500);
  EXPECT_DOUBLE_EQ(s.todayOut, 7);
  EXPECT_EQ(s.low, 2u);
  EXPECT_DOUBLE_EQ(s.inventoryValue, 10);
}

}  // namespace
}  // namespace veldo::stock
