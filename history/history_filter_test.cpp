/*
 * Checks the filters, the text join, the quick ranges and the profit estimate without a store. The
 * filter tests run over a hand-written index of six rows and a catalog of three products, and
 * compare ids in order, so an expected list fixes both which rows pass and how they are sorted.
 * The rows are chosen to differ in what the filters look at: kind, product, person, price, date
 * and text.
 */
#include "history/history_filter.hpp"

#include <gtest/gtest.h>

#include "core/i18n/dates.hpp"

namespace veldo::history {
namespace {

// An index over rows given in ascending order: what the filter sees of the real one.
class ListedIndex : public HistoryIndex {
 public:
  // The defaults make an undisturbed entry: one unit, no price, dated 1404/01/01. The sample names
  // just what differs.
  struct Row {
    std::string id, store = "transactions", product;
    bool out = false, refunded = false, person = false;
    double qty = 1, amount = 0, tax = 0;
    std::int32_t day = 14040101;
    std::string search, note, name;
  };
  explicit ListedIndex(std::vector<Row> rows) : rows_(std::move(rows)) {
    // Takes number 0 for the empty id, so rows without a product get 0 as the filter expects.
    products_.push_back("");
    for (const auto& r : rows_) {
      auto it = std::find(products_.begin(), products_.end(), r.product);
      // For an id not seen yet, the end's position is the number it gets from the push_back below.
      // The sample's rows get 1, 1, 2, 0, 1 and 3 for rice, rice, tea, none, rice and gone.
      numbers_.push_back(static_cast<std::uint32_t>(it - products_.begin()));
      if (it == products_.end()) products_.push_back(r.product);
    }
  }
  std::size_t size() const override { return rows_.size(); }
  IndexedRow row(std::size_t i) const override {
    const Row& r = rows_[i];
    IndexedRow o;
    o.identity = r.id;
    o.store = r.store;
    o.productId = r.product;
    o.out = r.out;
    o.refunded = r.refunded;
    o.hasPerson = r.person;
    o.qty = r.qty;
    o.amount = r.amount;
    o.tax = r.tax;
    o.day = r.day;
    return o;
  }
  RowFacts facts(std::size_t i) const override {
    const Row& r = rows_[i];
    // Filled by position, so the values must follow the order of RowFacts' fields.
    return {r.amount, r.day, numbers_[i], r.out, r.refunded, r.person, r.store == "transactions"};
  }
  // Handed out as written, with no searchText applied, so the sample's texts must already be in
  // the form a needle takes, such as lower case.
  std::string_view searchText(std::size_t i) const override { return rows_[i].search; }
  std::string_view noteText(std::size_t i) const override { return rows_[i].note; }
  std::string_view name(std::size_t i) const override { return rows_[i].name; }
  // The filters tested here don't ask for a product's rows, so an empty answer is enough.
  std::vector<std::uint32_t> rowsOfProduct(std::string_view) const override { return {}; }
  std::uint32_t productNumber(std::size_t i) const override { return numbers_[i]; }
  std::size_t productCount() const override { return products_.size(); }
  std::string_view productOfNumber(std::uint32_t n) const override { return products_[n]; }
  std::uint64_t version() const override { return 1; }
  std::optional<JsonObject> record(store::Store&, std::size_t) const override { return std::nullopt; }

