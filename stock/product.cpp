/*
 * Turns stored records, form bodies and typed numbers into typed products, checks new and edited
 * ones, and works out recipe needs, costs and badge colours. An input is cleaned by
 * parseProductInput, passes the identity checks and then validateRecipe, and applyInput writes it
 * onto a fresh or copied record that goes back to the caller. ProductTable keeps records, typed
 * readings and the id index in step, so a position means the same product in all three.
 * ProductIdentities refers to such positions, followed by those of its added products, and so
 * relies on the table staying as it was once indexed. Recipe quantities meet stock and prices
 * through recipeLineQty, where 0 means the line cannot be used.
 */
#include "stock/product.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/api/body_fields.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"

namespace veldo::stock {

namespace {

// Added before a floor so that a result a hair under a whole number is not cut down by one: 0.3 /
// 0.1 gives 2.9999999999999996 in doubles, which floors to 2 without it and to 3 with it.
constexpr double kTolerance = 1e-9;

std::string trimmed(std::string_view text) { return std::string(i18n::trimSpace(text)); }

std::string trimmedField(const JsonObject& o, std::string_view key) { return trimmed(jsonString(o, key)); }

// Null means the field is absent; a field holding a JSON null gives a pointer to that value. The
// pointer leads into the object, so it must not be kept past a change to it.
const Json* fieldOf(const JsonObject& o, std::string_view key) {
  auto it = o.find(key);
  return it == o.end() ? nullptr : &it->value();
}

double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }

// Rounding comes before the sign test, so an amount that rounds away, such as 0.004, ends as plain
// 0, as do negatives and NaN.
double cleanPrice(double v) {
  double p = i18n::round2(finiteOr0(v));
  return p > 0 ? p : 0;
}

// 4.9 gives 4, 2.9999999999 gives 3 through the tolerance, and -2 or NaN gives 0.
double cleanMinimum(double v) {
  if (!std::isfinite(v)) return 0;
  double m = std::floor(v + kTolerance);
  return m > 0 ? m : 0;
}

// Writes the form readRecipeLines reads back: `unit` appears only on sub-unit lines, so its
// absence means the main unit.
JsonArray recipeJson(const std::vector<RecipeLine>& lines) {
  JsonArray out;
  for (const auto& line : lines) {
    JsonObject o{{"productId", line.productId}, {"qty", line.qty}};
    if (line.sub) o["unit"] = "sub";
    out.emplace_back(std::move(o));
  }
  return out;
}

// The checks shared by create and update, in their order; the message key of the first
// that fails, or empty. `self` is the edited product's id.
std::string checkIdentity(const ProductIdentities& identities, const ProductInput& in,
                          std::optional<std::string_view> self) {
  // These tests look for empty text only, so the input must already be trimmed; a name of blanks
  // would pass otherwise.
  if (in.name.empty()) return "errors.requiredName";
  if (in.unit.empty()) return "errors.requiredUnit";
  if (in.type.empty()) return "errors.requiredType";
  // The presence of `self` tells an edit from a creation, here for the message as well as for the
  // exclusion.
  if (identities.identityTaken(in, self)) return self ? "errors.duplicateEdit" : "errors.duplicate";
  if (identities.barcodeTaken(in.barcode, self)) return "errors.duplicateBarcode";
  return {};
}

// Sets the fields the input owns on a record, adding or removing the optional ones.
void applyInput(JsonObject& r, const ProductInput& in, const std::vector<RecipeLine>& recipe) {
  r["name"] = in.name;
  r["unit"] = in.unit;
  r["seller"] = in.seller;
  r["type"] = in.type;
  // Serves both callers: a new record starts at 0, while an edited one keeps the stock it has.
  if (!r.contains("stock")) r["stock"] = 0;
  // Stored as a JSON integer; cleanMinimum has already removed any fraction.
  r["minStock"] = static_cast<std::int64_t>(in.minStock);
  r["buyPrice"] = in.buyPrice;
  r["sellPrice"] = in.sellPrice;
  // stable_erase keeps the remaining fields in their order, where a plain erase would move the
  // last field into the gap.
  auto setOrErase = [&r](std::string_view key, bool present, auto value) {
    if (present)
      r[key] = value;
    else
      r.stable_erase(key);
  };
  setOrErase("wsPrice", in.wsPrice > 0, in.wsPrice);
  // Unit and factor stand or fall together: a sub-unit with factor 0 removes both fields, so no
  // record is left with half of the pair.
  bool hasSub = !in.subUnit.empty() && in.subFactor > 0;
  setOrErase("subUnit", hasSub, in.subUnit);
  setOrErase("subFactor", hasSub, in.subFactor);
  setOrErase("barcode", !in.barcode.empty(), in.barcode);
  setOrErase("saleType", in.saleType != SaleType::direct, saleTypeName(in.saleType));
  setOrErase("inMenu", in.inMenu, true);
  setOrErase("menuDesc", !in.menuDesc.empty(), in.menuDesc);
  // Writes the lines validateRecipe cleaned, not the raw `in.recipe`. A product that stops being a
  // menu item loses its old recipe here.
  if (in.saleType == SaleType::recipe)
    r["recipe"] = recipeJson(recipe);
  else
    r.stable_erase("recipe");
}

}  // namespace

