#pragma once
// Data health: incomplete or broken records of the current workspace, found by six
// checks, and the two narrow repairs the card offers (negative stock to zero, customer
// numbers for persons without one). Neither repair changes any money amount.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::settings {

struct HealthItem {
  std::string key;    // stable identity a repair is given
  std::string label;  // what the card shows
};

struct HealthFinding {
  std::string_view kind;      // negStock, txnNoProduct, mbOrphan, personNoNo, personNoPhone, productNoPrice
  std::string_view severity;  // "error", "warn" or "info"
  std::vector<HealthItem> items;
};

// The stores the checks look at, as lists of records.
struct HealthData {
  JsonArray products;
  JsonArray transactions;
  JsonArray memberships;
  JsonArray persons;
};

// The current workspace's stores; a missing or damaged store reads as empty.
HealthData readHealthData(store::Store& store);

// The checks in their fixed order; only kinds with items are returned. Elements that
// are not objects are passed over.
//   negStock (error): products with stock below 0 — product key / "name (stock)"
//   txnNoProduct (warn): transactions whose productId is no product's id — id / the
//     description, else the date, cut to 60 characters, else the id
//   mbOrphan (warn): memberships whose person is no person's name — id / the service
//     name (or "اشتراک") and the person (or "—") joined by " — "
//   personNoNo (info): persons without a customer number of at least 100 — name / name
//   personNoPhone (info): persons with an empty phone — name / name
//   productNoPrice (info): products not sold as "raw" whose sellPrice is not above 0 —
//     product key / name
std::vector<HealthFinding> checkDataHealth(const HealthData& data);

// Whether the product's stock is below zero (beyond the quantity tolerance).
bool hasNegativeStock(const JsonObject& product);

// The products with this identity and negative stock, their stock set to 0; nothing when
// there is none (the finding is stale: repaired or changed meanwhile).
std::optional<std::vector<JsonObject>> zeroNegativeStock(const JsonArray& products, std::string_view productKey);

// The customer renumbering applied to the persons: how many lacked a number, and the
// persons whose number it changed (a person without a name cannot be written alone and
// is left out).
struct NumberRepair {
  std::size_t lacking = 0;
  std::vector<JsonObject> changed;
};
NumberRepair assignCustomerNumbers(const JsonArray& persons);

// The card's view of the findings: kind, severity, title, count (and its text), the
// first 8 labels and items, and `more` ("and {n} more…") when there are more.
JsonArray toJson(const std::vector<HealthFinding>& findings);

}  // namespace veldo::settings
