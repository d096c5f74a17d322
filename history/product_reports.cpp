#include "history/product_reports.hpp"

#include "accounting/money.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::history {

InventoryReport inventoryReport(const std::vector<IndexedRow>& rows) {
  InventoryReport r;
  r.lines.reserve(rows.size());
  double balance = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    double qty = stock::roundQty(rows[i].qty);
    if (rows[i].out) {
      balance = stock::roundQty(balance - qty);
      r.totalOut = stock::roundQty(r.totalOut + qty);
    } else {
      balance = stock::roundQty(balance + qty);
      r.totalIn = stock::roundQty(r.totalIn + qty);
    }
    r.lines.push_back({i, balance});
  }
  return r;
}

AccountingReport accountingReport(const std::vector<IndexedRow>& rows) {
  AccountingReport r;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!(rows[i].amount > 0)) continue;
    r.lines.push_back(i);
    if (rows[i].out)
      r.revenue = accounting::addMoney(r.revenue, rows[i].amount);
    else
      r.buyCost = accounting::addMoney(r.buyCost, rows[i].amount);
  }
  r.profit = accounting::subMoney(r.revenue, r.buyCost);
  return r;
}

}  // namespace veldo::history
