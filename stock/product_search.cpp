#include "stock/product_search.hpp"

#include <string.h>

#include <algorithm>
#include <numeric>

#include "core/i18n/collation.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::stock {

ProductSort productSortOf(std::string_view text) {
  if (text == "stockAsc") return ProductSort::stockAsc;
  if (text == "stockDesc") return ProductSort::stockDesc;
  return ProductSort::name;
}

ProductIndex::ProductIndex(ProductTable table) : table_(std::move(table)) {
  offsets_.reserve(table_.size() + 1);
  std::string joined;
  for (const auto& p : table_.products()) {
    offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
    joined.clear();
    for (const std::string* field : {&p.name, &p.seller, &p.type, &p.unit, &p.barcode}) {
      if (field != &p.name) joined += ' ';
      joined += *field;
    }
    texts_ += i18n::searchText(joined);
    // A line feed never survives searchText, so no match runs from one text into the next.
    texts_ += '\n';
  }
  offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
}

const std::vector<std::uint32_t>& ProductIndex::order(ProductSort sort, i18n::Lang lang) const {
  std::size_t slot = sort == ProductSort::stockAsc    ? 3
                     : sort == ProductSort::stockDesc ? 4
                                                      : static_cast<std::size_t>(lang);
  auto& out = orders_[slot];
  if (ordered_[slot]) return out;
  out.resize(table_.size());
  std::iota(out.begin(), out.end(), 0u);
  const auto& products = table_.products();
  if (sort == ProductSort::name) {
    std::string keys;
    std::vector<std::uint32_t> at;
    at.reserve(products.size() + 1);
    for (const auto& p : products) {
      at.push_back(static_cast<std::uint32_t>(keys.size()));
      keys += i18n::collationKey(p.name, lang);
    }
    at.push_back(static_cast<std::uint32_t>(keys.size()));
    auto key = [&](std::uint32_t i) { return std::string_view(keys).substr(at[i], at[i + 1] - at[i]); };
    std::stable_sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (int c = key(a).compare(key(b)); c != 0) return c < 0;
      return products[a].name < products[b].name;
    });
  } else {
    bool up = sort == ProductSort::stockAsc;
    std::stable_sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) {
      return up ? products[a].stock < products[b].stock : products[a].stock > products[b].stock;
    });
  }
  ordered_[slot] = true;
  return out;
}

std::vector<std::uint32_t> ProductIndex::list(std::string_view query, ProductSort sort, i18n::Lang lang) const {
  const auto& sorted = order(sort, lang);
  std::string needle = i18n::searchText(query);
  if (needle.empty()) return sorted;
  // One pass over all the texts in memory order, then the matches in the sort's order.
  std::vector<std::uint8_t> hit(table_.size(), 0);
  std::size_t matches = 0;
  const char* base = texts_.data();
  std::size_t from = 0, product = 0;
  while (from < texts_.size()) {
    const void* found = ::memmem(base + from, texts_.size() - from, needle.data(), needle.size());
    if (!found) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - base);
    while (offsets_[product + 1] <= at) ++product;
    hit[product] = 1;
    ++matches;
    from = offsets_[product + 1];  // one match is enough: on to the next product
  }
  std::vector<std::uint32_t> out;
  out.reserve(matches);
  for (std::uint32_t i : sorted)
    if (hit[i]) out.push_back(i);
  return out;
}

}  // namespace veldo::stock
