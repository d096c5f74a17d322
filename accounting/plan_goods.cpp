/*
 * Holds the single process-wide hook that links plans to stock; a hook without a `stage` function
 * counts as not set.
 */
#include "accounting/plan_goods.hpp"

#include <optional>

namespace veldo::accounting {

namespace {
std::optional<PlanGoods>& hook() {
  static std::optional<PlanGoods> goods;
  return goods;
}
}  // namespace

void setPlanGoods(PlanGoods goods) { hook() = std::move(goods); }

const PlanGoods* planGoods() {
  auto& g = hook();
  return g && g->stage ? &*g : nullptr;
}

}  // namespace veldo::accounting
