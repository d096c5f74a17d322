/*
 * Serves the shop card's read and save through the registry, both answering with the same fields
 * built from the shop.
 */
#include "sales/shop_api.hpp"

#include "core/api/body_fields.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/access.hpp"
#include "core/store/store.hpp"
#include "sales/shop.hpp"

namespace veldo::sales {

namespace {

constexpr std::size_t kPhoneChars = 32;

JsonObject shopFields(const Shop& shop) {
  return {{"name", shop.name},
          {"phone", shop.phone},
          {"footer", shop.footer.value_or("")},
          {"footerShown", invoiceFooter(shop)}};
}

// A text field when the body has it (a number counts as its text), else nothing.
std::optional<std::string> given(const JsonObject& body, std::string_view field, std::size_t maxChars) {
  const Json* v = body.if_contains(field);
  // A null counts as absent and keeps the stored value, while an empty text counts as given and
  // clears it.
  if (!v || v->is_null()) return std::nullopt;
  std::string text = api::bodyText(body, field);
  api::checkLength(text, field, maxChars);
  return text;
}

Json getOp(api::Context& ctx, const JsonObject&) { return api::ok(shopFields(loadShop(ctx.store))); }

Json saveOp(api::Context& ctx, const JsonObject& body) {
  // The role is checked first, so a viewer gets this refusal whatever the body holds.
  if (auto r = locks::refuseViewer(ctx)) return *r;
  // All three texts are read and checked before the batch exists, so one that is too long leaves
  // the record untouched.
  ShopChange change{given(body, "name", api::kMaxNameChars), given(body, "phone", kPhoneChars),
                    given(body, "footer", api::kMaxNoteChars)};
  Shop shop = changedShop(loadShop(ctx.store), change);
  store::Batch batch(ctx.store);
  saveShop(batch, ctx.store, shop);
  if (!batch.commit()) return api::fail(i18n::t("errors.generic"));
  // Answers from the shop just committed, without reading the store again.
  JsonObject reply = shopFields(shop);
  reply["message"] = i18n::t("shop.saved");
  return api::ok(std::move(reply));
}

}  // namespace

void registerShopApi(api::Registry& registry) {
  registry.add("shop.get", getOp);
  registry.add("shop.save", saveOp);
}

}  // namespace veldo::sales
