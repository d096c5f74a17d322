#include "core/settings/data_health.hpp"

#include <set>

#include "accounting/customer_numbers.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/utf16.hpp"
#include "stock/product_key.hpp"

namespace veldo::settings {

namespace {

constexpr double kQtyTolerance = 1e-9;
constexpr std::uint64_t kTxnLabelMax = 60;
constexpr std::size_t kShownItems = 8;
constexpr std::string_view kMembershipFallback = "اشتراک";
constexpr std::string_view kNoPerson = "—";

std::string_view trimmed(const JsonObject& o, std::string_view key) { return i18n::trimSpace(jsonString(o, key)); }

std::optional<double> numberField(const JsonObject& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v ? jsonNumber(*v) : std::nullopt;
}

template <typename Fn>
void eachObject(const JsonArray& list, Fn&& fn) {
  for (const auto& v : list)
    if (v.is_object()) fn(v.get_object());
}

std::string txnLabel(const records::Transaction& t) {
  std::string_view text = i18n::trimSpace(t.description);
  if (text.empty()) text = i18n::trimSpace(t.jalaliDate);
  if (text.empty()) return t.id;
  return std::string(store::cutUtf16(text, kTxnLabelMax));
}

std::string membershipLabel(const JsonObject& m) {
  std::string_view service = trimmed(m, "serviceName");
  std::string_view person = trimmed(m, "person");
  std::string label(service.empty() ? kMembershipFallback : service);
  label += " — ";
  label += person.empty() ? kNoPerson : person;
  return label;
}

}  // namespace

HealthData readHealthData(store::Store& store) {
  return HealthData{
      store.readList(store::storeKey(store, "products")),
      store.readList(store::storeKey(store, "transactions")),
      store.readList(store::storeKey(store, "memberships")),
      store.readList(store::storeKey(store, "persons")),
  };
}

bool hasNegativeStock(const JsonObject& product) {
  auto stock = numberField(product, "stock");
  return stock && *stock < -kQtyTolerance;
}

std::vector<HealthFinding> checkDataHealth(const HealthData& data) {
  HealthFinding negStock{"negStock", "error", {}};
  HealthFinding txnNoProduct{"txnNoProduct", "warn", {}};
  HealthFinding mbOrphan{"mbOrphan", "warn", {}};
  HealthFinding personNoNo{"personNoNo", "info", {}};
  HealthFinding personNoPhone{"personNoPhone", "info", {}};
  HealthFinding productNoPrice{"productNoPrice", "info", {}};

  std::set<std::string_view, std::less<>> productIds;
  eachObject(data.products, [&](const JsonObject& p) {
    if (const auto* id = p.if_contains("id"); id && id->is_string()) productIds.insert(id->get_string());
    std::string name(jsonString(p, "name"));
    if (auto stock = numberField(p, "stock"); stock && *stock < -kQtyTolerance)
      negStock.items.push_back({stock::productKey(p), name + " (" + i18n::formatDecimal(*stock, 3) + ")"});
    auto price = numberField(p, "sellPrice");
    if (jsonString(p, "saleType") != "raw" && !(price && *price > 0))
      productNoPrice.items.push_back({stock::productKey(p), name});
  });

  eachObject(data.transactions, [&](const JsonObject& record) {
    records::Transaction t = records::readTransaction(record);
    if (!productIds.contains(t.productId)) txnNoProduct.items.push_back({t.id, txnLabel(t)});
  });

  std::set<std::string_view, std::less<>> personNames;
  eachObject(data.persons, [&](const JsonObject& p) {
    std::string name(jsonString(p, "name"));
    personNames.insert(jsonString(p, "name"));
    if (!accounting::hasCustomerNo(p)) personNoNo.items.push_back({name, name});
    if (trimmed(p, "phone").empty()) personNoPhone.items.push_back({name, name});
  });

  eachObject(data.memberships, [&](const JsonObject& m) {
    if (!personNames.contains(trimmed(m, "person")))
      mbOrphan.items.push_back({std::string(jsonString(m, "id")), membershipLabel(m)});
  });

  std::vector<HealthFinding> out;
  for (auto* f : {&negStock, &txnNoProduct, &mbOrphan, &personNoNo, &personNoPhone, &productNoPrice})
    if (!f->items.empty()) out.push_back(std::move(*f));
  return out;
}

std::optional<std::vector<JsonObject>> zeroNegativeStock(const JsonArray& products, std::string_view key) {
  std::vector<JsonObject> changed;
  eachObject(products, [&](const JsonObject& p) {
    if (!hasNegativeStock(p) || stock::productKey(p) != key) return;
    JsonObject fixed = p;
    fixed["stock"] = 0;
    changed.push_back(std::move(fixed));
  });
  if (changed.empty()) return std::nullopt;
  return changed;
}

NumberRepair assignCustomerNumbers(const JsonArray& persons) {
  NumberRepair repair;
  eachObject(persons, [&](const JsonObject& p) {
    if (!accounting::hasCustomerNo(p)) ++repair.lacking;
  });
  JsonArray numbered = accounting::renumberCustomers(persons);
  for (std::size_t i = 0; i < persons.size(); ++i) {
    if (!persons[i].is_object() || jsonString(persons[i].get_object(), "name").empty()) continue;
    const auto* before = persons[i].get_object().if_contains("customerNo");
    const Json& after = numbered[i].get_object().at("customerNo");
    if (!before || toJsonText(*before) != toJsonText(after)) repair.changed.push_back(numbered[i].get_object());
  }
  return repair;
}

JsonArray toJson(const std::vector<HealthFinding>& findings) {
  JsonArray out;
  for (const auto& f : findings) {
    JsonArray labels;
    JsonArray items;
    for (std::size_t i = 0; i < f.items.size() && i < kShownItems; ++i) {
      labels.push_back(Json(f.items[i].label));
      items.push_back(JsonObject{{"key", f.items[i].key}, {"label", f.items[i].label}});
    }
    JsonObject finding{
        {"kind", f.kind},
        {"severity", f.severity},
        {"title", i18n::t("dataHealth." + std::string(f.kind))},
        {"count", f.items.size()},
        {"countText", i18n::formatNumber(static_cast<double>(f.items.size()))},
        {"labels", std::move(labels)},
        {"items", std::move(items)},
    };
    if (f.items.size() > kShownItems) {
      std::string rest = i18n::formatNumber(static_cast<double>(f.items.size() - kShownItems));
      finding["more"] = i18n::fill(i18n::t("dataHealth.more"), {{"n", rest}});
    }
    out.push_back(std::move(finding));
  }
  return out;
}

}  // namespace veldo::settings
