/*
 * Pins down the product rules on small catalogs written as JSON text: creating and updating
 * records, recipes, deletion, remembered lists, badges, Code 39 text and search. Most tests parse
 * a catalog into a ProductTable, call one rule function and compare its result with a message or
 * with the exact JSON text. Comparing text also fixes the order of the fields, so a reordered
 * record fails as well. The rule functions return the changed record without adding it to the
 * table, so the cases of one test don't affect each other.
 */
#include "stock/product.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "stock/product_lists.hpp"
#include "stock/product_search.hpp"
#include "stock/product_view.hpp"

namespace veldo::stock {
namespace {

// The time handed to createProduct, expected back unchanged in both createdAt and updatedAt.
constexpr std::string_view kNow = "2024-03-01T08:15:30.123Z";

// The parse result is dereferenced unchecked here and in table, so a test's text must be valid
// JSON of the right kind: an object here, an array there.
JsonObject obj(std::string_view text) { return parseJsonText(text)->as_object(); }

ProductTable table(std::string_view text) { return ProductTable(parseJsonText(text)->as_array()); }

// The record without its random id, as text.
std::string withoutId(JsonObject record) {
  // stable_erase keeps the remaining fields in their order, which the text comparison depends on.
  record.stable_erase("id");
  return toJsonText(record);
}

class ProductRules : public ::testing::Test {
 protected:
  // Messages are compared as translated text, so the language is set before each test.
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
};

// p_rice carries a field the form does not know (actor), and p_full has the optional fields filled
// in, so updates can show what is kept and what is dropped.
const char* kCatalog = R"([
  {"id":"p_rice","name":"Rice","unit":"kg","seller":"Golestan","type":"Food","stock":10,"minStock":0,
   "buyPrice":100,"sellPrice":150,"barcode":"123","createdAt":"2024-01-01T00:00:00.000Z",
   "updatedAt":"2024-01-02T00:00:00.000Z","actor":"ali"},
  {"id":"p_full","name":"Oil","unit":"bottle","seller":"","type":"Food","stock":4.5,"minStock":3,"buyPrice":10,
   "sellPrice":12,"wsPrice":11,"subUnit":"ml","subFactor":900,"barcode":"OIL-9","saleType":"raw","inMenu":true,
   "menuDesc":"cold","createdAt":"2024-01-01T00:00:00.000Z","updatedAt":"2024-01-02T00:00:00.000Z"}
])";

