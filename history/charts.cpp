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

std::vector<MonthBar> twelveMonths(std::string_view today, std::size_t count, const RowAt& row) {
  auto date = i18n::readJalali(today);
  if (!date) return {};
  // Months counted from year 0 so that stepping back crosses Nowruz like any other month.
  int last = date->year * 12 + (date->month - 1);
  int first = last - 11;
  std::vector<MonthBar> bars(12);
  for (int k = 0; k < 12; ++k) {
    bars[k].year = (first + k) / 12;
    bars[k].month = (first + k) % 12 + 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    IndexedRow r = row(i);
    if (r.day <= 0) continue;
    int key = (r.day / 10000) * 12 + (r.day / 100 % 100 - 1);
    if (key < first || key > last) continue;
    MonthBar& b = bars[key - first];
    (r.out ? b.out : b.in) += r.qty;
  }
  for (auto& b : bars) {
    b.in = stock::roundQty(b.in);
    b.out = stock::roundQty(b.out);
  }
  return bars;
}

namespace {

struct Sums {
  double qty = 0, revenue = 0, cost = 0;
  double unitCost = 0;    // 0 for a product that is gone
  std::size_t first = 0;  // order of first appearance: ties keep it
};

std::string labelOf(const stock::Product* p) {
  if (!p) return "—";
  return p->name + " — " + (p->seller.empty() ? std::string("—") : p->seller);
}

}  // namespace

Turnover turnover(std::size_t count, const RowAt& row, const stock::ProductTable& products,
                  const std::vector<InstalmentSale>& instalments) {
  // Keyed by the rows' own views of the product id (valid through the pass), so a pass
  // over a million rows copies no text; the unit cost is looked up once per product.
  std::unordered_map<std::string_view, Sums> byProduct;
  auto sums = [&](std::string_view id) -> Sums& {
    auto [it, added] = byProduct.try_emplace(id);
    if (added) {
      it->second.first = byProduct.size();
      if (const stock::Product* p = products.find(id)) it->second.unitCost = stock::saleUnitCost(*p, products);
    }
    return it->second;
  };
  for (std::size_t i = 0; i < count; ++i) {
    IndexedRow r = row(i);
    if (!r.out || r.refunded || r.productId.empty()) continue;
    Sums& s = sums(r.productId);
    s.qty += r.qty;
    s.revenue += i18n::round2(r.amount - r.tax);
    s.cost += r.qty * s.unitCost;
  }
  for (const auto& plan : instalments)
    if (!plan.productId.empty()) sums(plan.productId).revenue += i18n::round2(plan.value);

  Turnover t;
  for (const auto& [id, s] : byProduct) {
    TurnoverRow row;
    row.productId = std::string(id);
    row.label = labelOf(products.find(id));
    row.qty = stock::roundQty(s.qty);
    row.revenue = i18n::round2(s.revenue);
    row.cost = i18n::round2(s.cost);
    row.profit = i18n::round2(row.revenue - row.cost);
    if (row.revenue > 0) row.margin = std::floor(row.profit / row.revenue * 100 + 0.5);
    t.rows.push_back(std::move(row));
  }
  std::sort(t.rows.begin(), t.rows.end(), [&](const TurnoverRow& a, const TurnoverRow& b) {
    if (a.qty != b.qty) return a.qty > b.qty;
    return byProduct.at(a.productId).first < byProduct.at(b.productId).first;
  });
  if (t.rows.size() > 10) t.rows.resize(10);
  for (const auto& r : t.rows) {
    t.qty = stock::roundQty(t.qty + r.qty);
    t.revenue = accounting::addMoney(t.revenue, r.revenue);
    t.cost = accounting::addMoney(t.cost, r.cost);
    t.profit = accounting::addMoney(t.profit, r.profit);
  }
  return t;
}

}  // namespace veldo::history
