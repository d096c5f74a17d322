/*
 * Checks the monthly bars, the product turnover and the two product reports against small
 * hand-made histories. move builds one row and RowsIndex presents a vector of them as a
 * HistoryIndex, so the chart functions run without a store. shop supplies the product table that
 * turnover needs for labels and costs. The report tests take the row vector directly.
 */
#include "history/charts.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/i18n/calendar_names.hpp"
#include "history/product_reports.hpp"

namespace veldo::history {
namespace {

// The defaults describe a plain, unpriced movement of product "p", so a test spells out just the
// fields it depends on. Tax is part of the amount: 11 with a tax of 1 counts as 10 of revenue.
IndexedRow move(bool out, double qty, std::int32_t day, std::string_view productId = "p", double amount = 0,
                double tax = 0, bool refunded = false) {
  IndexedRow r;
  r.out = out;
  r.qty = qty;
  r.day = day;
  r.productId = productId;
  r.amount = amount;
  r.tax = tax;
  r.refunded = refunded;
  return r;
}

// An index over rows given in ascending order, numbering the products as the index does.
class RowsIndex : public HistoryIndex {
 public:
  // The body reads rows_ because the parameter has already been moved from.
  explicit RowsIndex(std::vector<IndexedRow> rows) : rows_(std::move(rows)) {
    // The empty id takes number 0, so rows without a product get 0 and the first real id gets 1.
    products_.push_back("");
    for (const auto& r : rows_) {
      auto it = std::find(products_.begin(), products_.end(), r.productId);
      // For a new id the search ends at end(), so the distance equals the number the id is about
      // to receive. Both uses of the iterator come before push_back, which may invalidate it.
      numbers_.push_back(static_cast<std::uint32_t>(it - products_.begin()));
      if (it == products_.end()) products_.push_back(r.productId);
    }
  }
  std::size_t size() const override { return rows_.size(); }
  IndexedRow row(std::size_t i) const override { return rows_[i]; }
  RowFacts facts(std::size_t i) const override {
    const IndexedRow& r = rows_[i];
    // Filled by position, so the values must follow the field order of RowFacts.
    return {r.amount, r.day, numbers_[i], r.out, r.refunded, r.hasPerson, r.store == "transactions"};
  }
  // Texts and names can stay empty because the chart functions ask only for the size, the rows and
  // the product numbers.
  std::string_view searchText(std::size_t) const override { return {}; }
  std::string_view noteText(std::size_t) const override { return {}; }
  std::string_view name(std::size_t) const override { return {}; }
  std::vector<std::uint32_t> rowsOfProduct(std::string_view) const override { return {}; }
  std::uint32_t productNumber(std::size_t i) const override { return numbers_[i]; }
  std::size_t productCount() const override { return products_.size(); }
  std::string_view productOfNumber(std::uint32_t n) const override { return products_[n]; }
  std::uint64_t version() const override { return 1; }
  std::optional<JsonObject> record(store::Store&, std::size_t) const override { return std::nullopt; }

