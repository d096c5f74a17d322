/*
 * Supplies the goods side of instalment plans: the list of products to choose from, and the stock
 * movement of the chosen one. addPlanGoods hands both functions to accounting, which passes in its
 * own batch, so the movement is committed together with the plan.
 */
#include "stock/plan_goods.hpp"

#include <cmath>

#include "accounting/plan_goods.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "stock/product_store.hpp"
#include "stock/stock_rules.hpp"
#include "stock/stock_store.hpp"

namespace veldo::stock {

namespace {

// "name — seller (stock unit)" for each product of the current workspace.
JsonArray options(store::Store& st) {
  JsonArray out;
  ProductTable products = loadProductTable(st, store::storeKey(st, "products"));
  for (const auto& p : products.products()) {
    std::string label = p.name;
    if (!p.seller.empty()) label += " — " + p.seller;
    label += " (" + i18n::formatQtyUnit(p.stock, p.unit) + ")";
    out.push_back(JsonObject{{"id", p.id}, {"label", label}});
  }
  return out;
}

// Returns an empty string on success and the translated error otherwise. The out fields are filled
// only on success.
std::string stage(api::Context& ctx, store::Batch& batch, const accounting::PlanGoodsInput& in,
                  accounting::PlanGoodsResult& out) {
  std::string wid = store::currentWorkspace(ctx.store);
  ProductTable products = loadMovementProducts(ctx.store, wid, in.productId);
  const Product* p = products.find(in.productId);
  // Text that is no number becomes 0, and a quantity too small for the rounding does too, so the
  // check below refuses both.
  double qty = roundQty(i18n::readTypedNumber(in.qtyText).value_or(0));
  if (!p || !std::isfinite(qty) || !(qty > 0)) return i18n::t("common.empty");
  // Only directly sold products are checked here: with 5 in stock, a sale of 6 is refused.
  if (in.sale && p->saleType == SaleType::direct && qty > p->stock + kStockTolerance)
    return i18n::t("accounting.insNoStock");
  MovementInput m;
  m.productId = in.productId;
  m.qty = qty;
  m.jalaliDate = in.date;
  m.description = i18n::fill(i18n::t("accounting.insProductDesc"), {{"p", p->name}, {"q", i18n::formatQty(qty)}});
  // No money: the plan books the amount on the party.
  StockResult r;
  if (in.sale) {
    StoreInvoiceBook invoices(ctx.store, batch, wid);
    r = stockOut(products, {}, {}, m, invoices, batch.time());
  } else {
    r = stockIn(products, {}, {}, m, batch.time());
  }
  if (!r.ok) return r.error;
  // Reached only with a successful result, so a refused movement is never staged.
  stageMovement(batch, wid, r, true, "", "");
  out.productName = p->name;
  out.qty = qty;
  return {};
}

}  // namespace

void addPlanGoods() { accounting::setPlanGoods({options, stage}); }

}  // namespace veldo::stock
