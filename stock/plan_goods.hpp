#pragma once
// Stock's side of the instalment plans' goods (accounting/plan_goods.hpp): the products a
// plan may sell or buy, and the movement of their stock, with no money, staged into the
// plan's batch.
namespace veldo::stock {

// Hands stock's side to accounting; called once at wiring.
void addPlanGoods();

}  // namespace veldo::stock
