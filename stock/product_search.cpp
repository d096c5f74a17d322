#include "stock/product_search.hpp"

#include <string.h>

#include <algorithm>
#include <functional>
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

namespace {

constexpr std::size_t kStockAscSlot = 3, kStockDescSlot = 4;

// What a product is found by, ended by a line feed: a line feed never survives
// searchText, so no match runs from one text into the next.
std::string searchTextOf(const Product& p) {
  std::string joined;
  for (const std::string* field : {&p.name, &p.seller, &p.type, &p.unit, &p.barcode}) {
    if (field != &p.name) joined += ' ';
    joined += *field;
  }
  std::string text = i18n::searchText(joined);
  text += '\n';
  return text;
}

bool sameSearch(const Product& a, const Product& b) {
  return a.name == b.name && a.seller == b.seller && a.type == b.type && a.unit == b.unit && a.barcode == b.barcode;
}

}  // namespace

ProductIndex::ProductIndex(ProductTable table) : table_(std::move(table)) {
  offsets_.reserve(table_.size() + 1);
  for (const auto& p : table_.products()) {
    offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
    texts_ += searchTextOf(p);
  }
  offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
}

const std::vector<std::uint32_t>& ProductIndex::order(ProductSort sort, i18n::Lang lang) const {
  std::size_t slot = sort == ProductSort::stockAsc    ? kStockAscSlot
                     : sort == ProductSort::stockDesc ? kStockDescSlot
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

// --- Taking in a changed record ---------------------------------------------------------

// The text of product i made again from its fields, in place.
void ProductIndex::setText(std::size_t i) {
  std::string text = searchTextOf(table_.product(i));
  std::uint32_t from = offsets_[i], length = offsets_[i + 1] - offsets_[i];
  texts_.replace(from, length, text);
  auto delta = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(length);
  for (std::size_t j = i + 1; j < offsets_.size(); ++j)
    offsets_[j] = static_cast<std::uint32_t>(static_cast<std::int64_t>(offsets_[j]) + delta);
}

// The orders are total (ties go by position, as the stable sorts leave them), so a binary
// search finds the one place a sort gives. `before` is what product i was while the
// order was made (nothing for a product new to it): the order is sorted by that, so the
// search for the new place is sound with i still in the old one, and the product moves
// by one rotation over the positions between its old place and its new one.
void ProductIndex::place(std::size_t slot, std::uint32_t i, const Product* before) {
  auto& out = orders_[slot];
  const auto& products = table_.products();
  const Product& now = products[i];
  const Product& was = before ? *before : now;
  auto at = [&](std::uint32_t x) -> const Product& { return x == i ? was : products[x]; };
  // The first position whose product does not come before `p` at position i.
  std::function<std::size_t(const Product&)> firstAfter;
  if (slot == kStockAscSlot || slot == kStockDescSlot) {
    bool up = slot == kStockAscSlot;
    firstAfter = [&, up](const Product& p) {
      auto it = std::lower_bound(out.begin(), out.end(), i, [&](std::uint32_t x, std::uint32_t) {
        double s = at(x).stock;
        if (s != p.stock) return up ? s < p.stock : s > p.stock;
        return x < i;
      });
      return static_cast<std::size_t>(it - out.begin());
    };
  } else {
    auto lang = static_cast<i18n::Lang>(slot);
    std::string wasKey = i18n::collationKey(was.name, lang);
    firstAfter = [&, lang, wasKey](const Product& p) {
      std::string key = &p == &was ? wasKey : i18n::collationKey(p.name, lang);
      auto it = std::lower_bound(out.begin(), out.end(), i, [&](std::uint32_t x, std::uint32_t) {
        std::string xKey = x == i ? wasKey : i18n::collationKey(products[x].name, lang);
        if (int c = xKey.compare(key); c != 0) return c < 0;
        if (int c = at(x).name.compare(p.name); c != 0) return c < 0;
        return x < i;
      });
      return static_cast<std::size_t>(it - out.begin());
    };
  }
  std::size_t to = firstAfter(now);
  if (!before) {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(to), i);
    return;
  }
  std::size_t from = firstAfter(was);
  if (from >= out.size() || out[from] != i)
    from = static_cast<std::size_t>(std::find(out.begin(), out.end(), i) - out.begin());
  auto base = out.begin();
  if (to <= from)
    std::rotate(base + static_cast<std::ptrdiff_t>(to), base + static_cast<std::ptrdiff_t>(from),
                base + static_cast<std::ptrdiff_t>(from) + 1);
  else
    std::rotate(base + static_cast<std::ptrdiff_t>(from), base + static_cast<std::ptrdiff_t>(from) + 1,
                base + static_cast<std::ptrdiff_t>(to));
}

void ProductIndex::put(JsonObject record) {
  std::string id(jsonString(record, "id"));
  auto held = table_.indexOf(id);
  if (!held) {
    auto i = static_cast<std::uint32_t>(table_.size());
    table_.put(std::move(record));
    texts_ += searchTextOf(table_.product(i));
    offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
    for (std::size_t slot = 0; slot < orders_.size(); ++slot)
      if (ordered_[slot]) place(slot, i, nullptr);
    return;
  }
  auto i = static_cast<std::uint32_t>(*held);
  Product before = table_.product(i);
  table_.replaceAt(i, std::move(record));
  const Product& now = table_.product(i);
  if (!sameSearch(before, now)) setText(i);
  bool named = before.name != now.name, stocked = before.stock != now.stock;
  for (std::size_t slot = 0; slot < orders_.size(); ++slot) {
    bool byStock = slot == kStockAscSlot || slot == kStockDescSlot;
    if (ordered_[slot] && (byStock ? stocked : named)) place(slot, i, &before);
  }
}

void ProductIndex::remove(std::string_view id) {
  auto held = table_.indexOf(id);
  if (!held) return;
  auto i = static_cast<std::uint32_t>(*held);
  table_.eraseAt(i);
  std::uint32_t length = offsets_[i + 1] - offsets_[i];
  texts_.erase(offsets_[i], length);
  offsets_.erase(offsets_.begin() + i);
  for (std::size_t j = i; j < offsets_.size(); ++j) offsets_[j] -= length;
  for (std::size_t slot = 0; slot < orders_.size(); ++slot) {
    if (!ordered_[slot]) continue;
    auto& out = orders_[slot];
    out.erase(std::remove(out.begin(), out.end(), i), out.end());
    for (auto& x : out)
      if (x > i) --x;
  }
}

}  // namespace veldo::stock
