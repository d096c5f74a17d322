#include "stock/product_search.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <string.h>

#include <algorithm>
#include <numeric>

#include "core/i18n/text.hpp"
#include "core/store/store.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::stock {

namespace {

// The Persian alphabet, in order; each letter's weight is its place. Letter forms that
// normalizeText does not fold share the weight of their base letter.
constexpr char32_t kAlphabet[] = {
    U'ا', U'ب', U'پ', U'ت', U'ث', U'ج', U'چ', U'ح', U'خ', U'د', U'ذ', U'ر', U'ز', U'ژ', U'س', U'ش', U'ص',
    U'ض', U'ط', U'ظ', U'ع', U'غ', U'ف', U'ق', U'ک', U'گ', U'ل', U'م', U'ن', U'و', U'ه', U'ی',
};

// The place of each letter of U+0600..U+06FF in the language's alphabet (-1: not a
// letter of it), built once per language.
using Places = std::array<std::int16_t, 256>;

Places placesFor(i18n::Lang lang) {
  Places places;
  places.fill(-1);
  auto set = [&places](char32_t cp, int place) { places[cp - 0x0600] = static_cast<std::int16_t>(place); };
  for (int i = 0; i < static_cast<int>(std::size(kAlphabet)); ++i) set(kAlphabet[i], i + 1);
  if (lang == i18n::Lang::ar) {  // Arabic puts heh before waw
    set(U'ه', places[U'و' - 0x0600]);
    set(U'و', places[U'ه' - 0x0600] + 1);
  }
  set(U'ء', 0);
  set(U'ؤ', places[U'و' - 0x0600]);
  set(U'ئ', places[U'ی' - 0x0600]);
  set(U'ى', places[U'ی' - 0x0600]);
  set(U'ۀ', places[U'ه' - 0x0600]);
  return places;
}

int letterPlace(char32_t cp, i18n::Lang lang) {
  static const Places fa = placesFor(i18n::Lang::fa);
  static const Places ar = placesFor(i18n::Lang::ar);
  if (cp < 0x0600 || cp > 0x06FF) return -1;
  return (lang == i18n::Lang::ar ? ar : fa)[cp - 0x0600];
}

bool ignorable(char32_t cp) { return (cp >= 0x064B && cp <= 0x0652) || cp == 0x0670 || cp == 0x0640; }

void appendWeight(std::string& key, std::uint32_t w) {
  key += static_cast<char>((w >> 16) & 0xFF);
  key += static_cast<char>((w >> 8) & 0xFF);
  key += static_cast<char>(w & 0xFF);
}

constexpr std::uint32_t kBlank = 0x000001;
constexpr std::uint32_t kSymbols = 0x000100;
constexpr std::uint32_t kDigits = 0x000200;
constexpr std::uint32_t kFirstScript = 0x000300;
constexpr std::uint32_t kSecondScript = 0x000400;
constexpr std::uint32_t kOthers = 0x001000;

std::uint32_t weightOf(char32_t cp, i18n::Lang lang) {
  bool latinFirst = lang == i18n::Lang::en;
  if (cp == U' ') return kBlank;
  if (cp >= U'0' && cp <= U'9') return kDigits + (cp - U'0');
  if (cp >= 0x06F0 && cp <= 0x06F9) return kDigits + (cp - 0x06F0);
  if (cp >= 0x0660 && cp <= 0x0669) return kDigits + (cp - 0x0660);
  if (cp >= U'A' && cp <= U'Z') cp = cp - U'A' + U'a';
  if (cp >= U'a' && cp <= U'z') return (latinFirst ? kFirstScript : kSecondScript) + (cp - U'a');
  if (cp < 0x80) return kSymbols + cp;
  if (int place = letterPlace(cp, lang); place >= 0)
    return (latinFirst ? kSecondScript : kFirstScript) + static_cast<std::uint32_t>(place);
  return kOthers + cp;
}

}  // namespace

ProductTable loadProductTable(store::Store& store, std::string_view key) {
  auto arena = boost::json::make_shared_resource<boost::json::monotonic_resource>();
  JsonArray records(arena);
  records.reserve(store.recordCount(key));
  store.forEachRecordText(key, [&](std::string_view, std::string_view text) {
    boost::system::error_code ec;
    Json value = boost::json::parse(text, ec, arena);
    if (!ec) records.push_back(std::move(value));
    return true;
  });
  return ProductTable(std::move(records));
}

ProductSort productSortOf(std::string_view text) {
  if (text == "stockAsc") return ProductSort::stockAsc;
  if (text == "stockDesc") return ProductSort::stockDesc;
  return ProductSort::name;
}

std::string collationKey(std::string_view text, i18n::Lang lang) {
  std::string normal = i18n::normalizeText(text);
  std::string key;
  key.reserve(normal.size() * 3);
  for (std::size_t i = 0; i < normal.size();) {
    char32_t cp = i18n::nextCodePoint(normal, i);
    if (!ignorable(cp)) appendWeight(key, weightOf(cp, lang));
  }
  return key;
}

ProductIndex::ProductIndex(ProductTable table) : table_(std::move(table)) {
  offsets_.reserve(table_.size() + 1);
  std::string joined;
  for (const auto& p : table_.products()) {
    offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
    joined.clear();
    for (const std::string* part : {&p.name, &p.seller, &p.type, &p.unit, &p.barcode}) {
      if (part != &p.name) joined += ' ';
      joined += *part;
    }
    texts_ += i18n::normalizeText(joined);
    // A line feed never survives normalizeText, so no match runs from one text into the next.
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
      keys += collationKey(p.name, lang);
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
  std::string needle = i18n::normalizeText(query);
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
