#pragma once
// The listed products: search and sort over the whole catalog, fast enough to run on
// every key press with 100,000 products. Each product's search text (name, supplier,
// type, unit and barcode joined by blanks, normalised once) is kept in one buffer, and
// each sort order is computed once per language; a query then is one pass over the
// sorted positions.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/messages.hpp"
#include "stock/product.hpp"

namespace veldo::stock {

enum class ProductSort { name, stockAsc, stockDesc };
// "stockAsc", "stockDesc"; anything else sorts by name.
ProductSort productSortOf(std::string_view text);

class ProductIndex {
 public:
  explicit ProductIndex(ProductTable table);

  const ProductTable& table() const { return table_; }
  std::size_t size() const { return table_.size(); }

  // The positions (into table()) of the products whose search text holds the query
  // (matchesSearch), in the order of the sort: names by the language's collation, or
  // stock up or down; ties keep the stored order.
  std::vector<std::uint32_t> list(std::string_view query, ProductSort sort, i18n::Lang lang) const;

 private:
  const std::vector<std::uint32_t>& order(ProductSort sort, i18n::Lang lang) const;

  ProductTable table_;
  std::string texts_;                   // every normalised search text, each ended by a line feed
  std::vector<std::uint32_t> offsets_;  // where each text starts, and the end of all
  // Sort orders computed on first use: name per language, then stock up and down.
  mutable std::array<std::vector<std::uint32_t>, 5> orders_;
  mutable std::array<bool, 5> ordered_{};
};

}  // namespace veldo::stock
