/*
 * Two store values carry the tour: the shop record and the mark that the tour ended. Names are
 * read through readShop, which turns a damaged record into empty fields, and finishTour changes
 * both values through one batch, so they succeed or fail together.
 */
#include "core/shell/tour.hpp"

#include "core/i18n/utf8.hpp"
#include "core/shell/legal.hpp"
#include "core/store/store.hpp"

namespace veldo::shell {

ShopRecord readShop(store::Store& store) {
  Json stored = store.readJson(kShopKey);
  if (!stored.is_object()) return {};
  const JsonObject& shop = stored.as_object();
  ShopRecord r{std::string(jsonString(shop, "name")), std::string(jsonString(shop, "phone")), std::nullopt};
  if (const Json* footer = shop.if_contains("footer"); footer && footer->is_string())
    r.footer = std::string(footer->get_string());
  return r;
}

std::string shopName(store::Store& store) { return readShop(store).name; }

bool finishTour(store::Store& store, std::string_view name) {
  std::string_view trimmed = i18n::trimSpace(name);
  store::Batch batch(store);
  if (!trimmed.empty() && trimmed != shopName(store)) {
    // Works on the raw JSON rather than on ShopRecord, so that fields ShopRecord does not know
    // survive the rewrite.
    Json stored = store.readJson(kShopKey);
    // A shop value that is not an object reads as an empty name and phone.
    JsonObject shop = stored.is_object() ? stored.as_object() : JsonObject{{"name", ""}, {"phone", ""}};
    shop["name"] = trimmed;
    batch.writeJson(kShopKey, shop);
  }
  batch.writeJson(kOnboardedKey, true);
  return batch.commit();
}

// An absent mark is already the wanted state, so no write is attempted.
bool restartTour(store::Store& store) { return !store.has(kOnboardedKey) || store.removeKey(kOnboardedKey); }

}  // namespace veldo::shell
