#pragma once
// What the products page draws, as texts made in the core: a row of the list, the shelf
// label, and the form's reading of a record. Sellers never receive buy prices, profit,
// cost or margin: the row leaves them out when `seller` is set.
#include <optional>
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"
#include "stock/product.hpp"

namespace veldo::stock {

// One row: {id, name, initial, sellerUnit, type, badge: {background, foreground},
// saleType, saleBadge, minText, priceText, stockText, photo}. The price line is
// "Buy / Sell: <buy> / <sell>" with " • <wholesale>" when one is set (shown when a buy or
// sale price is above 0), and for a seller only the sale price. A menu item shows how
// many can be made where other products show their stock (with the sub-unit).
JsonObject productRow(const Product& product, const ProductTable& products, bool seller,
                      const std::optional<std::string>& photo);

// The barcode as Code 39 prints it: upper case, every character Code 39 cannot carry
// (the start/stop asterisk too) dropped.
std::string code39Text(std::string_view barcode);

// The shelf label: {id, name, line (supplier • type • unit), priceText ("Sale price: …"
// compact), barcode: {text, bars} or null, footer (today's date — Veldo)}.
JsonObject shelfLabel(const Product& product);

// The record as the form edits it: numbers as texts (a missing number as "0", a missing
// factor as empty), the recipe lines with their ingredient's name and units.
JsonObject formValues(const JsonObject& record, const ProductTable& products);

// An ingredient choice of the recipe editor: {id, label: "name (unit)", unit, subUnit}.
JsonObject ingredientChoice(const Product& product);

}  // namespace veldo::stock
