#pragma once
// The goods of an instalment plan: a plan may sell or buy a product, whose stock moves
// (with no money: the plan books the money) in the same batch as the plan. Accounting
// does not link stock, so stock hands its side in at wiring (stock::addPlanGoods); with
// no hook set, plans are cash loans only.
#include <functional>
#include <string>

#include "core/store/json_text.hpp"

namespace veldo::api {
struct Context;
}
namespace veldo::store {
class Batch;
class Store;
}  // namespace veldo::store

namespace veldo::accounting {

struct PlanGoodsInput {
  std::string productId;
  std::string qtyText;  // as typed
  bool sale = false;    // a receivable plan sells, a payable one buys
  std::string date;     // the registration date, as typed
  std::string description;
};

struct PlanGoodsResult {
  std::string productName;
  double qty = 0;
};

struct PlanGoods {
  std::function<JsonArray(store::Store&)> options;  // [{id, label}]
  // Checks the product (missing, or quantity ≤ 0 after rounding to 3 decimals:
  // common.empty; a sale above the stock: accounting.insNoStock), computes the stock-out
  // (sale) or stock-in (purchase) with no money, described accounting.insProductDesc,
  // dated `date`, and stages it into the batch; the error text, empty on success.
  std::function<std::string(api::Context&, store::Batch&, const PlanGoodsInput&, PlanGoodsResult&)> stage;
};

void setPlanGoods(PlanGoods goods);
// Nothing until stock set it.
const PlanGoods* planGoods();

}  // namespace veldo::accounting
