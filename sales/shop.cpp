/*
 * Turns a save of the shop card into a new shop record, stages it in the caller's batch, and picks
 * the footer that invoices print.
 */
#include "sales/shop.hpp"

#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/store.hpp"

namespace veldo::sales {

namespace {

std::string trimmed(std::string_view text) { return std::string(i18n::trimSpace(text)); }

}  // namespace

Shop loadShop(store::Store& store) { return shell::readShop(store); }

Shop changedShop(Shop shop, const ShopChange& change) {
  if (change.name) shop.name = trimmed(*change.name);
  // Stored in ASCII digits whatever the keyboard typed; shown in the language's digits.
  if (change.phone) shop.phone = i18n::toLatinDigits(trimmed(*change.phone));
  if (change.footer) shop.footer = trimmed(*change.footer);
  return shop;
}

void saveShop(store::Batch& batch, store::Store& store, const Shop& shop) {
  // Starts from the stored record so that its other fields survive; a stored value that is not an
  // object is replaced by a fresh record.
  Json stored = store.readJson(shell::kShopKey);
  JsonObject record = stored.is_object() ? stored.as_object() : JsonObject();
  record["name"] = shop.name;
  record["phone"] = shop.phone;
  if (shop.footer) record["footer"] = *shop.footer;
  batch.writeJson(shell::kShopKey, record);
}

std::string invoiceFooter(const Shop& shop) {
  // Trimmed again here, since a stored footer need not have come through changedShop.
  std::string footer = shop.footer ? trimmed(*shop.footer) : std::string();
  return footer.empty() ? i18n::t("shop.footerDefault") : footer;
}

}  // namespace veldo::sales