// The match is exact, with no trimming or case folding, so "Recipe" reads as direct.
SaleType saleTypeOf(std::string_view text) {
  if (text == "recipe") return SaleType::recipe;
  if (text == "raw") return SaleType::raw;
  return SaleType::direct;
}

std::string_view saleTypeName(SaleType type) {
  // Direct leaves the switch instead of returning, so a value outside the enumerators also ends as
  // "direct".
  switch (type) {
    case SaleType::recipe: return "recipe";
    case SaleType::raw: return "raw";
    case SaleType::direct: break;
  }
  return "direct";
}

// NaN stands for "could not be read" and is kept apart from 0, which a blank text gives. Price and
// minimum cleaning turn both into 0, and readRecipeLines drops a line for either.
double numberOfInput(const Json* value) {
  if (!value) return std::numeric_limits<double>::quiet_NaN();
  if (auto n = jsonNumber(*value)) return *n;
  if (!value->is_string()) return std::numeric_limits<double>::quiet_NaN();
  std::string_view typed = value->get_string();
  if (i18n::trimSpace(typed).empty()) return 0;  // an empty cell or field, as Number("") reads it
  return i18n::readTypedNumber(typed).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Lines keep their order, and repeats of one ingredient stay separate; mergedRecipeNeeds joins
// them later. Anything but an array reads as no lines.
std::vector<RecipeLine> readRecipeLines(const Json& recipe) {
  std::vector<RecipeLine> lines;
  if (!recipe.is_array()) return lines;
  for (const auto& v : recipe.get_array()) {
    if (!v.is_object()) continue;
    const auto& o = v.get_object();
    RecipeLine line;
    line.productId = std::string(jsonString(o, "productId"));
    double qty = numberOfInput(fieldOf(o, "qty"));
    // The quantity is tested before rounding, so 0.0004 passes here and becomes 0 on the next
    // step. validateRecipe therefore tests the rounded quantity again.
    if (line.productId.empty() || !std::isfinite(qty) || qty <= 0) continue;
    line.qty = i18n::roundTo(qty, 3);
    line.sub = jsonString(o, "unit") == "sub";
    lines.push_back(std::move(line));
  }
  return lines;
}

// Name, unit, seller and type keep their stored blanks, so comparing them needs trimming at that
// point; barcode and sub-unit are trimmed here and can be compared directly.
Product readProduct(const JsonObject& r) {
  Product p;
  p.id = std::string(jsonString(r, "id"));
  p.name = std::string(jsonString(r, "name"));
  p.unit = std::string(jsonString(r, "unit"));
  p.seller = std::string(jsonString(r, "seller"));
  p.type = std::string(jsonString(r, "type"));
  p.barcode = trimmedField(r, "barcode");
  p.stock = finiteOr0(jsonNumberOr(r, "stock", 0));
  p.minStock = finiteOr0(jsonNumberOr(r, "minStock", 0));
  p.buyPrice = finiteOr0(jsonNumberOr(r, "buyPrice", 0));
  p.sellPrice = finiteOr0(jsonNumberOr(r, "sellPrice", 0));
  p.wsPrice = finiteOr0(jsonNumberOr(r, "wsPrice", 0));
  p.subUnit = trimmedField(r, "subUnit");
  p.subFactor = i18n::normalizeFactor(jsonNumberOr(r, "subFactor", 0));
  p.saleType = saleTypeOf(jsonString(r, "saleType"));
  // Only a JSON true counts; the text "true" or the number 1 reads as false.
  auto menu = r.find("inMenu");
  p.inMenu = menu != r.end() && menu->value().is_bool() && menu->value().get_bool();
  // A recipe left on a product of another sale type is ignored, so a non-empty `recipe` implies a
  // menu item.
  if (p.saleType == SaleType::recipe)
    if (const Json* recipe = fieldOf(r, "recipe")) p.recipe = readRecipeLines(*recipe);
  return p;
}

// Takes the array by value so that each record can be moved out of it. When an id occurs twice,
// the later record wins but keeps the position of the first, because put replaces in place.
ProductTable::ProductTable(JsonArray records) {
  records_.reserve(records.size());
  products_.reserve(records.size());
  byId_.reserve(records.size());
  for (auto& v : records) {
    if (!v.is_object()) continue;
    // The id has to be tested before put, which indexes whatever id it reads.
    const auto* id = v.get_object().if_contains("id");
    if (!id || !id->is_string() || id->get_string().empty()) continue;
    put(std::move(v.get_object()));
  }
}

std::optional<std::size_t> ProductTable::indexOf(std::string_view id) const {
  auto it = byId_.find(id);
  if (it == byId_.end()) return std::nullopt;
  return it->second;
}

// The pointer leads into the table's vector: put may reallocate it and eraseAt shifts it, so look
// the product up again after either.
const Product* ProductTable::find(std::string_view id) const {
  auto i = indexOf(id);
  return i ? &products_[*i] : nullptr;
}

const JsonObject* ProductTable::findRecord(std::string_view id) const {
  auto i = indexOf(id);
  return i ? &records_[*i] : nullptr;
}

namespace {

// Moves a record into a slot with the memory it came in: an assignment would copy it
// into the slot's resource, and a table read into one arena would grow that arena on
// every record it replaces.
void moveInto(JsonObject& slot, JsonObject&& record) {
  // The slot holds no object between these two steps, so `slot` and `record` must be different
  // objects.
  std::destroy_at(&slot);
  std::construct_at(&slot, std::move(record));
}

}  // namespace

// The typed reading is taken first, since the record is empty once moved. The id index is not
// touched, which is why the new record must carry the same id.
void ProductTable::replaceAt(std::size_t i, JsonObject record) {
  products_[i] = readProduct(record);
  moveInto(records_[i], std::move(record));
}

void ProductTable::eraseAt(std::size_t i) {
  // Must come first, while the product at `i` still holds the id being removed.
  byId_.erase(products_[i].id);
  // Shifts records by moveInto for the reason given there; erasing from the vector would use
  // assignment. The last slot, left moved-from, is then dropped.
  for (std::size_t j = i; j + 1 < records_.size(); ++j) moveInto(records_[j], std::move(records_[j + 1]));
  records_.pop_back();
  products_.erase(products_.begin() + static_cast<std::ptrdiff_t>(i));
  // Each later product sits one lower now: erasing A from A, B, C takes B from 1 to 0 and C from 2
  // to 1.
  for (std::size_t j = i; j < products_.size(); ++j) byId_.find(products_[j].id)->second = j;
}

void ProductTable::put(JsonObject record) {
  Product p = readProduct(record);
  if (auto i = indexOf(p.id)) {
    moveInto(records_[*i], std::move(record));
    products_[*i] = std::move(p);
    return;
  }
  // The size before the push is the position the new product will get, so this line has to precede
  // the push to products_.
  byId_.emplace(p.id, products_.size());
  records_.push_back(std::move(record));
  products_.push_back(std::move(p));
}

// Never fails: a missing or unreadable number becomes 0 and a missing text stays empty, and the
// checks of createProduct and updateProduct decide what is acceptable. Those checks and the
// identity hashes depend on the trimming done here.
ProductInput parseProductInput(const JsonObject& body) {
  ProductInput in;
  in.name = trimmedField(body, "name");
  in.unit = trimmedField(body, "unit");
  in.seller = trimmedField(body, "seller");
  in.type = trimmedField(body, "type");
  in.minStock = cleanMinimum(numberOfInput(fieldOf(body, "minStock")));
  in.buyPrice = cleanPrice(numberOfInput(fieldOf(body, "buyPrice")));
  in.sellPrice = cleanPrice(numberOfInput(fieldOf(body, "sellPrice")));
  in.wsPrice = cleanPrice(numberOfInput(fieldOf(body, "wsPrice")));
  in.subUnit = trimmedField(body, "subUnit");
  in.subFactor = i18n::normalizeFactor(finiteOr0(numberOfInput(fieldOf(body, "subFactor"))));
  in.barcode = trimmedField(body, "barcode");
  in.saleType = saleTypeOf(jsonString(body, "saleType"));
  const Json* menu = fieldOf(body, "inMenu");
  in.inMenu = menu && menu->is_bool() && menu->get_bool();
  in.menuDesc = trimmedField(body, "menuDesc");
  // Kept raw, because validateRecipe needs the product table to judge the lines.
  if (const Json* recipe = fieldOf(body, "recipe")) in.recipe = *recipe;
  return in;
}

// The calls before the last one serve only to throw; their results are dropped and
// parseProductInput reads the body afresh. Without them, an unreadable price would quietly become
// 0.
ProductInput parseProductForm(const JsonObject& body) {
  for (std::string_view f : {"name", "unit", "seller", "type", "subUnit", "barcode"})
    api::checkLength(jsonString(body, f), f, api::kMaxNameChars);
  api::checkLength(jsonString(body, "menuDesc"), "menuDesc", api::kMaxNoteChars);
  for (std::string_view f : {"buyPrice", "sellPrice", "wsPrice"})
    api::inputNumber(fieldOf(body, f), f, api::kMaxAmount);
  for (std::string_view f : {"minStock", "subFactor"}) api::inputNumber(fieldOf(body, f), f, api::kMaxQuantity);
  // A recipe that is no array, or a line that is no object, passes unchecked here because
  // readRecipeLines skips it anyway.
  if (const Json* recipe = fieldOf(body, "recipe"); recipe && recipe->is_array())
    for (const auto& line : recipe->get_array())
      if (line.is_object()) api::inputNumber(fieldOf(line.get_object(), "qty"), "qty", api::kMaxQuantity);
  return parseProductInput(body);
}

// For example, 250 sub-units at a factor of 1000 give 0.25 of the main unit.
double recipeLineQty(const RecipeLine& line, const Product* ingredient) {
  if (!ingredient || !std::isfinite(line.qty) || line.qty <= 0) return 0;
  if (line.sub) {
    if (ingredient->subUnit.empty() || ingredient->subFactor <= 0) return 0;
    return i18n::fromSubUnits(line.qty, ingredient->subFactor);
  }
  return i18n::roundTo(line.qty, 3);
}

std::vector<Consumed> mergedRecipeNeeds(const Product& menuItem, const ProductTable& products) {
  std::vector<Consumed> needs;
  for (const auto& line : menuItem.recipe) {
    const Product* ingredient = products.find(line.productId);
    // A line that converts to 0 makes the whole need 0: it cannot be made from it.
    double q = recipeLineQty(line, ingredient);
    auto it =
        std::find_if(needs.begin(), needs.end(), [&](const Consumed& c) { return c.productId == line.productId; });
    // A need that has become 0 stays 0: lines of 2, 0 and 3 for one ingredient end at 0, not 5, so
    // a later good line cannot hide an unusable one.
    if (it == needs.end())
      needs.push_back({line.productId, q});
    else if (it->qty > 0 && q > 0)
      it->qty = i18n::roundTo(it->qty + q, 3);
    else
      it->qty = 0;
  }
  return needs;
}

RecipeCheck validateRecipe(SaleType saleType, const Json& recipe, const ProductTable& products,
                           std::optional<std::string_view> ownId) {
  RecipeCheck check;
  // Success with no lines; applyInput then erases any recipe on the record.
  if (saleType != SaleType::recipe) return check;
  // One level: an ingredient of another product stays an ingredient.
  if (ownId) {
    // Only an edit needs this search, as a product not yet created cannot be in another recipe.
    // The product's own old recipe is passed over; a line naming itself is caught below.
    for (const auto& p : products.products()) {
      if (p.id == *ownId || p.saleType != SaleType::recipe) continue;
      for (const auto& line : p.recipe)
        if (line.productId == *ownId) {
          check.error = "errors.recipeUsedAsIngredient";
          return check;
        }
    }
  }
  check.lines = readRecipeLines(recipe);
  if (check.lines.empty()) {
    check.error = "errors.recipeEmpty";
    return check;
  }
  // The order of the tests matters: the missing ingredient comes first because the later ones
  // dereference it. The last test catches conversions that round away, such as 1 sub-unit at
  // factor 5000, which is 0.0002 and becomes 0.
  for (const auto& line : check.lines) {
    const Product* ingredient = products.find(line.productId);
    if (!ingredient)
      check.error = "errors.notFoundProduct";
    else if (ownId && line.productId == *ownId)
      check.error = "errors.recipeSelf";
    else if (ingredient->saleType == SaleType::recipe)
      check.error = "errors.recipeNested";
    else if (line.qty <= 0)
      check.error = "errors.badQty";
    else if (line.sub && (ingredient->subUnit.empty() || ingredient->subFactor <= 0))
      check.error = "errors.recipeUnit";
    else if (recipeLineQty(line, ingredient) <= 0)
      check.error = "errors.badQty";
    // The first bad line decides the error; `lines` stays filled, so callers must look at `error`
    // before using it.
    if (!check.error.empty()) return check;
  }
  return check;
}

// Works line by line without merging, so an unpriced ingredient named twice counts as two missing.
// When `missing` is above 0, `cost` covers only part of the recipe.
RecipeCost recipeCost(const std::vector<RecipeLine>& lines, const ProductTable& products) {
  RecipeCost out;
  double sum = 0;
  for (const auto& line : lines) {
    const Product* ingredient = products.find(line.productId);
    double price = ingredient ? i18n::round2(ingredient->buyPrice) : 0;
    if (price <= 0) {
      ++out.missing;
      continue;
    }
    // Only the price is rounded beforehand; the products are summed as they are and rounded once
    // at the end.
    sum += price * recipeLineQty(line, ingredient);
  }
  out.cost = i18n::round2(sum);
  return out;
}

RecipeCost recipeCost(const Product& product, const ProductTable& products) {
  return recipeCost(product.recipe, products);
}

// With stocks of 10 and 4 and needs of 3 and 0.5, the ingredients allow 3 and 8 units, so the
// result is 3.
double producibleCount(const Product& product, const ProductTable& products) {
  if (product.saleType != SaleType::recipe || product.recipe.empty()) return 0;
  // Never returned as infinity: a non-empty recipe yields at least one need, which either lowers
  // it or returns 0.
  double least = std::numeric_limits<double>::infinity();
  for (const auto& need : mergedRecipeNeeds(product, products)) {
    const Product* ingredient = products.find(need.productId);
    if (!ingredient || need.qty <= 0) return 0;
    least = std::min(least, std::floor(ingredient->stock / need.qty + kTolerance));
  }
  // Negative stock gives a negative count, which ends as 0.
  return least > 0 ? least : 0;
}

namespace {

// Multiplying the seed before mixing makes the order of chained texts count. std::hash may differ
// between program runs, so the result belongs in memory only.
std::uint64_t hashOf(std::string_view text, std::uint64_t seed = 0) {
  return seed * 1099511628211ULL ^ std::hash<std::string_view>{}(text);
}

// Of the trimmed fields, as sameIdentity compares them.
std::uint64_t identityHash(std::string_view name, std::string_view seller, std::string_view type,
                           std::string_view unit) {
  // The lookup and the index both go through this chain, so they hash name, seller, type and unit
  // in the same order.
  return hashOf(unit, hashOf(type, hashOf(seller, hashOf(name))));
}

// Whether a product has the identity the input gives (productKey, without building it).
bool sameIdentity(const Product& p, const ProductInput& in) {
  using i18n::trimSpace;
  // Only the product side is trimmed, as the input already is. Case counts: "Tea" and "tea" are
  // different names.
  return trimSpace(p.name) == in.name && trimSpace(p.seller) == in.seller && trimSpace(p.type) == in.type &&
         trimSpace(p.unit) == in.unit;
}

}  // namespace

const Product& ProductIdentities::at(std::size_t i) const {
  // With 10 products in the table, position 9 is its last and position 10 is the first added one.
  return i < table_.size() ? table_.product(i) : added_[i - table_.size()];
}

// The fields are hashed trimmed, since the input's are; a stored name with a trailing blank would
// otherwise be missed. Empty barcodes are left out because they never count as duplicates.
void ProductIdentities::indexAt(std::size_t i) {
  using i18n::trimSpace;
  const Product& p = at(i);
  auto pos = static_cast<std::uint32_t>(i);
  identities_.emplace(identityHash(trimSpace(p.name), trimSpace(p.seller), trimSpace(p.type), trimSpace(p.unit)), pos);
  if (!p.barcode.empty()) barcodes_.emplace(hashOf(p.barcode), pos);
}

// The flag makes repeated calls harmless; running the loop again would enter each product twice.
void ProductIdentities::index() {
  if (indexed_) return;
  indexed_ = true;
  identities_.reserve(count());
  for (std::size_t i = 0; i < count(); ++i) indexAt(i);
}

void ProductIdentities::add(Product p) {
  // Has to run before the push, or a first call would index the new product here and again below.
  // It also ensures that added products are seen, since the unindexed checks look only along the
  // table.
  index();
  added_.push_back(std::move(p));
  indexAt(count() - 1);
}

bool ProductIdentities::identityTaken(const ProductInput& in, std::optional<std::string_view> self) const {
  auto taken = [&](const Product& p) { return sameIdentity(p, in) && (!self || p.id != *self); };
  if (!indexed_) return std::any_of(table_.products().begin(), table_.products().end(), taken);
  // Equal hashes only give candidates; `taken` compares the real fields, so a collision cannot
  // report a false duplicate.
  auto [from, to] = identities_.equal_range(identityHash(in.name, in.seller, in.type, in.unit));
  return std::any_of(from, to, [&](const auto& e) { return taken(at(e.second)); });
}

bool ProductIdentities::barcodeTaken(std::string_view barcode, std::optional<std::string_view> self) const {
  if (barcode.empty()) return false;
  auto taken = [&](const Product& p) { return p.barcode == barcode && (!self || p.id != *self); };
  if (!indexed_) return std::any_of(table_.products().begin(), table_.products().end(), taken);
  auto [from, to] = barcodes_.equal_range(hashOf(barcode));
  return std::any_of(from, to, [&](const auto& e) { return taken(at(e.second)); });
}

// The identities built here are not indexed, so the checks scan the table, which is cheaper than
// building a lookup for a single creation.
ProductChange createProduct(const ProductTable& products, const ProductInput& input, std::string_view now) {
  return createProduct(products, ProductIdentities(products), input, now);
}

// `identities` must cover `products`: duplicates are looked for in the one and recipe ingredients
// in the other.
ProductChange createProduct(const ProductTable& products, const ProductIdentities& identities,
                            const ProductInput& input, std::string_view now) {
  ProductChange out;
  std::string error = checkIdentity(identities, input, std::nullopt);
  RecipeCheck recipe;
  // The recipe is examined only after the identity checks pass, so the user gets the first error
  // in the fixed order.
  if (error.empty()) {
    recipe = validateRecipe(input.saleType, input.recipe, products, std::nullopt);
    error = recipe.error;
  }
  if (!error.empty()) {
    out.error = i18n::t(error);
    return out;
  }
  JsonObject r;
  r["id"] = store::newId("p");
  applyInput(r, input, recipe.lines);
  r["createdAt"] = now;
  r["updatedAt"] = now;
  out.ok = true;
  out.record = std::move(r);
  return out;
}

ProductChange updateProduct(const ProductTable& products, std::string_view id, const ProductInput& input) {
  ProductChange out;
  const JsonObject* existing = products.findRecord(id);
  if (!existing) {
    out.error = i18n::t("errors.notFoundProduct");
    return out;
  }
  // Passing `id` excludes the product itself, which would otherwise collide with its own unchanged
  // name or barcode.
  std::string error = checkIdentity(ProductIdentities(products), input, id);
  RecipeCheck recipe;
  if (error.empty()) {
    recipe = validateRecipe(input.saleType, input.recipe, products, id);
    error = recipe.error;
  }
  if (!error.empty()) {
    out.error = i18n::t(error);
    return out;
  }
  // Works on a copy, so the table keeps the old record until the caller replaces it. `updatedAt`
  // also keeps its old value here.
  out.record = *existing;
  applyInput(out.record, input, recipe.lines);
  out.ok = true;
  return out;
}

// An unknown id returns with `ok` false and nothing collected. Matches are copied in the order of
// the list, and transactions without an id of their own are passed over.
ProductDeletion planProductDeletion(const ProductTable& products, const JsonArray& transactions, std::string_view id) {
  ProductDeletion out;
  const JsonObject* record = products.findRecord(id);
  if (!record) return out;
  out.ok = true;
  out.product = *record;
  for (const auto& v : transactions) {
    if (!v.is_object()) continue;
    const auto& t = v.get_object();
    if (jsonString(t, "productId") == id && !jsonString(t, "id").empty()) out.transactions.push_back(t);
  }
  return out;
}

// For "ab", h is 97 and then 97 × 31 + 98 = 3105, and 3105 mod 8 is 1, the second entry. An empty
// type gets the first. Reordering or resizing the palette changes the colours of existing types.
BadgeColor typeBadgeColor(std::string_view type) {
  static constexpr std::array<BadgeColor, 8> kPalette = {{
      {"rgba(94, 200, 196, 0.14)", "#4fb8b4"},
      {"rgba(230, 192, 122, 0.16)", "#c99a3f"},
      {"rgba(167, 139, 250, 0.16)", "#9d86f5"},
      {"rgba(244, 114, 182, 0.14)", "#e0609a"},
      {"rgba(96, 165, 250, 0.16)", "#5b9bf5"},
      {"rgba(163, 210, 60, 0.13)", "#8fb82e"},
      {"rgba(251, 146, 60, 0.15)", "#e07f2e"},
      {"rgba(192, 192, 192, 0.16)", "#a8a8a8"},
  }};
  std::string_view text = i18n::trimSpace(type);
  std::uint32_t h = 0;
  // nextCodePoint moves `i` forward, which is why the loop has no step of its own.
  for (std::size_t i = 0; i < text.size();) h = h * 31u + static_cast<std::uint32_t>(i18n::nextCodePoint(text, i));
  return kPalette[h % kPalette.size()];
}

}  // namespace veldo::stock
