#pragma once
// The inventory page's operations. Every one is refused while the `inventory` section is
// locked; changing ones refuse team viewers first. Sellers never receive buy prices,
// values, cost or profit.
//
//   inventory.view {}            tiles, the products of both forms, accounts, persons, today,
//                                the currency suffix of the amount fields
//   inventory.quote {kind, productId, qty, unit, price, amountTyped, amount}
//                                the converted quantity, the suggested amount, recipe line
//   inventory.companions {productId}   products often bought with it (at most 3)
//   inventory.findPerson {text}  the person a typed number, phone or name points to:
//                                {found, name, phone, customerNoText, line}
//   inventory.price {productId, qty, unit, amount, discountPct, discount, coupon, taxPct, person,
//                    redeemPoints}   the sale's plan as the sale books it: the chain with the
//                                points valued into the discount, the live profit (not for sellers)
//   inventory.entry {productId, qty, unit, jalaliDate, description, money?}  stock in (+ drift)
//   inventory.updateBuy {productId, price}  the product's buy price
//   inventory.saleInfo {person, amount}  the customer's debt, club tier and points, and for
//                                non-viewers the loyalty offers
//   inventory.sell {productId, qty, unit, jalaliDate, description, price, amount, discountPct,
//                   discount, coupon, taxPct, cash, accountId, person, redeemPoints}
//                   → {id, priced, invoiceNo?, emptied, message}: the sale path (sale_path.hpp);
//                   `priced`: the sale has an invoice (invoice_api.hpp);
//                   stock.out is the same operation
//   inventory.stockList {q, lowOnly, sort, offset, limit} → {offset, limit, count, countText,
//                                week, rows}: one window of the filtered, sorted list
//   inventory.csv / inventory.report / inventory.pdf {q, lowOnly, sort}  the whole list
//   inventory.drawer {productId}
#include "core/store/json_text.hpp"

namespace veldo::api {
class Registry;
struct Context;
}  // namespace veldo::api

namespace veldo::stock {

void registerInventoryApi(api::Registry& registry);

// inventory.sell (and stock.out): one sale through the sale path.
Json sell(api::Context& ctx, const JsonObject& body);

}  // namespace veldo::stock