TEST_F(ProductRules, CreateChecksInOrderAndBuildsTheRecordInFieldOrder) {
  ProductTable products = table(kCatalog);
  // With both error and expected null, a case only checks that the product is accepted and gets an
  // id.
  struct Case {
    const char* what;
    const char* input;
    const char* error;     // message key, or nullptr for success
    const char* expected;  // the record without id, for a success with a full check
  };
  // Identity is name, unit, supplier and type after trimming, compared with case. The two full
  // records show how numbers are read: "2.7" as a minimum becomes 2 and "-1" becomes 0, a sale
  // price of "12.346" becomes 12.35, and a factor of "450.0004" becomes 450. A wholesale price of
  // 0, an unknown sale type and an inMenu that is text instead of true leave their fields out of
  // the record.
  const Case cases[] = {
      {"blank name", R"({"name":"  ","unit":"kg","type":"Food"})", "errors.requiredName", nullptr},
      {"no unit", R"({"name":"Tea","type":"Food"})", "errors.requiredUnit", nullptr},
      {"no type", R"({"name":"Tea","unit":"kg","type":" "})", "errors.requiredType", nullptr},
      {"outer blanks are the same product", R"({"name":" Rice ","unit":" kg","seller":"Golestan  ","type":"\tFood"})",
       "errors.duplicate", nullptr},
      {"trimmed barcode of another product", R"({"name":"Tea","unit":"kg","type":"Food","barcode":" 123 "})",
       "errors.duplicateBarcode", nullptr},
      {"case makes another product", R"({"name":"rice","unit":"kg","seller":"Golestan","type":"Food"})", nullptr,
       nullptr},
      {"another supplier makes another product", R"({"name":"Rice","unit":"kg","seller":"Mahsa","type":"Food"})",
       nullptr, nullptr},
      {"minimum floored, negative prices 0, a factor of 0 keeps no sub-unit, optional fields absent",
       R"({"name":" Tea ","unit":"box","seller":"","type":"Drink","minStock":"2.7","buyPrice":-5,
           "sellPrice":"12.346","wsPrice":"0","subUnit":"bag","subFactor":"0","barcode":"  ","saleType":"bulk",
           "inMenu":"yes","menuDesc":"  "})",
       nullptr,
       R"({"name":"Tea","unit":"box","seller":"","type":"Drink","stock":0,"minStock":2,"buyPrice":0,)"
       R"("sellPrice":12.35,"createdAt":"2024-03-01T08:15:30.123Z","updatedAt":"2024-03-01T08:15:30.123Z"})"},
      {"every optional field present, typed numbers in Persian digits",
       R"({"name":"Honey","unit":"jar","seller":"Bee","type":"Food","minStock":"-1","buyPrice":"۱۲٬۰۰۰",
           "sellPrice":15000,"wsPrice":13000.004,"subUnit":" g ","subFactor":"450.0004","barcode":" hn-1 ",
           "saleType":"raw","inMenu":true,"menuDesc":" fresh "})",
       nullptr,
       R"({"name":"Honey","unit":"jar","seller":"Bee","type":"Food","stock":0,"minStock":0,"buyPrice":12000,)"
       R"("sellPrice":15000,"wsPrice":13000,"subUnit":"g","subFactor":450,"barcode":"hn-1","saleType":"raw",)"
       R"("inMenu":true,"menuDesc":"fresh","createdAt":"2024-03-01T08:15:30.123Z",)"
       R"("updatedAt":"2024-03-01T08:15:30.123Z"})"},
  };
  for (const auto& c : cases) {
    ProductChange change = createProduct(products, parseProductInput(obj(c.input)), kNow);
    if (c.error) {
      EXPECT_FALSE(change.ok) << c.what;
      // change.error is already the translated message, while the table holds the key, so the key
      // is translated before comparing.
      EXPECT_EQ(change.error, i18n::t(c.error)) << c.what;
      continue;
    }
    ASSERT_TRUE(change.ok) << c.what << ": " << change.error;
    // The rest of the id is random, so only its prefix can be checked; the full comparison below
    // removes the id.
    EXPECT_TRUE(std::string(jsonString(change.record, "id")).starts_with("p_")) << c.what;
    if (c.expected) {
      EXPECT_EQ(withoutId(change.record), c.expected) << c.what;
    }
  }
}

