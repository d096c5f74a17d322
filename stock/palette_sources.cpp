/*
 * Lets the command palette find products by the typed text. The registered source walks the stored
 * product records, matches each one and appends an entry to the caller's array until its limit is
 * reached.
 */
#include "stock/palette_sources.hpp"

#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/shell/palette.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::stock {

namespace {

constexpr std::size_t kProductsMax = 5;

// A space is added only once there is text, so leading empty parts leave no gap, while an empty
// part in the middle gives two spaces.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// Gives nullopt for text that is not a JSON object, so one unreadable record is skipped and the
// search goes on.
std::optional<JsonObject> parseRecord(std::string_view text) {
  auto v = parseJsonText(text);
  if (!v || !v->is_object()) return std::nullopt;
  return std::move(v->as_object());
}

void searchProducts(store::Store& store, std::string_view q, const shell::RecordAccess&, JsonArray& out) {
  std::size_t found = 0;
  store.forEachRecordText(store::storeKey(store, "products"), [&](std::string_view id, std::string_view text) {
    auto p = parseRecord(text);
    if (!p) return true;
    std::string_view name = jsonString(*p, "name"), seller = jsonString(*p, "seller");
    if (!i18n::matchesSearch(joined({name, seller, jsonString(*p, "type"), jsonString(*p, "barcode")}), q)) return true;
    std::string label(name);
    if (!seller.empty()) label += " — " + std::string(seller);
    std::string hint = i18n::formatQtyUnit(jsonNumberOr(*p, "stock", 0), jsonString(*p, "unit"));
    out.push_back(shell::paletteEntry("product", id, std::move(label), std::move(hint), name));
    // Returning true continues the walk. Only matches are counted, so the fifth one returns false
    // and ends it.
    return ++found < kProductsMax;
  });
}

}  // namespace

void addPaletteSources() { shell::addPaletteSource({"product", 10, searchProducts}); }

}  // namespace veldo::stock