 private:
  std::vector<Row> rows_;
  std::vector<std::string> products_;
  std::vector<std::uint32_t> numbers_;
};

// Tea has no buy price and the cup gets its cost from rice, for the profit test. The product
// "gone" of the sample is left out on purpose.
stock::ProductTable catalog() {
  return stock::ProductTable(parseJsonText(R"([
    {"id":"rice","name":"Rice","seller":"Golestan","type":"Food","unit":"kg","buyPrice":40},
    {"id":"tea","name":"Tea","seller":"Ahmad","type":"Drink","unit":"box"},
    {"id":"cup","name":"Cup","saleType":"recipe","recipe":[{"productId":"rice","qty":0.5}]}])")
                                 ->as_array());
}

// Row 4 is a service sale, without a product; row 5 is a rice dispatch without a readable date;
// row 6 names a product the catalog lacks. Positions follow the ids, oldest first.
ListedIndex sample() {
  return ListedIndex({
      {.id = "1", .product = "rice", .qty = 10, .day = 14040101, .search = "first load", .note = "first load"},
      {.id = "2",
       .product = "rice",
       .out = true,
       .person = true,
       .qty = 2,
       .amount = 100,
       .day = 14040110,
       .search = "1404-000001"},
      {.id = "3", .product = "tea", .out = true, .amount = 50, .day = 14040112, .search = "gift", .note = "gift"},
      {.id = "4",
       .store = "service_sales",
       .out = true,
       .person = true,
       .amount = 30,
       .day = 14040115,
       .search = "massage",
       .name = "Massage"},
      {.id = "5", .product = "rice", .out = true, .day = 0},
      {.id = "6", .product = "gone", .day = 14040120},
  });
}

std::vector<std::string> ids(const ListedIndex& index, const std::vector<std::uint32_t>& rows) {
  std::vector<std::string> out;
  for (auto i : rows) out.emplace_back(index.row(i).identity);
  return out;
}

// Bounds include their own day: 2025/03/30 and 2025-04-01 are 1404/01/10 and 1404/01/12, the days
// of rows 2 and 3. "kg first" matches row 1 across the join, as rice's text ends in its unit and
// the note starts with "first". In the last case row 5 passes text and kind but fails on its
// missing date.
TEST(HistoryFilter, EachCheckInItsOrder) {
  ListedIndex index = sample();
  stock::ProductTable products = catalog();
  struct Case {
    const char* what;
    HistoryFilter f;
    i18n::Lang lang;
    std::vector<std::string> want;
  } cases[] = {
      {"all, newest first", {}, i18n::Lang::fa, {"6", "5", "4", "3", "2", "1"}},
      {"oldest first", {.oldFirst = true}, i18n::Lang::fa, {"1", "2", "3", "4", "5", "6"}},
      {"credit: priced with a person", {.kind = "credit"}, i18n::Lang::fa, {"4", "2"}},
      {"entries", {.kind = "in"}, i18n::Lang::fa, {"6", "1"}},
      {"dispatches, service sales included", {.kind = "out"}, i18n::Lang::fa, {"5", "4", "3", "2"}},
      {"supplier leaves out service sales and gone products", {.seller = "Golestan"}, i18n::Lang::fa, {"5", "2", "1"}},
      {"type", {.type = "Drink"}, i18n::Lang::fa, {"3"}},
      {"supplier and type must both match", {.seller = "Golestan", .type = "Drink"}, i18n::Lang::fa, {}},
      {"text in the supplier", {.text = "GOLESTAN"}, i18n::Lang::fa, {"5", "2", "1"}},
      {"text in a service's name", {.text = "massage"}, i18n::Lang::fa, {"4"}},
      {"text in the invoice number", {.text = "000001"}, i18n::Lang::fa, {"2"}},
      {"text over the unit and the note", {.text = "kg first"}, i18n::Lang::fa, {"1"}},
      {"text over name and supplier", {.text = "rice golestan"}, i18n::Lang::fa, {"5", "2", "1"}},
      {"text that joins no two fields", {.text = "kgfirst"}, i18n::Lang::fa, {}},
      {"Jalali bounds in Persian", {.dateFrom = "۱۴۰۴/۰۱/۱۰", .dateTo = "1404/1/15"}, i18n::Lang::fa, {"4", "3", "2"}},
      {"Gregorian bounds in English", {.dateFrom = "2025/03/30", .dateTo = "2025-04-01"}, i18n::Lang::en, {"3", "2"}},
      {"Gregorian bounds in Arabic", {.dateFrom = "۲۰۲۵/۰۴/۰۱"}, i18n::Lang::ar, {"6", "4", "3"}},
      {"the stored form read in English", {.dateTo = "1404/01/10"}, i18n::Lang::en, {"2", "1"}},
      {"an unreadable bound is ignored", {.dateFrom = "someday", .dateTo = "1404/01/01"}, i18n::Lang::fa, {"1"}},
      {"the filters together", {.text = "rice", .kind = "out", .dateFrom = "1404/01/01"}, i18n::Lang::fa, {"2"}},
  };
  for (const auto& c : cases) {
    FilterResult r = filterHistory(index, products, c.f, c.lang);
    EXPECT_EQ(ids(index, r.rows), c.want) << c.what;
  }
  // The first has a month 13, the second is no date at all; both must be flagged.
  FilterResult bad = filterHistory(index, products, {.dateFrom = "2025/13/01", .dateTo = "x"}, i18n::Lang::en);
  EXPECT_TRUE(bad.badFrom && bad.badTo);
  EXPECT_EQ(bad.rows.size(), 6u);  // both ignored: no date check at all
  // A bound that can be read must not raise the flag.
  EXPECT_FALSE(filterHistory(index, products, {.dateFrom = "1404/01/01"}, i18n::Lang::fa).badFrom);
}

TEST(HistoryFilter, OutflowsSearchNameSupplierTypeAndNoteOnly) {
  ListedIndex index = sample();
  stock::ProductTable products = catalog();
  // Row 4 is a dispatch too but comes from service sales, so it is left out. Row 5 stays, as this
  // list has no date check.
  EXPECT_EQ(ids(index, filterOutflows(index, products, "", false)), (std::vector<std::string>{"5", "3", "2"}));
  // Tea's text ends in its type "drink" and the note is "gift", so the needle is found only across
  // the join.
  EXPECT_EQ(ids(index, filterOutflows(index, products, "drink gift", true)), (std::vector<std::string>{"3"}));
  // The number stands in row 2's search text but not in its note, and this filter reads the note.
  EXPECT_TRUE(filterOutflows(index, products, "000001", false).empty());  // the invoice number is not searched
  EXPECT_TRUE(filterOutflows(index, products, "kg", false).empty());      // nor the unit
}

TEST(HistoryFilter, HoldsAcrossJoinsTwoTextsWithOneBlank) {
  EXPECT_TRUE(holdsAcross("rice kg", "first load", "kg first"));
  // The needle may start and end inside a word: its blank at 4 leaves "e kg", which ends the first
  // text, and "f", which starts the second.
  EXPECT_TRUE(holdsAcross("rice kg", "first load", "e kg f"));
  EXPECT_FALSE(holdsAcross("rice kg", "first load", "kgfirst"));
  // An empty side adds no blank, so a needle that begins with one finds nothing.
  EXPECT_FALSE(holdsAcross("", "first", " first"));
  EXPECT_TRUE(holdsAcross("a b", "c", "a b c"));
}

TEST(QuickRanges, WrittenInTheCalendarTheFieldsAreReadIn) {
  for (i18n::Lang lang : {i18n::Lang::fa, i18n::Lang::en, i18n::Lang::ar}) {
    QuickRanges q = quickRanges("1404/01/15", lang);
    EXPECT_EQ(q.today.from, q.today.to);
    // Reading the shown date back must give the stored day in each language, or a range picked
    // here would filter other days.
    EXPECT_EQ(i18n::toStoredDate(q.today.to, lang), "1404/01/15");
    EXPECT_EQ(i18n::toStoredDate(q.week.from, lang), "1404/01/09");
    // 14 days back from 1404/01/15 is 1404/01/01, and 15 more reach 1403/12/16, since that Esfand
    // has 30 days.
    EXPECT_EQ(i18n::toStoredDate(q.month.from, lang), "1403/12/16");
  }
  // Exact texts pin what the round trip can't: which digits and which calendar each language
  // shows.
  EXPECT_EQ(quickRanges("1404/01/15", i18n::Lang::fa).week.from, "۱۴۰۴/۰۱/۰۹");
  EXPECT_EQ(quickRanges("1404/01/15", i18n::Lang::en).week.from, "2025/03/29");
  EXPECT_EQ(quickRanges("1404/01/15", i18n::Lang::ar).week.to, "۲۰۲۵/۰۴/۰۴");
}

TEST(EstimatedProfit, OnlyForPricedDispatchesWithACost) {
  stock::ProductTable products = catalog();
  const stock::Product* rice = products.find("rice");
  const stock::Product* tea = products.find("tea");
  const stock::Product* cup = products.find("cup");
  IndexedRow sale;
  sale.out = true;
  sale.qty = 2;
  sale.amount = 100;
  sale.tax = 9;
  EXPECT_EQ(estimatedProfit(sale, rice, products), 11);  // 100 − 9 − 2 × 40
  // 100 − 9 − 2 × 20.
  EXPECT_EQ(estimatedProfit(sale, cup, products), 51);   // the recipe: half a kg of rice, 20 a cup
  EXPECT_FALSE(estimatedProfit(sale, tea, products));    // no buy price
  EXPECT_FALSE(estimatedProfit(sale, nullptr, products));
  // Each copy differs from the profitable sale in one field, so that field alone must be enough to
  // give no estimate.
  IndexedRow refunded = sale, entry = sale, free = sale;
  refunded.refunded = true;
  entry.out = false;
  free.amount = 0;
  for (const IndexedRow& r : {refunded, entry, free}) EXPECT_FALSE(estimatedProfit(r, rice, products));
}

}  // namespace
}  // namespace veldo::history
