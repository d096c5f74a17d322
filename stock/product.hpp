#pragma once
// The product catalog's rules, as plain functions over records.
//
// A product record is a JSON object in the workspace's `products` store. The fields
// this module uses are read into `Product`; every other field a record carries (from a
// peer, a newer version or a backup) stays on the record as it came, because edits are
// made on the record itself. Optional fields are absent, never null or empty, when they
// do not apply: wsPrice, subUnit with subFactor, barcode, saleType (absent: direct),
// inMenu, menuDesc, recipe (menu items only).
//
// Nothing here writes: the operations (products_api.cpp) put the records these
// functions return into one Batch, which stamps `updatedAt`.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::stock {

enum class SaleType { direct, recipe, raw };

// "recipe" and "raw" name themselves; anything else is a direct item.
SaleType saleTypeOf(std::string_view text);
std::string_view saleTypeName(SaleType type);  // "direct", "recipe", "raw"

// One ingredient of a menu item: quantity in the ingredient's main unit, or in its
// sub-unit when `sub` is set.
struct RecipeLine {
  std::string productId;
  double qty = 0;
  bool sub = false;
};

// The fields of a record the catalog works with. Missing or mistyped fields read as
// empty texts and zeros.
struct Product {
  std::string id, name, unit, seller, type;  // as stored (productKey trims them)
  std::string barcode;                       // trimmed
  double stock = 0, minStock = 0, buyPrice = 0, sellPrice = 0, wsPrice = 0;
  std::string subUnit;
  double subFactor = 0;
  SaleType saleType = SaleType::direct;
  bool inMenu = false;
  std::vector<RecipeLine> recipe;
};

Product readProduct(const JsonObject& record);

// The records of a products store with their typed reading and an index by id. Entries
// that are not objects with a text id are left out (a damaged store still lists the
// rest).
class ProductTable {
 public:
  ProductTable() = default;
  explicit ProductTable(JsonArray records);

  std::size_t size() const { return products_.size(); }
  const Product& product(std::size_t i) const { return products_[i]; }
  const JsonObject& record(std::size_t i) const { return records_[i]; }
  const std::vector<Product>& products() const { return products_; }

  std::optional<std::size_t> indexOf(std::string_view id) const;
  const Product* find(std::string_view id) const;
  const JsonObject* findRecord(std::string_view id) const;

  // Appends a record (an import adds each new product before checking the next row);
  // a record with the id of one already held replaces it.
  void put(JsonObject record);
  // The record at a position is replaced by one with the same id.
  void replaceAt(std::size_t i, JsonObject record);
  // The product at a position leaves the table; those after it move up one.
  void eraseAt(std::size_t i);

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<JsonObject> records_;
  std::vector<Product> products_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> byId_;
};

// What the form (or an import row) gives for a product. Numbers may come as numbers or
// as typed texts; they are cleaned by parseProductInput.
struct ProductInput {
  std::string name, unit, seller, type;
  double minStock = 0;                              // floored; negative or not a number gives 0
  double buyPrice = 0, sellPrice = 0, wsPrice = 0;  // round2; negative gives 0
  std::string subUnit;
  double subFactor = 0;  // three decimals; 0 when not above 0
  std::string barcode;
  SaleType saleType = SaleType::direct;
  bool inMenu = false;
  std::string menuDesc;
  Json recipe;  // the lines as given; validateRecipe cleans them
};

// Reads the input fields of a body (name, unit, seller, type, minStock, buyPrice,
// sellPrice, wsPrice, subUnit, subFactor, barcode, saleType, inMenu, menuDesc, recipe).
// Texts are trimmed; numeric texts may use Persian or Arabic digits.
ProductInput parseProductInput(const JsonObject& body);
// parseProductInput of what the product form sends, after the bounds of each field: a
// name or list value beyond api::kMaxNameChars, a menu text beyond api::kMaxNoteChars, a
// number that does not read or is above its bound (prices api::kMaxAmount; minimum,
// factor and recipe quantities api::kMaxQuantity) throws api::FieldRefused.
ProductInput parseProductForm(const JsonObject& body);

// A number typed or imported: a number, or a text read by i18n::readTypedNumber (ASCII,
// Persian or Arabic-Indic digits, thousands marks); anything else is NaN.
double numberOfInput(const Json* value);

// --- Recipes ----------------------------------------------------------------------

// A line in the ingredient's main unit: 0 without an ingredient or for a quantity not
// above 0; a sub-unit line is quantity ÷ factor (three decimals), 0 when the ingredient
// has no sub-unit with a factor above 0; otherwise the quantity to three decimals.
double recipeLineQty(const RecipeLine& line, const Product* ingredient);

struct Consumed {
  std::string productId;
  double qty = 0;
};

// What one unit of a menu item needs of each ingredient: recipe lines naming the same
// ingredient are summed (three decimals) into one need in its main unit, in the order of
// first mention. A line whose ingredient is missing or converts to 0 keeps its id with 0.
// Everything that weighs a recipe against stock goes through it: the sale check, the
// producible count (and so the dispatch list), the recipe line and what a sale consumed.
std::vector<Consumed> mergedRecipeNeeds(const Product& menuItem, const ProductTable& products);

