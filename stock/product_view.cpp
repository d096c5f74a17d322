/*
 * Turns products into the JSON that the page draws, with texts already formatted and translated.
 * List rows and shelf labels are built from the parsed Product, while the form also reads the raw
 * record, so that it can tell a missing number from a stored one. A row needs the whole table as
 * well, because the count shown for a menu item depends on the stock of its ingredients. Nothing
 * here writes to the store.
 */
#include "stock/product_view.hpp"

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "sales/csv.hpp"
#include "sales/document.hpp"

namespace veldo::stock {

namespace {

// nextCodePoint moves i past one whole code point, so the cut never splits a UTF-8 sequence: for
// "چای" i becomes 2 and both bytes of "چ" are returned. A blank name gives a bullet, so the result
// is never empty.
std::string firstCharacter(std::string_view name) {
  std::string_view text = i18n::trimSpace(name);
  if (text.empty()) return "•";
  std::size_t i = 0;
  i18n::nextCodePoint(text, i);
  return std::string(text.substr(0, i));
}

std::string priceLine(const Product& p, bool seller) {
  // The seller's branch returns before the buy and wholesale prices are touched; this is what
  // keeps them out of a seller's row.
  if (seller) return p.sellPrice > 0 ? i18n::formatMoneyCompact(p.sellPrice) : std::string();
  if (p.buyPrice <= 0 && p.sellPrice <= 0) return {};
  std::string line = i18n::t("products.buySell") + ": " + i18n::formatMoneyCompact(p.buyPrice) + " / " +
                     i18n::formatMoneyCompact(p.sellPrice);
  if (p.wsPrice > 0) line += " • " + i18n::formatMoneyCompact(p.wsPrice);
  return line;
}

// A stored number as the form's field shows it: ASCII digits, no grouping.
std::string numberField(const JsonObject& r, std::string_view key, bool emptyWhenMissing) {
  auto it = r.find(key);
  // A value that jsonNumber cannot read is treated like a missing one.
  if (it == r.end() || !jsonNumber(it->value())) return emptyWhenMissing ? std::string() : std::string("0");
  return sales::plainNumber(*jsonNumber(it->value()));
}

}  // namespace

JsonObject productRow(const Product& p, const ProductTable& products, bool seller,
                      const std::optional<std::string>& photo) {
  BadgeColor badge = typeBadgeColor(p.type);
  std::string sellerUnit = p.seller.empty() ? p.unit : p.seller + " (" + p.unit + ")";
  std::string saleBadge = p.saleType == SaleType::recipe ? i18n::t("products.saleRecipeShort")
                          : p.saleType == SaleType::raw  ? i18n::t("products.saleRawShort")
                                                         : std::string();
  std::string minText =
      p.minStock > 0 ? i18n::t("products.minShort") + " " + i18n::formatQtyUnit(p.minStock, p.unit) : "";
  // A menu item's own stock is not shown; the figure is worked out from its ingredients at each
  // call.
  std::string stockText = p.saleType == SaleType::recipe
                              ? i18n::formatQtyUnit(producibleCount(p, products), p.unit)
                              : i18n::formatQtyWithSub(p.stock, p.unit, p.subUnit, p.subFactor);
  JsonObject row{
      {"id", p.id},
      {"name", p.name},
      {"initial", firstCharacter(p.name)},
      {"sellerUnit", sellerUnit},
      {"type", p.type},
      {"badge", JsonObject{{"background", badge.background}, {"foreground", badge.foreground}}},
      {"saleType", saleTypeName(p.saleType)},
      {"saleBadge", saleBadge},
      {"minText", minText},
      {"priceText", priceLine(p, seller)},
      {"stockText", stockText},
  };
  if (photo)
    row["photo"] = *photo;
  else
    row["photo"] = nullptr;
  return row;
}

std::string code39Text(std::string_view barcode) {
  std::string out;
  for (char c : barcode) {
    // Letters are raised to upper case before the check, so "ab*c" gives "ABC". The loop works on
    // single bytes, and the bytes of a non-ASCII character are dropped one at a time.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (sales::code39Accepts(std::string_view(&c, 1))) out += c;
  }
  return out;
}

JsonObject shelfLabel(const Product& p) {
  std::string line;
  for (const std::string* field : {&p.seller, &p.type, &p.unit}) {
    std::string_view text = i18n::trimSpace(*field);
    if (text.empty()) continue;
    // The separator is added only between parts that are present: a blank supplier with type Food
    // and unit kg gives "Food • kg", with no leading bullet.
    if (!line.empty()) line += " • ";
    line += text;
  }
  JsonObject label{
      {"id", p.id},
      {"name", p.name},
      {"line", line},
      {"priceText", i18n::t("products.labelPrice") + ": " + i18n::formatCompact(p.sellPrice)},
      {"footer", i18n::localDigits(i18n::showDate(i18n::todayJalali())) + " — Veldo"},
  };
  auto code = code39Text(p.barcode);
  // The block is made from the cleaned text, so the text under the bars is what the bars encode,
  // not the stored barcode.
  if (auto block = sales::code39Block(code))
    label["barcode"] = JsonObject{{"text", block->text}, {"bars", block->bars}};
  else
    label["barcode"] = nullptr;
  return label;
}

JsonObject formValues(const JsonObject& r, const ProductTable& products) {
  // The parsed product supplies the recipe lines and a valid sale type; the other fields are read
  // from the record itself.
  Product p = readProduct(r);
  JsonArray recipe;
  for (const auto& line : p.recipe) {
    const Product* ingredient = products.find(line.productId);
    JsonObject o{{"productId", line.productId},
                 {"qty", sales::plainNumber(line.qty)},
                 {"unit", line.sub ? "sub" : "main"}};
    // An ingredient that is no longer in the catalog keeps its line, with a null ingredient, so
    // its id and quantity still reach the form.
    o["ingredient"] = ingredient ? Json(ingredientChoice(*ingredient)) : Json(nullptr);
    recipe.emplace_back(std::move(o));
  }
  // Only a stored boolean true counts as being in the menu; a text or a number reads as false.
  auto menu = r.find("inMenu");
  return JsonObject{
      {"id", p.id},
      {"name", std::string(jsonString(r, "name"))},
      {"unit", std::string(jsonString(r, "unit"))},
      {"seller", std::string(jsonString(r, "seller"))},
      {"type", std::string(jsonString(r, "type"))},
      {"minStock", numberField(r, "minStock", false)},
      {"buyPrice", numberField(r, "buyPrice", false)},
      {"sellPrice", numberField(r, "sellPrice", false)},
      {"wsPrice", numberField(r, "wsPrice", false)},
      {"subUnit", std::string(jsonString(r, "subUnit"))},
      {"subFactor", numberField(r, "subFactor", true)},
      {"barcode", std::string(jsonString(r, "barcode"))},
      {"saleType", saleTypeName(p.saleType)},
      {"inMenu", menu != r.end() && menu->value().is_bool() && menu->value().get_bool()},
      {"menuDesc", std::string(jsonString(r, "menuDesc"))},
      {"recipe", std::move(recipe)},
  };
}

JsonObject ingredientChoice(const Product& p) {
  return JsonObject{{"id", p.id}, {"label", p.name + " (" + p.unit + ")"}, {"unit", p.unit}, {"subUnit", p.subUnit}};
}

}  // namespace veldo::stock
