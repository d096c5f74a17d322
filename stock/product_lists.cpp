/*
 * Loads, extends and shows the three suggestion lists. readLists turns the stored document into a
 * ProductLists and toJson turns it back; in between, rememberListValues or a ListRecorder appends
 * new values and reports whether anything changed. Both go through the same helper, the first
 * searching the list itself, the second a set of its values. New values go to the end, so the
 * stored order is kept.
 */
#include "stock/product_lists.hpp"

#include <algorithm>

#include "core/i18n/messages.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::stock {

namespace {

std::vector<std::string> textsOf(const JsonObject& o, std::string_view key) {
  std::vector<std::string> out;
  auto it = o.find(key);
  if (it == o.end() || !it->value().is_array()) return out;
  for (const auto& v : it->value().get_array())
    if (v.is_string()) out.emplace_back(v.get_string());
  return out;
}

JsonArray arrayOf(const std::vector<std::string>& texts) {
  JsonArray out;
  for (const auto& s : texts) out.emplace_back(s);
  return out;
}

// Appends the trimmed value when it is not empty and not held yet; `known`, when given,
// holds the list's values and is asked instead of the list.
bool remember(std::vector<std::string>& list, std::string_view value,
              std::unordered_set<std::string>* known = nullptr) {
  std::string_view v = i18n::trimSpace(value);
  if (v.empty()) return false;
  // emplace inserts and tells in one step whether the value was new, so the set and the list grow
  // together.
  if (known ? !known->emplace(v).second : std::find(list.begin(), list.end(), v) != list.end()) return false;
  list.emplace_back(v);
  return true;
}

}  // namespace

// The shipped units with the catalog keys of their names.
constexpr std::pair<std::string_view, std::string_view> kDefaultUnits[] = {{"کیلوگرم", "products.unitKilogram"},
                                                                           {"عدد", "products.unitPiece"},
                                                                           {"بسته", "products.unitPack"},
                                                                           {"کارتن", "products.unitCarton"}};

std::vector<std::string> defaultUnits() {
  std::vector<std::string> out;
  for (const auto& [text, key] : kDefaultUnits) out.emplace_back(text);
  return out;
}

std::vector<std::string> shownUnits(const ProductLists& lists) {
  std::vector<std::string> out;
  for (const auto& unit : lists.units) {
    std::string shown = unit;
    for (const auto& [text, key] : kDefaultUnits)
      if (unit == text) shown = i18n::t(key);
    // The first of two equal texts keeps its place. `lists` is not touched, so the stored text
    // stays the same whatever the language.
    if (std::find(out.begin(), out.end(), shown) == out.end()) out.push_back(std::move(shown));
  }
  return out;
}

ProductLists readLists(const Json& stored) {
  ProductLists lists;
  if (stored.is_object()) {
    const auto& o = stored.get_object();
    lists.units = textsOf(o, "units");
    lists.sellers = textsOf(o, "sellers");
    lists.types = textsOf(o, "types");
  }
  // This also covers an array without any texts, since textsOf has dropped its entries by now: [7,
  // null] gives the defaults.
  if (lists.units.empty()) lists.units = defaultUnits();
  return lists;
}

JsonObject toJson(const ProductLists& lists) {
  return {{"units", arrayOf(lists.units)}, {"sellers", arrayOf(lists.sellers)}, {"types", arrayOf(lists.types)}};
}

bool rememberListValues(ProductLists& lists, std::string_view unit, std::string_view seller, std::string_view type) {
  bool changed = remember(lists.units, unit);
  // The call stands left of || so that it runs even when the units changed; the other way round it
  // would be skipped.
  changed = remember(lists.sellers, seller) || changed;
  changed = remember(lists.types, type) || changed;
  return changed;
}

// The sets are copies: a value put into the lists by other means after this is unknown here and
// could be appended twice.
ListRecorder::ListRecorder(const ProductLists& lists)
    : units_(lists.units.begin(), lists.units.end()),
      sellers_(lists.sellers.begin(), lists.sellers.end()),
      types_(lists.types.begin(), lists.types.end()) {}

bool ListRecorder::remember(ProductLists& lists, std::string_view unit, std::string_view seller,
                            std::string_view type) {
  // The qualifier is needed, as the plain name would find this member function and not the helper.
  bool changed = stock::remember(lists.units, unit, &units_);
  changed = stock::remember(lists.sellers, seller, &sellers_) || changed;
  changed = stock::remember(lists.types, type, &types_) || changed;
  return changed;
}

}  // namespace veldo::stock