 private:
  std::vector<IndexedRow> rows_;
  // These are views, so the text behind the ids must outlive the index.
  std::vector<std::string_view> products_;
  std::vector<std::uint32_t> numbers_;
};

TEST(HistoryCharts, TwelveJalaliMonthsAcrossNowruzInTheFirstDaysOfAMonth) {
  std::vector<IndexedRow> rows = {
      move(false, 100, 14020131),  // a month too old
      move(false, 5, 14020201),    // the first bar
      move(true, 2, 14021229),    move(false, 1.5, 14030101),
      move(true, 0.25, 14030102), move(true, 9, 14030201),  // after today's month
      move(true, 9, 0),                                     // an unreadable date
  };
  // The second day of Farvardin: the current month is there, and the year before it.
  auto bars = twelveMonths("1403/01/02", RowsIndex(rows));
  ASSERT_EQ(bars.size(), 12u);
  EXPECT_EQ(bars.front().year, 1402);
  EXPECT_EQ(bars.front().month, 2);
  EXPECT_EQ(bars.back().year, 1403);
  EXPECT_EQ(bars.back().month, 1);
  // The bar before the last is month 12 of 1402, where the row of 14021229 belongs; its quantity
  // of 2 is checked below.
  EXPECT_EQ(bars[10].month, 12);
  EXPECT_DOUBLE_EQ(bars.front().in, 5);
  EXPECT_DOUBLE_EQ(bars[10].out, 2);
  EXPECT_DOUBLE_EQ(bars.back().in, 1.5);
  EXPECT_DOUBLE_EQ(bars.back().out, 0.25);
  double all = 0;
  for (const auto& b : bars) all += b.in + b.out;
  // 5 + 2 + 1.5 + 0.25: the sum shows that the 100 and both 9s were left out altogether and did
  // not land in a neighbouring bar.
  EXPECT_DOUBLE_EQ(all, 8.75);
  // Every month once, in order, with no gap.
  for (std::size_t k = 1; k < bars.size(); ++k)
    EXPECT_EQ((bars[k].year * 12 + bars[k].month) - (bars[k - 1].year * 12 + bars[k - 1].month), 1);
  EXPECT_TRUE(twelveMonths("not a date", RowsIndex(rows)).empty());

  // jalaliMonthName counts months from 1, as MonthBar does, so a bar's month can be passed to it
  // unchanged.
  EXPECT_EQ(i18n::jalaliMonthName(i18n::Lang::en, 1), "Far");
  EXPECT_EQ(i18n::jalaliMonthName(i18n::Lang::en, 12), "Esf");
  EXPECT_EQ(i18n::jalaliMonthName(i18n::Lang::fa, 10), "دی");
  EXPECT_EQ(i18n::jalaliMonthName(i18n::Lang::ar, 12), "إسفند");
}

// p0…p11 where pk sells k+1 units at 10 each with 1 of tax; buy price 4.
stock::ProductTable shop() {
  // p11 is the one numbered product with an empty seller, which brings out the dash in its label
  // while it still ranks among the top ten.
  JsonArray products;
  for (int k = 0; k < 12; ++k)
    products.emplace_back(JsonObject{{"id", "p" + std::to_string(k)},
                                     {"name", "P" + std::to_string(k)},
                                     {"seller", k == 11 ? "" : "Sup"},
                                     {"buyPrice", 4},
                                     {"stock", 0}});
  products.emplace_back(JsonObject{{"id", "milk"}, {"name", "Milk"}, {"buyPrice", 2}, {"unit", "l"}, {"stock", 9}});
  // One latte takes half a unit of milk bought at 2, so its unit cost comes from the ingredient
  // and is 1. It has no buy price of its own.
  products.emplace_back(
      JsonObject{{"id", "latte"},
                 {"name", "Latte"},
                 {"saleType", "recipe"},
                 {"stock", 0},
                 {"recipe", JsonArray{JsonObject{{"productId", "milk"}, {"qty", 0.5}, {"unit", "main"}}}}});
  return stock::ProductTable(std::move(products));
}

TEST(HistoryCharts, TurnoverTopTenByQuantityWithoutTax) {
  // move takes the id as a view, so the vector is filled before the first row is built and lives
  // as long as the rows do.
  std::vector<std::string> ids;
  for (int k = 0; k < 12; ++k) ids.push_back("p" + std::to_string(k));
  std::vector<IndexedRow> rows;
  for (int k = 0; k < 12; ++k)
    for (int u = 0; u <= k; ++u) rows.push_back(move(true, 1, 14030101, ids[k], 11, 1));
  rows.push_back(move(true, 50, 14030101, ids[0], 500, 0, true));  // refunded: not a sale
  rows.push_back(move(false, 99, 14030101, ids[1], 300));          // an entry
  rows.push_back(move(true, 20, 14030101, "latte", 100, 10));      // menu item: recipe cost 1 a unit
  rows.push_back(move(true, 15, 14030101, "gone", 45));            // the product was deleted

  // The plan with an empty product id is skipped by salesByProduct, so its 1000 must not reach the
  // figures; the 8 joins the revenue of p11.
  Turnover t = turnover(salesByProduct(RowsIndex(rows), {{"p11", 8}, {"", 1000}}), shop());
  ASSERT_EQ(t.rows.size(), 10u);
  std::vector<std::string> order;
  for (const auto& r : t.rows) order.push_back(r.productId);
  // Quantities run 20, 15, 12 and down to 5 for p4; p0 to p3 fall below the cut. Had the refunded
  // 50 counted, p0 would lead with 51, and the entry of 99 would have put p1 on top.
  EXPECT_EQ(order, (std::vector<std::string>{"latte", "gone", "p11", "p10", "p9", "p8", "p7", "p6", "p5", "p4"}));

  const TurnoverRow& latte = t.rows[0];
  EXPECT_EQ(latte.label, "Latte — —");
  // 100 less the tax of 10; the cost is 20 units at 1, and 70 / 90 rounds to a margin of 78.
  EXPECT_DOUBLE_EQ(latte.revenue, 90);
  EXPECT_DOUBLE_EQ(latte.cost, 20);
  EXPECT_DOUBLE_EQ(latte.profit, 70);
  EXPECT_EQ(latte.margin, 78);

  const TurnoverRow& gone = t.rows[1];
  EXPECT_EQ(gone.label, "—");
  EXPECT_DOUBLE_EQ(gone.cost, 0);
  EXPECT_DOUBLE_EQ(gone.profit, 45);

  const TurnoverRow& p11 = t.rows[2];  // 12 sold at 10 after tax, plus an instalment sale of 8
  EXPECT_EQ(p11.label, "P11 — —");
  EXPECT_DOUBLE_EQ(p11.qty, 12);
  EXPECT_DOUBLE_EQ(p11.revenue, 128);
  EXPECT_DOUBLE_EQ(p11.cost, 48);
  EXPECT_DOUBLE_EQ(p11.profit, 80);
  EXPECT_EQ(t.rows[3].label, "P10 — Sup");

  // Totals over the ten shown: 20 + 15 + (12 + … + 5) units.
  EXPECT_DOUBLE_EQ(t.qty, 20 + 15 + 68);
  // The 680 is the 68 units of p11 to p4 at 10 each after tax, and the 8 is the instalment sale.
  EXPECT_DOUBLE_EQ(t.revenue, 90 + 45 + 8 + 680);
  EXPECT_DOUBLE_EQ(t.cost, 20 + 0 + 68 * 4);
  EXPECT_DOUBLE_EQ(t.profit, t.revenue - t.cost);

  // An empty history must give no rows and zero totals, not a failure.
  Turnover none = turnover(salesByProduct(RowsIndex({}), {}), shop());
  EXPECT_TRUE(none.rows.empty());
  EXPECT_DOUBLE_EQ(none.profit, 0);
}

TEST(HistoryProductReports, InventoryBalanceAndAccountingTotals) {
  // 10 in (bought for 500), 2 out (sold for 300, then refunded and its refund entry of 2),
  // 3 out unpriced; 4 were wasted, which is no movement: stock is 3.
  std::vector<IndexedRow> rows = {
      move(false, 10, 14030101, "p", 500),
      move(true, 2, 14030102, "p", 300, 0, true),
      move(false, 2, 14030103, "p"),
      move(true, 3, 14030104, "p"),
  };
  InventoryReport inv = inventoryReport(rows);
  ASSERT_EQ(inv.lines.size(), 4u);
  std::vector<double> balances;
  for (const auto& l : inv.lines) balances.push_back(l.balance);
  // The running balance is 0 + 10, - 2, + 2, - 3. The refunded sale still counts as an outflow
  // because its refund entry brings the 2 back as a separate row; leaving out just one of them
  // would shift the later balances.
  EXPECT_EQ(balances, (std::vector<double>{10, 8, 10, 7}));
  EXPECT_DOUBLE_EQ(inv.totalIn, 12);
  EXPECT_DOUBLE_EQ(inv.totalOut, 5);
  EXPECT_GT(inv.lines.back().balance, 3) << "the last balance ends above the stock after waste";

  AccountingReport acc = accountingReport(rows);
  // The lines are positions in rows. Just the two rows with an amount are expected, and the
  // refunded sale keeps its 300, so the profit is 300 - 500 = -200.
  EXPECT_EQ(acc.lines, (std::vector<std::size_t>{0, 1}));
  EXPECT_DOUBLE_EQ(acc.buyCost, 500);
  EXPECT_DOUBLE_EQ(acc.revenue, 300);
  EXPECT_DOUBLE_EQ(acc.profit, -200);
}

}  // namespace
}  // namespace veldo::history