// updateProduct starts from the stored record: id, stock, createdAt and unknown fields such as
// actor survive. It takes no time argument, and the expected records keep their stored updatedAt.
TEST_F(ProductRules, UpdateKeepsWhatItDoesNotOwnAndDropsOptionalFieldsThatNoLongerApply) {
  ProductTable products = table(kCatalog);
  struct Case {
    const char* what;
    const char* id;
    const char* input;
    const char* error;
    const char* expected;  // the whole record
  };
  // A form field left out is not a field kept: the last case sends no minStock, and the stored 3
  // becomes 0. A subFactor of 0 removes the sub-unit too, although subUnit is still sent. The
  // product being edited is left out of the duplicate checks, otherwise saving p_rice with its own
  // name and barcode would be refused.
  const Case cases[] = {
      {"unknown product", "p_none", R"({"name":"X","unit":"kg","type":"Food"})", "errors.notFoundProduct", nullptr},
      {"the key of another product", "p_full", R"({"name":"Rice","unit":"kg","seller":"Golestan","type":"Food"})",
       "errors.duplicateEdit", nullptr},
      {"the barcode of another product", "p_full", R"({"name":"Oil","unit":"bottle","type":"Food","barcode":"123"})",
       "errors.duplicateBarcode", nullptr},
      {"its own key and barcode; stock in the input is ignored", "p_rice",
       R"({"name":"Rice","unit":"kg","seller":"Golestan","type":"Food","barcode":"123","stock":99,
           "buyPrice":"110","sellPrice":"160","minStock":"4"})",
       nullptr,
       R"({"id":"p_rice","name":"Rice","unit":"kg","seller":"Golestan","type":"Food","stock":10,"minStock":4,)"
       R"("buyPrice":110,"sellPrice":160,"barcode":"123","createdAt":"2024-01-01T00:00:00.000Z",)"
       R"("updatedAt":"2024-01-02T00:00:00.000Z","actor":"ali"})"},
      {"cleared optional fields disappear", "p_full",
       R"({"name":"Oil","unit":"bottle","type":"Food","buyPrice":10,"sellPrice":12,"wsPrice":"","subUnit":"ml",
           "subFactor":0,"barcode":"","saleType":"direct","inMenu":false,"menuDesc":""})",
       nullptr,
       R"({"id":"p_full","name":"Oil","unit":"bottle","seller":"","type":"Food","stock":4.5,"minStock":0,)"
       R"("buyPrice":10,"sellPrice":12,"createdAt":"2024-01-01T00:00:00.000Z",)"
       R"("updatedAt":"2024-01-02T00:00:00.000Z"})"},
  };
  for (const auto& c : cases) {
    ProductChange change = updateProduct(products, c.id, parseProductInput(obj(c.input)));
    if (c.error) {
      EXPECT_EQ(change.error, i18n::t(c.error)) << c.what;
      continue;
    }
    ASSERT_TRUE(change.ok) << c.what << ": " << change.error;
    EXPECT_EQ(toJsonText(change.record), c.expected) << c.what;
  }
}

// Each product has one role in the recipe tests: flour has a sub-unit (1000 g to the kg), sugar
// has none, salt has no buy price, cake is the only menu item with a recipe, and tea is the plain
// product that the cases turn into one.
const char* kKitchen = R"([
  {"id":"flour","name":"Flour","unit":"kg","type":"Raw","stock":10,"buyPrice":50,"subUnit":"g","subFactor":1000,
   "saleType":"raw"},
  {"id":"sugar","name":"Sugar","unit":"kg","type":"Raw","stock":5,"buyPrice":20},
  {"id":"salt","name":"Salt","unit":"kg","type":"Raw","stock":3},
  {"id":"cake","name":"Cake","unit":"piece","type":"Menu","saleType":"recipe",
   "recipe":[{"productId":"flour","qty":3},{"productId":"sugar","qty":2}]},
  {"id":"tea","name":"Tea","unit":"cup","type":"Menu"}
])";

