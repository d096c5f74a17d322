#pragma once
// The stock movement operations. Every one is refused while the `inventory` section is
// locked; changing ones refuse team viewers first, compute with the rules of
// stock_rules.hpp on the records they touch, push an undo entry, write one batch and
// answer {message}.
//
//   stock.in  {productId, qty, jalaliDate, description, money?} → {id, message}
//   stock.out: inventory.sell (inventory_api.hpp), the one sale path; its money fields may
//       also come grouped as money: {amount, cash, accountId, person}
//   stock.edit {id, qty, jalaliDate, description} → {message}
//   stock.delete {id} → {message}
//   stock.stats → {products, totalStock, todayIn, todayOut, low, restock, inventoryValue?}
//       (sellers get no inventory value)
//   stock.restock → {count, text}: the shell's restock banner
//   stock.moveForm {sourceId?} → {sourceId, products: [{id, label}]}: the source's
//       stocked products for the move card
//   stock.move {sourceId, targetId, productId, qty, jalaliDate} → {message}; cannot be undone
namespace veldo::api {
class Registry;
}

namespace veldo::stock {

void registerTransactionsApi(api::Registry& registry);

}  // namespace veldo::stock
