#include "history/refunds.hpp"

#include <cmath>

#include "accounting/settlements.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/records/transaction.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::history {

namespace {

TakeBackResult failed(std::string error) {
  TakeBackResult r;
  r.error = std::move(error);
  return r;
}

Json qtyValue(double v) {
  double r = stock::roundQty(v);
  if (std::trunc(r) == r && std::fabs(r) < 9007199254740992.0) return static_cast<std::int64_t>(r);
  return r;
}

// The entry of goods coming back, made as every stock entry is made; its stock change
// is left aside: the reversal of the sale decides where the goods go.
std::string backEntry(const stock::ProductTable& products, const records::Transaction& t, std::string_view noteKey,
                      std::string_view now, JsonObject& entry) {
  stock::MovementInput in;
  in.productId = t.productId;
  in.qty = t.qty;
  in.jalaliDate = i18n::todayJalali();
  in.description = i18n::t(noteKey);
  stock::StockResult r = stock::stockIn(products, JsonArray{}, JsonArray{}, in, now);
  if (!r.ok) return r.error;
  entry = std::move(r.transaction);
  return {};
}

}  // namespace

TakeBackResult returnToStock(const stock::ProductTable& products, const JsonObject& sale, std::string_view now) {
  records::Transaction t = records::readTransaction(sale);
  if (!t.isOut()) return failed(i18n::t("errors.noRecord"));
  if (t.refunded) return failed(i18n::t("errors.refundAlready"));
  if (!products.find(t.productId)) return failed(i18n::t("errors.notFoundProduct"));
  TakeBackResult r;
  if (auto e = backEntry(products, t, "archive.backDesc", now, r.entry); !e.empty()) return failed(e);
  r.products = stock::reverseMovement(products, sale);
  r.sale = sale;
  r.sale["returnedQty"] = qtyValue(t.returnedQty + t.qty);
  r.qty = stock::roundQty(t.qty);
  r.ok = true;
  return r;
}

std::string refundRefusal(const JsonObject& sale) {
  records::Transaction t = records::readTransaction(sale);
  if (!t.isOut()) return i18n::t("errors.noRecord");
  if (!(i18n::round2(t.money.amount) > 0)) return i18n::t("errors.refundNoMoney");
  if (t.refunded) return i18n::t("errors.refundAlready");
  return {};
}

TakeBackResult refundSale(const stock::ProductTable& products, const JsonArray& accounts, const JsonArray& persons,
                          const JsonObject& sale, std::string_view now) {
  if (auto e = refundRefusal(sale); !e.empty()) return failed(e);
  records::Transaction t = records::readTransaction(sale);
  TakeBackResult r;
  r.accounts = accounts;
  r.persons = persons;
  accounting::StockMoney m{t.money.amount, t.money.cash, t.money.accountId, t.money.person};
  if (auto e = accounting::applyRefundMoney(r.accounts, r.persons, m); !e.empty()) return failed(e);
  // A sale already returned to stock gave its goods back then.
  if (!(t.returnedQty > stock::kStockTolerance)) {
    if (!products.find(t.productId)) return failed(i18n::t("errors.notFoundProduct"));
    if (auto e = backEntry(products, t, "archive.refund", now, r.entry); !e.empty()) return failed(e);
    r.products = stock::reverseMovement(products, sale);
    r.qty = stock::roundQty(t.qty);
  }
  r.sale = sale;
  r.sale["refunded"] = true;
  r.ok = true;
  return r;
}

}  // namespace veldo::history