struct RecipeCheck {
  std::string error;              // a message key; empty when the recipe is acceptable
  std::vector<RecipeLine> lines;  // the cleaned lines
};

// Checks the recipe of a product about to be saved. Only menu items are checked;
// `ownId` is the product's id when it is being edited. In order:
// - a product that another product's recipe already uses cannot become a menu item
//   (errors.recipeUsedAsIngredient), so recipes keep one level;
// - lines keep a product id and a quantity above 0, and `unit` only when it is "sub";
//   none left: errors.recipeEmpty;
// - each line: the ingredient exists (errors.notFoundProduct), is not the product itself
//   (errors.recipeSelf) nor a menu item (errors.recipeNested), the quantity is above 0
//   (errors.badQty), a sub-unit line needs an ingredient with a sub-unit
//   (errors.recipeUnit), and the converted quantity is above 0 (errors.badQty).
RecipeCheck validateRecipe(SaleType saleType, const Json& recipe, const ProductTable& products,
                           std::optional<std::string_view> ownId);

// The lines of a recipe as given by the form or stored on a record, cleaned as
// validateRecipe's first step does (nothing else is checked).
std::vector<RecipeLine> readRecipeLines(const Json& recipe);

struct RecipeCost {
  double cost = 0;  // round2 of buy price × converted quantity over the priced lines
  int missing = 0;  // lines whose ingredient is missing or has no buy price above 0
};
RecipeCost recipeCost(const std::vector<RecipeLine>& lines, const ProductTable& products);
RecipeCost recipeCost(const Product& product, const ProductTable& products);

// How many units of a menu item the ingredients' stock allows: the smallest
// floor(stock ÷ merged need) over the ingredients; 0 for any other product, for a
// missing ingredient or a line that converts to 0; never negative.
double producibleCount(const Product& product, const ProductTable& products);

// --- Create, update, delete -------------------------------------------------------

// The identities (trimmed name, supplier, type and unit, as productKey) and the barcodes
// of a table's products and of products added to it, for the duplicate checks. One check
// looks along the table; after index() every check is a lookup by key, so that an import
// checks each row against the catalog and the rows before it without going over the
// catalog again. The table must outlive this.
class ProductIdentities {
 public:
  explicit ProductIdentities(const ProductTable& products) : table_(products) {}
  // Builds the lookup by key (linear in the table).
  void index();
  // A product to count as well (a row an import has added); needs index().
  void add(Product p);
  // Whether a product other than `self` has the input's identity / this non-empty barcode.
  bool identityTaken(const ProductInput& in, std::optional<std::string_view> self) const;
  bool barcodeTaken(std::string_view barcode, std::optional<std::string_view> self) const;

 private:
  const Product& at(std::size_t i) const;
  std::size_t count() const { return table_.size() + added_.size(); }
  void indexAt(std::size_t i);
  const ProductTable& table_;
  std::vector<Product> added_;
  bool indexed_ = false;
  // Hash of the identity or barcode → position (table first, then added).
  std::unordered_multimap<std::uint64_t, std::uint32_t> identities_, barcodes_;
};

struct ProductChange {
  bool ok = false;
  std::string error;  // the message text of the current language on failure
  JsonObject record;  // the new or edited record (the batch stamps updatedAt)
};

// A new product, checked in this order: name, unit and type required
// (errors.requiredName / requiredUnit / requiredType); no other product with the same
// productKey (errors.duplicate); no other product with the same non-empty trimmed barcode
// (errors.duplicateBarcode); the recipe (validateRecipe). The record is built in field
// order with stock 0, `createdAt` = now and a new id with the prefix "p".
ProductChange createProduct(const ProductTable& products, const ProductInput& input, std::string_view now);
// The same against identities kept by the caller (which adds the new record to them).
ProductChange createProduct(const ProductTable& products, const ProductIdentities& identities,
                            const ProductInput& input, std::string_view now);

// An edit of an existing product (errors.notFoundProduct), with the same checks (the
// duplicate test ignores the product itself and answers errors.duplicateEdit). The record
// keeps id, stock, createdAt and every field this module does not own, takes the new
// values and loses each optional field that no longer applies. Stock never changes.
ProductChange updateProduct(const ProductTable& products, std::string_view id, const ProductInput& input);

// What deleting a product removes: its record and its transactions (those whose
// productId is the product's id), kept whole for the deletion archive. deleteProduct
// (product_store.hpp) stages the removal.
struct ProductDeletion {
  bool ok = false;
  JsonObject product;
  std::vector<JsonObject> transactions;
};
ProductDeletion planProductDeletion(const ProductTable& products, const JsonArray& transactions, std::string_view id);

// --- Display ----------------------------------------------------------------------

// The badge colours of a type: h = h × 31 + code point (unsigned 32-bit) over the
// trimmed text, then entry h mod 8 of the palette. The same type always gets the same
// pair on every screen.
struct BadgeColor {
  std::string_view background;
  std::string_view foreground;
};
BadgeColor typeBadgeColor(std::string_view type);

}  // namespace veldo::stock