// Recipes stay one level deep only if both directions are refused: a menu item used as an
// ingredient, and an ingredient of some recipe turned into a menu item. The cases with cake and
// flour cover one direction each.
TEST_F(ProductRules, RecipeValidationRefusesWhatWouldBreakOneLevelRecipes) {
  ProductTable products = table(kKitchen);
  struct Case {
    const char* what;
    const char* saleType;
    const char* recipe;
    const char* own;  // the edited product, or nullptr for a new one
    const char* error;
  };
  // Lines with no product or no quantity are dropped before the empty check, so a list made only
  // of such lines counts as empty. In the case that converts to nothing, 0.4 g divided by 1000 is
  // 0.0004 kg, which rounds to 0 at three decimals and is refused as a bad quantity.
  const Case cases[] = {
      {"empty", "recipe", "[]", nullptr, "errors.recipeEmpty"},
      {"only lines without quantity", "recipe", R"([{"productId":"sugar","qty":0},{"productId":"","qty":2}])", "tea",
       "errors.recipeEmpty"},
      {"unknown ingredient", "recipe", R"([{"productId":"ghost","qty":1}])", nullptr, "errors.notFoundProduct"},
      {"itself", "recipe", R"([{"productId":"sugar","qty":1},{"productId":"tea","qty":1}])", "tea",
       "errors.recipeSelf"},
      {"a menu item as ingredient", "recipe", R"([{"productId":"cake","qty":1}])", "tea", "errors.recipeNested"},
      {"sub-unit of an ingredient without one", "recipe", R"([{"productId":"sugar","qty":5,"unit":"sub"}])", "tea",
       "errors.recipeUnit"},
      {"a sub-unit amount that converts to nothing", "recipe", R"([{"productId":"flour","qty":0.4,"unit":"sub"}])",
       "tea", "errors.badQty"},
      {"an ingredient of the cake cannot become a menu item", "recipe", R"([{"productId":"sugar","qty":1}])", "flour",
       "errors.recipeUsedAsIngredient"},
      {"a good recipe", "recipe", R"([{"productId":"flour","qty":250,"unit":"sub"},{"productId":"salt","qty":"2"}])",
       "tea", ""},
      {"not a menu item: the lines are not looked at", "direct", R"([{"productId":"ghost","qty":-1}])", "flour", ""},
  };
  for (const auto& c : cases) {
    // A null own has to become an empty optional, because a string_view must not be built from a
    // null pointer.
    auto own = c.own ? std::optional<std::string_view>(c.own) : std::nullopt;
    RecipeCheck check = validateRecipe(saleTypeOf(c.saleType), *parseJsonText(c.recipe), products, own);
    // RecipeCheck carries the message key itself, unlike ProductChange, so it is compared
    // untranslated; an empty key means the recipe is accepted.
    EXPECT_EQ(check.error, c.error) << c.what;
  }

  // The cleaned lines are what a menu item stores.
  ProductChange change = updateProduct(
      products, "tea", parseProductInput(obj(R"({"name":"Tea","unit":"cup","type":"Menu","saleType":"recipe",
        "recipe":[{"productId":"flour","qty":"250","unit":"sub","note":"x"},{"productId":"salt","qty":1,"unit":"main"},
                  {"productId":"sugar","qty":0}]})")));
  ASSERT_TRUE(change.ok) << change.error;
  EXPECT_EQ(toJsonText(change.record.at("recipe")),
            R"([{"productId":"flour","qty":250,"unit":"sub"},{"productId":"salt","qty":1}])");
  // Leaving the menu drops the recipe.
  change = updateProduct(products, "cake", parseProductInput(obj(R"({"name":"Cake","unit":"piece","type":"Menu"})")));
  ASSERT_TRUE(change.ok);
  EXPECT_FALSE(change.record.contains("recipe"));
  EXPECT_FALSE(change.record.contains("saleType"));
}

TEST_F(ProductRules, RecipeQuantitiesCostAndProducibleCount) {
  ProductTable products = table(kKitchen);
  const Product* flour = products.find("flour");
  const Product* sugar = products.find("sugar");
  // A sub-unit amount is divided by the factor, 250 / 1000 = 0.25, and results are rounded to
  // three decimals, 1.23456 to 1.235. Whatever cannot be converted gives 0 instead of an error: no
  // sub-unit, a negative amount or an absent ingredient.
  EXPECT_DOUBLE_EQ(recipeLineQty({"flour", 250, true}, flour), 0.25);
  EXPECT_DOUBLE_EQ(recipeLineQty({"flour", 1.23456, false}, flour), 1.235);
  EXPECT_EQ(recipeLineQty({"sugar", 5, true}, sugar), 0);  // no sub-unit
  EXPECT_EQ(recipeLineQty({"sugar", -1, false}, sugar), 0);
  EXPECT_EQ(recipeLineQty({"ghost", 1, false}, nullptr), 0);

  // Stock 10 needing 3 and stock 5 needing 2: two cakes.
  EXPECT_EQ(producibleCount(*products.find("cake"), products), 2);
  EXPECT_EQ(producibleCount(*products.find("sugar"), products), 0);  // not a menu item
  // A missing ingredient, or negative stock, makes nothing.
  ProductTable broken = table(R"([{"id":"a","name":"A","unit":"u","type":"t","stock":-4},
    {"id":"m","name":"M","unit":"u","type":"t","saleType":"recipe","recipe":[{"productId":"a","qty":1}]},
    {"id":"n","name":"N","unit":"u","type":"t","saleType":"recipe","recipe":[{"productId":"gone","qty":1}]}])");
  // A stock of -4 would give -4 pieces; the count stops at 0.
  EXPECT_EQ(producibleCount(*broken.find("m"), broken), 0);
  EXPECT_EQ(producibleCount(*broken.find("n"), broken), 0);

  // 250 g of flour at 50 per kg and 2 kg of sugar at 20; salt has no buy price.
  auto cost = recipeCost(
      std::vector<RecipeLine>{{"flour", 250, true}, {"sugar", 2, false}, {"salt", 1, false}, {"ghost", 1, false}},
      products);
  // Flour costs 0.25 * 50 = 12.5 and sugar 2 * 20 = 40. Salt and the unknown ghost add nothing to
  // the cost and are counted as missing instead.
  EXPECT_DOUBLE_EQ(cost.cost, 52.5);
  EXPECT_EQ(cost.missing, 2);
}

