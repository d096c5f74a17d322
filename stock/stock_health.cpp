/*
 * Finds products with negative stock, products without a price and transactions that name no known
 * product, and offers a repair for the first. The checks turn the records they are given into
 * items of a key and a label. The repair takes such a key back, reads the products afresh and
 * writes the corrected copies, so it acts on the present list and not on what the card showed.
 */
#include "stock/stock_health.hpp"

#include <set>

#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/records/transaction.hpp"
#include "core/settings/data_health.hpp"
#include "core/settings/data_health_api.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/utf16.hpp"
#include "stock/product_key.hpp"

namespace veldo::stock {

namespace {

using settings::eachObject;
using settings::HealthItem;
using settings::HealthRecords;

// Stock this close to zero counts as zero, so a remainder of arithmetic such as -1e-12 is not
// reported.
constexpr double kQtyTolerance = 1e-9;
constexpr std::uint64_t kTxnLabelMax = 60;

// A missing field and one that does not read as a number both give nothing, and the checks treat
// them alike.
std::optional<double> numberField(const JsonObject& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v ? jsonNumber(*v) : std::nullopt;
}

std::string txnLabel(const records::Transaction& t) {
  std::string_view text = i18n::trimSpace(t.description);
  if (text.empty()) text = i18n::trimSpace(t.jalaliDate);
  if (text.empty()) return t.id;
  return std::string(store::cutUtf16(text, kTxnLabelMax));
}

std::vector<HealthItem> negativeStock(const HealthRecords& data) {
  std::vector<HealthItem> items;
  eachObject(settings::healthRecords(data, "products"), [&](const JsonObject& p) {
    // This limit has to agree with hasNegativeStock, and the item's key with the one
    // zeroNegativeStock compares. Otherwise the card would list a product whose repair finds
    // nothing.
    if (auto stock = numberField(p, "stock"); stock && *stock < -kQtyTolerance)
      items.push_back(
          {productKey(p), std::string(jsonString(p, "name")) + " (" + i18n::formatDecimal(*stock, 3) + ")"});
  });
  return items;
}

std::vector<HealthItem> transactionsWithoutProduct(const HealthRecords& data, const settings::HealthStream& each) {
  // The set holds views, not copies, so the product records must stay in place while the
  // transactions are streamed past it.
  std::set<std::string_view, std::less<>> productIds;
  eachObject(settings::healthRecords(data, "products"), [&](const JsonObject& p) {
    if (const auto* id = p.if_contains("id"); id && id->is_string()) productIds.insert(id->get_string());
  });
  std::vector<HealthItem> items;
  each("transactions", [&](const JsonObject& record) {
    records::Transaction t = records::readTransaction(record);
    if (!productIds.contains(t.productId)) items.push_back({t.id, txnLabel(t)});
  });
  return items;
}

std::vector<HealthItem> productsWithoutPrice(const HealthRecords& data) {
  std::vector<HealthItem> items;
  eachObject(settings::healthRecords(data, "products"), [&](const JsonObject& p) {
    auto price = numberField(p, "sellPrice");
    // A missing or unreadable price is reported just like a price of 0.
    if (jsonString(p, "saleType") != "raw" && !(price && *price > 0))
      items.push_back({productKey(p), std::string(jsonString(p, "name"))});
  });
  return items;
}

// {key}: the product identity of a negative-stock item. Refused when no product with it
// has negative stock any more.
Json fixStockOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = locks::refuseViewer(ctx)) return *r;
  const auto* key = body.if_contains("key");
  if (!key || !key->is_string()) return api::fail(i18n::t("errors.badRequest"));
  // The list is read at the time of the request, so stock corrected since the check ran is not
  // overwritten with 0.
  auto fixed = zeroNegativeStock(ctx.store.readList(store::storeKey(ctx.store, "products")), key->get_string());
  std::string message = i18n::t("dataHealth.fixStockDone");
  if (!fixed || !settings::writeRepaired(ctx, "products", std::move(*fixed), message))
    return api::fail(i18n::t("common.error"));
  return api::ok(JsonObject{{"message", message}});
}

}  // namespace

bool hasNegativeStock(const JsonObject& product) {
  auto stock = numberField(product, "stock");
  return stock && *stock < -kQtyTolerance;
}

std::optional<std::vector<JsonObject>> zeroNegativeStock(const JsonArray& products, std::string_view key) {
  std::vector<JsonObject> changed;
  eachObject(products, [&](const JsonObject& p) {
    if (!hasNegativeStock(p) || productKey(p) != key) return;
    // The table's own record stays untouched. If several products share the identity, the ones
    // with negative stock are all returned.
    JsonObject fixed = p;
    fixed["stock"] = 0;
    changed.push_back(std::move(fixed));
  });
  if (changed.empty()) return std::nullopt;
  return changed;
}

void registerStockHealth(api::Registry& registry) {
  settings::addHealthCheck({"negStock", "error", 10, {"products"}, negativeStock});
  // This check has no plain function: it names transactions as the streamed store and passes a
  // function that receives them one by one, with the products at hand.
  settings::addHealthCheck(
      {"txnNoProduct", "warn", 20, {"products"}, nullptr, {"transactions"}, transactionsWithoutProduct});
  settings::addHealthCheck({"productNoPrice", "info", 60, {"products"}, productsWithoutPrice});
  registry.add("health.fixStock", fixStockOp);
}

}  // namespace veldo::stock
