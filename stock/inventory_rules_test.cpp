/*
 * Exercises the inventory rules on small hand-made products and records, checking the numbers, the
 * finished texts and which fields are present. The builders make JSON that goes through
 * readProduct, ProductTable and readTransaction, so the tests cover the reading of stored data as
 * well. Many tests are tables of cases run in a loop, with the input added to the failure message.
 * The current language is shared state that the expected texts depend on, so the fixture sets it
 * before each test.
 */
#include "stock/inventory_rules.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"

namespace veldo::stock {
namespace {

// The extra fields are written last and replace a default of the same name, which is how Milk gets
// "L" in place of "kg".
JsonObject product(std::string_view id, std::string_view name, double stock, JsonObject extra = {}) {
  JsonObject p{{"id", id}, {"name", name}, {"unit", "kg"}, {"seller", "Sup"}, {"type", "Food"}, {"stock", stock}};
  for (const auto& [k, v] : extra) p[k] = v;
  return p;
}

// An amount of 0 and an empty person leave their field out, which gives an unpriced or anonymous
// sale. Quantity and date are fixed because the companion rule reads neither.
JsonObject sale(std::string_view productId, std::string_view person, double amount, bool refunded = false) {
  JsonObject t{{"id", "t"}, {"productId", productId}, {"kind", "out"}, {"qty", 1}, {"jalaliDate", "1404/09/20"}};
  if (amount > 0) t["amount"] = amount;
  if (!person.empty()) t["person"] = person;
  if (refunded) t["refunded"] = true;
  return t;
}

class InventoryRules : public ::testing::Test {
 protected:
  // Needed before each test, since the week chart test switches to Persian and does not switch
  // back.
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
};

TEST_F(InventoryRules, EntryQuantityConvertsSubUnitsToWholeMainUnits) {
  Product kg = readProduct(product("p", "Rice", 5, {{"subUnit", "g"}, {"subFactor", 1000}}));
  Product plain = readProduct(product("q", "Box", 5));
  // 1500 g is 1.5 kg and rounds up to 2, while 2499 g is 2.499 and rounds down to 2. The Box has
  // no sub-unit, so its flag changes nothing. The row with "۲٫۵" covers Persian digits with the
  // Persian decimal mark.
  struct Case {
    const Product* p;
    const char* typed;
    bool sub;
    double qty;
    bool ok;
  } cases[] = {
      {&kg, "1500", true, 2, true},     {&kg, "300", true, 0, false},   {&kg, "2499", true, 2, true},
      {&kg, "1.25", false, 1.25, true}, {&kg, "۲٫۵", false, 2.5, true}, {&plain, "7", true, 7, true},
      {&kg, "", false, 0, false},       {&kg, "abc", false, 0, false},  {&kg, "-3", false, -3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EntryQty q = entryQty(c.p, c.typed, c.sub);
    EXPECT_EQ(q.ok, c.ok);
    // The quantity is compared only for accepted input, so the 0 and -3 in the refused rows are
    // not themselves checked.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(q.qty, c.qty);
    }
  }
}

TEST_F(InventoryRules, AutoAmountUsesTheKindsPriceOrTheOneGiven) {
  Product p = readProduct(product("p", "Rice", 5, {{"buyPrice", 10}, {"sellPrice", 12.5}}));
  Product unpriced = readProduct(product("u", "Salt", 5));
  // A missing price falls back to the product's price for that kind, so 3 dispatched gives 3 ×
  // 12.5 = 37.5. A given price of 0.0 does not fall back and gives an empty text. 0.333 × 3 is
  // 0.999, which rounds to 1.
  struct Case {
    const Product* p;
    const char* qty;
    bool out;
    std::optional<double> price;
    const char* want;
  } cases[] = {
      {&p, "2", false, std::nullopt, "20"},
      {&p, "3", true, std::nullopt, "37.5"},
      {&p, "۴", true, 2.5, "10"},
      {&p, "0", true, std::nullopt, ""},
      {&p, "x", true, std::nullopt, ""},
      {nullptr, "2", true, 1.0, ""},
      {&unpriced, "2", true, std::nullopt, ""},
      {&p, "2", true, 0.0, ""},
      {&p, "0.333", false, 3.0, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qty);
    EXPECT_EQ(autoAmount(c.p, c.qty, c.out, c.price), c.want);
  }
}

TEST_F(InventoryRules, CompanionsCountSharedBuyersOfOfferedProducts) {
  // There are two products called Bread, and the one without stock comes first, so the test can
  // tell "first of that name" from "first offered of that name".
  ProductTable products(JsonArray{product("a", "Apple", 5), product("b0", "Bread", 0), product("b", "Bread", 3),
                                  product("c", "Cheese", 2), product("d", "Dates", 0), product("e", "Eggs", 9),
                                  product("f", "Figs", 1), product("g", "Grapes", 1), product("h", "Honey", 1),
                                  product("r", "Flour", 4, {{"saleType", "raw"}})});
  // Ali and Sara pair Apple with Bread, though through different product ids. Ali, once written
  // with spaces, and Reza pair it with Cheese. Nima alone adds Figs, Grapes and Honey. Eggs appear
  // only in a refunded, an unpriced and an anonymous sale, so they must get no buyer.
  JsonArray txns{
      sale("a", "Ali", 10),  sale("b0", "Ali", 10), sale("c", " Ali ", 5), sale("gone", "Ali", 5),
      sale("a", "Sara", 10), sale("b", "Sara", 10), sale("a", "Reza", 10), sale("c", "Reza", 10),
      sale("d", "Reza", 10), sale("r", "Reza", 10), sale("a", "Mina", 10), sale("e", "Mina", 10, true),
      sale("a", "Omid", 10), sale("e", "Omid", 0),  sale("a", "", 10),     sale("e", "", 10),
      sale("a", "Nima", 10), sale("h", "Nima", 10), sale("g", "Nima", 10), sale("f", "Nima", 10),
  };
  // Five names qualify, so the limit of 3 cuts through the three that tie at one buyer. Bread
  // comes before Cheese by name, as both have two buyers.
  auto got = companionProducts(txns, products, "Apple", 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].name, "Bread");
  EXPECT_EQ(got[0].productId, "b");  // the first Bread has no stock
  EXPECT_EQ(got[0].buyers, 2);
  EXPECT_EQ(got[1].name, "Cheese");
  EXPECT_EQ(got[1].buyers, 2);
  EXPECT_EQ(got[2].name, "Figs");  // ties by name: Figs, Grapes, Honey
  EXPECT_EQ(got[2].buyers, 1);

