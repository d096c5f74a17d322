/*
 * Joins four trimmed record fields into one comparable text, keeping each separator so that an
 * empty field holds its place.
 */
#include "stock/product_key.hpp"

#include "core/i18n/utf8.hpp"

namespace veldo::stock {

std::string productKey(const JsonObject& product) {
  std::string key;
  bool first = true;
  for (std::string_view field : {"name", "seller", "type", "unit"}) {
    if (!first) key += '|';
    first = false;
    key += i18n::trimSpace(jsonString(product, field));
  }
  return key;
}

}  // namespace veldo::stock
