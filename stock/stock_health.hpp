#pragma once
// The stock's data health checks and their repair:
//   negStock (error): products with stock below 0 — product key / "name (stock)"
//   txnNoProduct (warn): transactions whose productId is no product's id — id / the
//     description, else the date, cut to 60 characters, else the id
//   productNoPrice (info): products not sold as "raw" whose sellPrice is not above 0 —
//     product key / name
//   health.fixStock {key}: the products with that identity and negative stock set to 0.
#include <optional>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::api {
class Registry;
}

namespace veldo::stock {

// Whether the product's stock is below zero (beyond the quantity tolerance).
bool hasNegativeStock(const JsonObject& product);

// The products with this identity and negative stock, their stock set to 0; nothing when
// there is none (the finding is stale: repaired or changed meanwhile).
std::optional<std::vector<JsonObject>> zeroNegativeStock(const JsonArray& products, std::string_view productKey);

// Adds the checks to the data health card and registers the repair.
void registerStockHealth(api::Registry& registry);

}  // namespace veldo::stock
