#pragma once
// Taking a dispatch back: a return to stock (goods only) and a refund with money, as
// plain functions over the records they read. They answer the records to write; the
// operation stages them.
//
// A return adds the sale's quantity to its `returnedQty`; a refund after a return moves
// money only (the goods already came back), so a sale never gives its quantity back
// twice through a return followed by a refund.
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"
#include "stock/product.hpp"

namespace veldo::history {

struct TakeBackResult {
  bool ok = false;
  std::string error;                 // the message text on failure
  std::vector<JsonObject> products;  // the products whose stock changed
  JsonObject sale;                   // the dispatch as changed
  JsonObject entry;                  // the new entry, empty when none is written
  JsonArray accounts, persons;       // the lists given, with the money applied (refund)
  double qty = 0;                    // what went back to stock
};

// A stock entry of the sale's product and quantity, dated today, note `archive.backDesc`,
// no money; the stock goes back as every reversal gives it (a menu-item sale to the
// ingredients it took). Refused: not a dispatch (errors.noRecord), a refunded sale
// (errors.refundAlready), a missing product (errors.notFoundProduct).
TakeBackResult returnToStock(const stock::ProductTable& products, const JsonObject& sale, std::string_view now);

// The first checks of a refund, in order: a dispatch (errors.noRecord), an amount above 0
// (errors.refundNoMoney), not yet refunded (errors.refundAlready). Empty when it may go on.
std::string refundRefusal(const JsonObject& sale);

// The refund of a priced sale: the cash part leaves the sale's account, the credit part
// lowers the person's balance, the sale is marked refunded. Without an earlier return the
// product must exist, the stock comes back and an entry `archive.refund` (today, no
// money) is written; after a return only the money moves.
TakeBackResult refundSale(const stock::ProductTable& products, const JsonArray& accounts, const JsonArray& persons,
                          const JsonObject& sale, std::string_view now);

}  // namespace veldo::history
