#pragma once
// The listed products: search and sort over the whole catalog, fast enough to run on
// every key press with 100,000 products. Each product's search text (name, supplier,
// type, unit and barcode joined by blanks, normalised once) is kept in one buffer, and
// each sort order is computed once per language; a query then is one pass over the
// sorted positions.
//
// A changed record is taken in without a rebuild (put, remove): a change of stock only
// moves the product in the stock orders, a change of what is searched re-makes that one
// product's text, a change of name moves it in the name orders. The result is the index
// a rebuild from the records would give.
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

  // The record as it is now: the product with its id takes it, or it is added last. The
  // record must have a text id; it keeps the memory resource it comes in.
  void put(JsonObject record);
  // The product with this id leaves the index; the products after it move up one.
  void remove(std::string_view id);

 private:
  const std::vector<std::uint32_t>& order(ProductSort sort, i18n::Lang lang) const;
  void setText(std::size_t i);
  // Puts product i where a sort would put it in a computed order: moved from where it
  // was as `before`, or inserted when it is new (before is null).
  void place(std::size_t slot, std::uint32_t i, const Product* before);

  ProductTable table_;
  std::string texts_;                   // every normalised search text, each ended by a line feed
  std::vector<std::uint32_t> offsets_;  // where each text starts, and the end of all
  // Sort orders computed on first use: name per language, then stock up and down.
  mutable std::array<std::vector<std::uint32_t>, 5> orders_;
  mutable std::array<bool, 5> ordered_{};
};

}  // namespace veldo::stock