  // Refunded, unpriced and anonymous sales never pair Apple with Eggs; a product out of
  // stock (Dates) or a raw material (Flour) is not offered.
  auto all = companionProducts(txns, products, "Apple", 10);
  for (const auto& c : all) {
    EXPECT_NE(c.name, "Eggs");
    EXPECT_NE(c.name, "Dates");
    EXPECT_NE(c.name, "Flour");
  }
  // Bread, Cheese, Figs, Grapes and Honey. The loop above would also pass on an empty list, so
  // this count matters.
  EXPECT_EQ(all.size(), 5u);
  EXPECT_TRUE(companionProducts(txns, products, "Unknown", 3).empty());
}

TEST_F(InventoryRules, BuyPriceDriftFromFivePercent) {
  // 105 against 100 sits exactly on the limit and must give a notice. 210 for 2 units is the same
  // 105 each, which shows that the unit price is compared and not the amount.
  struct Case {
    double old, amount, qty;
    const char* text;  // empty: no notice
  } cases[] = {
      {100, 104, 1, ""},
      {100, 105, 1, "Buy price changed: "},
      {100, 210, 2, "Buy price changed: "},
      {100, 96, 1, ""},
      {0, 500, 1, ""},
      {100, 0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    auto d = buyPriceDrift(c.old, c.amount, c.qty);
    EXPECT_EQ(d.has_value(), std::string(c.text) != "");
    if (d) {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(d->text.rfind(c.text, 0), 0u) << d->text;
    }
  }
  // 12.4 percent is shown as a whole 12, while newPrice keeps the exact unit price.
  auto up = buyPriceDrift(100, 112.4, 1);
  ASSERT_TRUE(up);
  EXPECT_DOUBLE_EQ(up->newPrice, 112.4);
  EXPECT_NE(up->text.find(" → "), std::string::npos);
  // The text is cut by its length in bytes. The percent sign takes more than one, so the length is
  // taken from the expected ending itself and not counted by hand.
  EXPECT_EQ(up->text.substr(up->text.size() - std::string("(+12٪)").size()), "(+12٪)");
  // A fall from 200 to 170 is -15 percent, and the minus comes from the number formatting.
  auto down = buyPriceDrift(200, 170, 1);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->text.substr(down->text.size() - std::string("(-15٪)").size()), "(-15٪)");
}

TEST_F(InventoryRules, RecipeLineAndUnitCost) {
  // The recipe names "gone", which is not in the table, to cover a deleted ingredient. Sugar is
  // stocked in kilograms but used in grams, which covers the conversion.
  ProductTable products(JsonArray{
      product("flour", "Flour", 10, {{"buyPrice", 2}, {"saleType", "raw"}}),
      product("sugar", "Sugar", 1, {{"buyPrice", 5}, {"subUnit", "g"}, {"subFactor", 1000}, {"saleType", "raw"}}),
      product("cake", "Cake", 0,
              {{"sellPrice", 30},
               {"saleType", "recipe"},
               {"recipe", JsonArray{JsonObject{{"productId", "flour"}, {"qty", 3}},
                                    JsonObject{{"productId", "sugar"}, {"qty", 200}, {"unit", "sub"}},
                                    JsonObject{{"productId", "gone"}, {"qty", 1}}}}}),
      product("tea", "Tea", 5, {{"buyPrice", 8}, {"sellPrice", 10}}), product("free", "Free", 5, {{"sellPrice", 10}})});
  // The reference points at a product held by the table, so `products` must outlive it.
  const Product& cake = *products.find("cake");
  std::string head = i18n::t("products.recipeTitle") + ": ";
  std::string short_ = " (" + i18n::t("inventory.noStock") + ")";
  // For four cakes 12 kg of flour is needed and only 10 is there, so it is marked. The 800 g of
  // sugar fits in the 1 kg in stock. The missing ingredient is marked at each quantity and has no
  // unit.
  struct Line {
    double qty;
    std::string want;
  } lines[] = {
      {0, head + "Flour × 3 kg • Sugar × 200 g • ؟ × 1" + short_},  // nothing typed: one unit
      {2, head + "Flour × 6 kg • Sugar × 400 g • ؟ × 2" + short_},
      {4, head + "Flour × 12 kg" + short_ + " • Sugar × 800 g • ؟ × 4" + short_},
  };
  for (const auto& l : lines) EXPECT_EQ(recipeLineText(cake, products, l.qty), l.want) << l.qty;

  // Needs below one unit keep their decimals: two lattes of 0.2 L milk and 0.018 kg beans.
  ProductTable cafe(JsonArray{product("milk", "Milk", 9.6, {{"unit", "L"}, {"saleType", "raw"}}),
                              product("beans", "Coffee beans", 1, {{"saleType", "raw"}}),
                              product("latte", "Latte", 0,
                                      {{"saleType", "recipe"},
                                       {"recipe", JsonArray{JsonObject{{"productId", "milk"}, {"qty", 0.2}},
                                                            JsonObject{{"productId", "beans"}, {"qty", 0.018}}}}})});
  // 2 × 0.2 is 0.4 and 2 × 0.018 is 0.036. The needs must not be rounded to whole units, or the
  // beans would show as 0.
  EXPECT_EQ(recipeLineText(*cafe.find("latte"), cafe, 2), head + "Milk × 0.4 L • Coffee beans × 0.036 kg");

  // Cake costs 3 × 2 + 0.2 × 5 = 7 of what the recipe can price; the sale plan's profit
  // takes this unit cost.
  EXPECT_DOUBLE_EQ(saleUnitCost(*products.find("cake"), products), 7);
  // The cost is the buy price of 8 and not the sale price of 10; the next product has no buy price
  // and costs 0.
  EXPECT_DOUBLE_EQ(saleUnitCost(*products.find("tea"), products), 8);
  EXPECT_DOUBLE_EQ(saleUnitCost(*products.find("free"), products), 0);
}

TEST_F(InventoryRules, WeekChartScalesSevenDaysEndingToday) {
  // The 50 lies one day before the window. If it were let in, it would become the largest value
  // and shrink the other bars checked below.
  std::vector<Movement> moves{{"p", false, 3, "1404/09/26"},
                              {"p", true, 6, "1404/09/25"},
                              {"p", false, 0.01, "1404/09/20"},
                              {"p", true, 50, "1404/09/19"}};  // a week ago: not shown
  JsonObject w = weekChart(moves, "1404/09/26", WeekScale{});
  EXPECT_FALSE(w.at("empty").as_bool());
  const JsonArray& days = w.at("days").as_array();
  ASSERT_EQ(days.size(), 7u);
  const JsonObject& first = days[0].as_object();
  const JsonObject& last = days[6].as_object();
  EXPECT_EQ(jsonString(first, "date"), "1404/09/20");
  EXPECT_EQ(jsonString(last, "date"), "1404/09/26");
  // 6 is the largest value in the window and gets the full 110 px, so the 3 of the last day gets
  // 55.
  EXPECT_DOUBLE_EQ(days[5].as_object().at("outPx").to_number<double>(), 110);
  EXPECT_DOUBLE_EQ(last.at("inPx").to_number<double>(), 55);
  EXPECT_DOUBLE_EQ(first.at("inPx").to_number<double>(), 5);  // tiny, but at least 5
  // Nothing went out on the first day, so its bar has the 2 px of a zero and is faded, while the
  // tiny entry beside it is not.
  EXPECT_DOUBLE_EQ(first.at("outPx").to_number<double>(), 2);
  EXPECT_TRUE(first.at("outFaded").as_bool());
  EXPECT_FALSE(first.at("inFaded").as_bool());
  // 1404/09/26 is Wednesday 17 December 2025.
  EXPECT_EQ(jsonString(last, "label"), "Wednesday 12/17");

  // The language is read when the chart is made, so this changes the charts built from here on,
  // not the one already in `w`.
  i18n::setCurrentLang(i18n::Lang::fa);
  JsonObject fa = weekChart({}, "1404/09/26", WeekScale{64, 3, 2, 6});
  EXPECT_TRUE(fa.at("empty").as_bool());
  // The weekday name has eight letters and is cut to six. The month loses its leading zero, and
  // the digits are Persian.
  EXPECT_EQ(jsonString(fa.at("days").as_array()[6].as_object(), "label"), "چهارشن ۹/۲۶");
  EXPECT_EQ(weekdayName(0, i18n::Lang::fa), "یکشنبه");
}

TEST_F(InventoryRules, StockRowAndDrawerRedactBuyPricesForSellers) {
  // A stock of 10 is below the minimum of 12, so the product is low, which the order suggestion
  // depends on.
  ProductTable products(JsonArray{product("p", "Rice", 10, {{"buyPrice", 20}, {"sellPrice", 30}, {"minStock", 12}})});
  const Product& p = *products.find("p");
  // Five days left is within both the 14-day limit for showing the text and the 7-day limit for
  // red.
  StockForecast f{5.0, 50.0};
  JsonObject owner = stockRow(p, false, f, {{true, 2, "1404/09/25", "for Ali"}});
  EXPECT_TRUE(owner.at("low").as_bool());
  EXPECT_TRUE(owner.contains("valueText"));
  EXPECT_TRUE(owner.at("daysRed").as_bool());
  EXPECT_TRUE(owner.contains("orderText"));
  EXPECT_DOUBLE_EQ(owner.at("barPct").to_number<double>(), 42);  // 10 ÷ max(24, 10, 1)
  EXPECT_EQ(owner.at("notes").as_array().size(), 1u);
  // 20 days is past the limit, so this row must lack the days text as well as the stock value.
  JsonObject seller = stockRow(p, true, StockForecast{20.0, std::nullopt}, {});

  // Fractions of the unit are shown, in the row, its notes and the drawer.
  ProductTable dairy(JsonArray{product("m", "Milk", 9.6, {{"unit", "L"}, {"subUnit", "ml"}, {"subFactor", 1000}})});
  const Product& milk = *dairy.find("m");
  JsonObject row = stockRow(milk, false, StockForecast{}, {{true, 0.25, "1404/09/25", "latte"}});
  EXPECT_EQ(jsonString(row, "stockText"), "9.6 L (9,600 ml)");
  EXPECT_EQ(jsonString(row.at("notes").as_array()[0].as_object(), "qtyText"), "0.25 L");
  // Uses the overload that takes the records alone. The single entry has no amount, which the last
  // invoice check relies on.
  JsonObject drawer =
      drawerData(milk, dairy,
                 {records::readTransaction(
                     JsonObject{{"productId", "m"}, {"kind", "in"}, {"qty", 0.125}, {"jalaliDate", "1404/09/26"}})},
                 false, "1404/09/26");
  EXPECT_EQ(jsonString(drawer, "stockText"), "9.6 L (9,600 ml)");
  EXPECT_EQ(jsonString(drawer, "totalInText"), "0.125 L");
  EXPECT_EQ(jsonString(drawer.at("latest").as_array()[0].as_object(), "qtyText"), "0.125 L");
  EXPECT_FALSE(seller.contains("valueText"));
  EXPECT_FALSE(seller.contains("daysLeftText"));  // more than 14 days

  // The list is newest first, so record 0 is the newest. Even records are dispatches of 60 + i and
  // odd ones are entries of 40 + i, each for 2 units.
  std::vector<records::Transaction> records;
  for (int i = 0; i < 10; ++i) {
    bool out = i % 2 == 0;
    JsonObject r{{"productId", "p"},
                 {"kind", out ? "out" : "in"},
                 {"qty", 2},
                 {"jalaliDate", "1404/09/26"},
                 {"amount", out ? 60 + i : 40 + i}};
    records.push_back(records::readTransaction(r));
  }
  // The eleventh record has no amount and is too old for the latest list, but its 5 must still
  // count in the total.
  records.push_back(records::readTransaction(
      JsonObject{{"productId", "p"}, {"kind", "in"}, {"qty", 5}, {"jalaliDate", "1404/09/01"}}));
  JsonObject d = drawerData(p, products, records, false, "1404/09/26");
  EXPECT_EQ(jsonString(d, "totalInText"), "15 kg");  // five entries of 2, and 5
  EXPECT_EQ(jsonString(d, "totalOutText"), "10 kg");
  EXPECT_EQ(d.at("latest").as_array().size(), 8u);
  const JsonArray& prices = d.at("prices").as_array();
  ASSERT_EQ(prices.size(), 8u);
  // Oldest of the first eight first: record 7 (in, 47 ÷ 2).
  EXPECT_EQ(jsonString(prices[0].as_object(), "kind"), "in");
  EXPECT_EQ(jsonString(prices[7].as_object(), "kind"), "out");
  // Oldest first, index 1 is record 6, whose 66 ÷ 2 = 33 is the highest price among records 0 to
  // 7, so it gets the full 18 px.
  EXPECT_DOUBLE_EQ(prices[1].as_object().at("px").to_number<double>(), 18);  // 66 ÷ 2 is the largest
  JsonObject ds = drawerData(p, products, records, true, "1404/09/26");
  for (const auto& pr : ds.at("prices").as_array()) EXPECT_EQ(jsonString(pr.as_object(), "kind"), "out");
  // The dispatches are records 0, 2, 4, 6 and 8. Record 8 lies outside the eight latest, so the
  // price search must go past them.
  EXPECT_EQ(ds.at("prices").as_array().size(), 5u);
  // Priced records open their invoice; a seller's purchases do not (their buy prices).
  auto invoices = [](const JsonObject& drawer) {
    std::string kinds;
    for (const auto& l : drawer.at("latest").as_array())
      if (l.as_object().at("canInvoice").as_bool()) kinds += jsonString(l.as_object(), "kind") == "out" ? 'o' : 'i';
    return kinds;
  };
  EXPECT_EQ(invoices(d), "oioioioi");
  // Four of the eight latest records are dispatches. The entries are still listed for a seller,
  // but without an invoice.
  EXPECT_EQ(invoices(ds), "oooo");
  EXPECT_FALSE(drawer.at("latest").as_array()[0].as_object().at("canInvoice").as_bool());  // not priced
  // The drawer cuts English weekdays to three letters, unlike the whole names in the week chart
  // test.
  EXPECT_EQ(jsonString(ds.at("week").as_object().at("days").as_array()[6].as_object(), "label").rfind("Wed ", 0), 0u);
}

}  // namespace
}  // namespace veldo::stock