TEST_F(ProductRules, DeletionTakesTheProductsTransactionsOnly) {
  ProductTable products = table(kKitchen);
  JsonArray transactions = parseJsonText(R"([{"id":"t1","productId":"sugar"},{"id":"t2","productId":"salt"},
    {"id":"t3","productId":"sugar"},"junk"])")
                               ->as_array();
  // The plan picks the transactions by productId and keeps their stored order, so t3 comes second
  // after t1. The entry that is no object is passed over.
  ProductDeletion plan = planProductDeletion(products, transactions, "sugar");
  ASSERT_TRUE(plan.ok);
  EXPECT_EQ(jsonString(plan.product, "name"), "Sugar");
  ASSERT_EQ(plan.transactions.size(), 2u);
  EXPECT_EQ(jsonString(plan.transactions[1], "id"), "t3");
  EXPECT_FALSE(planProductDeletion(products, transactions, "ghost").ok);
}

TEST_F(ProductRules, ListsFallBackAndRememberNewValuesOnly) {
  EXPECT_EQ(readLists(Json("junk")).units, defaultUnits());
  // Entries that are not texts are dropped one by one. No unit is left after that, so the defaults
  // step in, while an unusable types list simply becomes empty.
  ProductLists lists = readLists(*parseJsonText(R"({"units":[3,null],"sellers":["Ali",7],"types":"x"})"));
  EXPECT_EQ(lists.units, defaultUnits());
  EXPECT_EQ(lists.sellers, std::vector<std::string>{"Ali"});
  EXPECT_TRUE(lists.types.empty());
  // Values are trimmed before they are looked up: the unit is one of the defaults, Ali is known
  // and an empty type is no value, so nothing changes and the result is false.
  EXPECT_FALSE(rememberListValues(lists, " عدد ", "Ali", ""));
  // One new value is enough for true; the blank supplier is skipped and the type is stored
  // trimmed.
  EXPECT_TRUE(rememberListValues(lists, "liter", " ", " Drinks "));
  EXPECT_EQ(toJsonText(toJson(lists)),
            R"({"units":["کیلوگرم","عدد","بسته","کارتن","liter"],"sellers":["Ali"],"types":["Drinks"]})");
}

TEST_F(ProductRules, TypeBadgeColourDependsOnTheTrimmedTypeOnly) {
  // "A" hashes to 65, entry 1 of the palette.
  EXPECT_EQ(typeBadgeColor("A").foreground, "#c99a3f");
  EXPECT_EQ(typeBadgeColor("  A ").background, "rgba(230, 192, 122, 0.16)");
  EXPECT_EQ(typeBadgeColor("لبنیات").foreground, typeBadgeColor("لبنیات ").foreground);
}

