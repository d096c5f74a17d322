/*
 * Computes two chart figures from the history index: quantities moved per month and turnover per
 * product. twelveMonths makes one pass over the rows and drops each dated row into its month's
 * bar. For turnover, salesByProduct sums and sorts the sales first, and turnover then takes the
 * head of that list, so it relies on the order it is given. Quantities are rounded with roundQty
 * and money with round2.
 */
#include "history/charts.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "accounting/money.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/numbers.hpp"
#include "stock/inventory_rules.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::history {

std::vector<MonthBar> twelveMonths(std::string_view today, const HistoryIndex& index) {
  auto date = i18n::readJalali(today);
  if (!date) return {};
  // Months counted from year 0 so that stepping back crosses Nowruz like any other month.
  int last = date->year * 12 + (date->month - 1);
  // For 1403/01 last is 1403 * 12 + 0 = 16836 and first is 16825, which the loop below turns back
  // into year 1402, month 2.
  int first = last - 11;
  std::vector<MonthBar> bars(12);
  for (int k = 0; k < 12; ++k) {
    bars[k].year = (first + k) / 12;
    bars[k].month = (first + k) % 12 + 1;
  }
  for (std::size_t i = 0, n = index.size(); i < n; ++i) {
    IndexedRow r = index.row(i);
    if (r.day <= 0) continue;
    // The day is packed as yyyymmdd: 14021229 gives 1402 * 12 + 11 = 16835, the month just before
    // 1403/01.
    int key = (r.day / 10000) * 12 + (r.day / 100 % 100 - 1);
    if (key < first || key > last) continue;
    MonthBar& b = bars[key - first];
    (r.out ? b.out : b.in) += r.qty;
  }
  // Rounded once after summing, so rounding errors of single rows do not pile up.
  for (auto& b : bars) {
    b.in = stock::roundQty(b.in);
    b.out = stock::roundQty(b.out);
  }
  return bars;
}

namespace {

std::string labelOf(const stock::Product* p) {
  if (!p) return "—";
  return p->name + " — " + (p->seller.empty() ? std::string("—") : p->seller);
}

}  // namespace

std::vector<SoldProduct> salesByProduct(const HistoryIndex& index, const std::vector<InstalmentSale>& instalments) {
  // Summed by the index's product numbers, so a pass over a million rows looks nothing up.
  struct Sums {
    double qty = 0, revenue = 0;
    std::size_t first = 0;  // 0: nothing sold; else 1 + the row of the first sale
  };
  std::vector<Sums> byNumber(index.productCount());
  for (std::size_t i = 0, n = index.size(); i < n; ++i) {
    IndexedRow r = index.row(i);
    if (!r.out || r.refunded || r.productId.empty()) continue;
    Sums& s = byNumber[index.productNumber(i)];
    // Storing i + 1 keeps 0 free to mean "nothing sold", even when the first sale is in row 0.
    if (s.first == 0) s.first = i + 1;
    s.qty += r.qty;
    s.revenue += i18n::round2(r.amount - r.tax);
  }
  std::vector<std::pair<std::size_t, SoldProduct>> found;  // (order of the first sale, sums)
  // The keys are views into the index's ids and the instalments, both of which outlive this map.
  std::unordered_map<std::string_view, std::size_t> at;
  // Number 0 is the empty product id, whose rows were skipped above.
  for (std::uint32_t k = 1; k < byNumber.size(); ++k) {
    if (byNumber[k].first == 0) continue;
    std::string_view id = index.productOfNumber(k);
    at.emplace(id, found.size());
    found.push_back({byNumber[k].first, {std::string(id), byNumber[k].qty, byNumber[k].revenue}});
  }
  for (const auto& plan : instalments) {
    if (plan.productId.empty()) continue;
    auto [it, added] = at.try_emplace(plan.productId, found.size());
    // A product known only from instalments has quantity 0. Its order number lies beyond those of
    // the rows and grows with found, so such products keep the order of their plans.
    if (added) found.push_back({index.size() + 1 + found.size(), {plan.productId, 0, 0}});
    found[it->second].second.revenue += i18n::round2(plan.value);
  }
  // std::sort is not stable, but the order numbers are unique, so equal quantities still come out
  // in a fixed order.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.second.qty != b.second.qty) return a.second.qty > b.second.qty;
    return a.first < b.first;
  });
  std::vector<SoldProduct> sold;
  sold.reserve(found.size());
  for (auto& [order, s] : found) {
    s.qty = stock::roundQty(s.qty);
    s.revenue = i18n::round2(s.revenue);
    sold.push_back(std::move(s));
  }
  return sold;
}

Turnover turnover(const std::vector<SoldProduct>& sold, const stock::ProductTable& products) {
  Turnover t;
  for (std::size_t k = 0; k < sold.size() && k < kTurnoverRows; ++k) {
    const SoldProduct& s = sold[k];
    const stock::Product* p = products.find(s.productId);
    TurnoverRow row;
    row.productId = s.productId;
    row.label = labelOf(p);
    row.qty = s.qty;
    row.revenue = s.revenue;
    // Without a product there is no cost to look up, so the whole revenue shows as profit.
    row.cost = p ? i18n::round2(s.qty * stock::saleUnitCost(*p, products)) : 0;
    row.profit = i18n::round2(row.revenue - row.cost);
    // Margin stays unset without positive revenue, which also avoids dividing by zero. A profit of
    // 70 on 90 gives 77.8, shown as 78.
    if (row.revenue > 0) row.margin = std::floor(row.profit / row.revenue * 100 + 0.5);
    // The totals grow inside the capped loop, so they cover the rows shown and not all of the
    // sales.
    t.qty = stock::roundQty(t.qty + row.qty);
    t.revenue = accounting::addMoney(t.revenue, row.revenue);
    t.cost = accounting::addMoney(t.cost, row.cost);
    t.profit = accounting::addMoney(t.profit, row.profit);
    t.rows.push_back(std::move(row));
  }
  return t;
}

}  // namespace veldo::history