TEST_F(ProductRules, Code39KeepsOnlyWhatTheSymbologyCarries) {
  EXPECT_EQ(code39Text("ab*c-1.x/"), "ABC-1.X/");
  // A character outside ASCII is several UTF-8 bytes, none of which Code 39 carries, so nothing
  // remains of this text.
  EXPECT_EQ(code39Text("کد۱۲"), "");
  JsonObject label = shelfLabel(readProduct(obj(R"({"id":"x","name":"N","barcode":"ab*c"})")));
  EXPECT_EQ(label.at("barcode").at("text"), Json("ABC"));
  // When dropping characters leaves no text, the label has a null barcode, not an empty one.
  EXPECT_TRUE(shelfLabel(readProduct(obj(R"({"id":"x","name":"N","barcode":"**"})"))).at("barcode").is_null());
}

// Returns the names as stored, in listed order, so a test sees both the order and that the
// original spelling survives the search.
std::vector<std::string> names(const ProductIndex& index, std::string_view q, ProductSort sort, i18n::Lang lang) {
  std::vector<std::string> out;
  for (auto i : index.list(q, sort, lang)) out.push_back(index.table().product(i).name);
  return out;
}

TEST_F(ProductRules, SearchMatchesEveryIdentityFieldAndSortsByTheLanguagesAlphabet) {
  // Unicode order would put ح before چ and س before ژ.
  ProductIndex index(table(R"([
    {"id":"1","name":"سیب","unit":"کیلو","type":"میوه","stock":5},
    {"id":"2","name":"ژله","unit":"بسته","type":"دسر","stock":1,"seller":"كاله"},
    {"id":"3","name":"چای","unit":"بسته","type":"نوشیدنی","stock":5,"barcode":"626100"},
    {"id":"4","name":"حلوا","unit":"کیلو","type":"دسر","stock":-2},
    {"id":"5","name":"banana","unit":"kg","type":"fruit","stock":0},
    {"id":"6","name":"Apple","unit":"kg","type":"fruit","stock":5}])"));
  using enum ProductSort;
  EXPECT_EQ(names(index, "", name, i18n::Lang::fa),
            (std::vector<std::string>{"چای", "حلوا", "ژله", "سیب", "Apple", "banana"}));
  // The same index answers for both languages: Persian names come first under fa and Latin names
  // first under en, while the order inside each alphabet stays the same.
  EXPECT_EQ(names(index, "", name, i18n::Lang::en),
            (std::vector<std::string>{"Apple", "banana", "چای", "حلوا", "ژله", "سیب"}));
  // Equal stock keeps the stored order.
  EXPECT_EQ(names(index, "", stockAsc, i18n::Lang::fa),
            (std::vector<std::string>{"حلوا", "banana", "ژله", "سیب", "چای", "Apple"}));
  // Descending is not the ascending list reversed: the three products with stock 5 stay in stored
  // order (ids 1, 3, 6) in both directions.
  EXPECT_EQ(names(index, "", stockDesc, i18n::Lang::fa),
            (std::vector<std::string>{"سیب", "چای", "Apple", "ژله", "banana", "حلوا"}));
  // Supplier written with Arabic letters, barcode, unit and type are searched too.
  EXPECT_EQ(names(index, "کاله", name, i18n::Lang::fa), std::vector<std::string>{"ژله"});
  EXPECT_EQ(names(index, "6261", name, i18n::Lang::fa), std::vector<std::string>{"چای"});
  // The query is trimmed and matches the unit of ids 2 and 3; stock 5 is listed before stock 1.
  EXPECT_EQ(names(index, " بسته ", stockDesc, i18n::Lang::fa), (std::vector<std::string>{"چای", "ژله"}));
  EXPECT_EQ(names(index, "fruit", name, i18n::Lang::en), (std::vector<std::string>{"Apple", "banana"}));
  // Latin letters match in either case; the shown name keeps its own.
  EXPECT_EQ(names(index, "APPLE", name, i18n::Lang::en), std::vector<std::string>{"Apple"});
  // The query spans two fields, name and type. Apple is a fruit too but lacks the other word, so
  // it is not listed.
  EXPECT_EQ(names(index, "Banana Fruit", name, i18n::Lang::en), std::vector<std::string>{"banana"});
}

}  // namespace
}  // namespace veldo::stock
