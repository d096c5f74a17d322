/*
 * Picks the history rows that pass a filter and works out the ranges and profit shown with them.
 * Results are positions in the index, whose order runs from oldest to newest. What depends on the
 * product alone is worked out once into vectors indexed by product number, so a row needs a lookup
 * and at most a search of its own text. Number 0 means no product, which is why the loops over
 * products start at 1 and leave that slot empty.
 */
#include "history/history_filter.hpp"

#include "core/i18n/dates.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "history/history_rows.hpp"

namespace veldo::history {

namespace {

std::string_view field(const JsonObject& body, std::string_view name) { return jsonString(body, name); }

// A typed bound as a day number: nothing when empty, 0 with `bad` when unreadable.
std::optional<std::int32_t> bound(std::string_view typed, i18n::Lang lang, bool& bad) {
  if (i18n::trimSpace(typed).empty()) return std::nullopt;
  auto stored = i18n::toStoredDate(typed, lang);
  std::int32_t day = stored ? dayNumber(*stored) : 0;
  // 0 covers both text that is no date and a stored date that gives no day number. Nothing is
  // returned then, as for an empty bound; only `bad` tells the two apart.
  if (day == 0) {
    bad = true;
    return std::nullopt;
  }
  return day;
}

template <typename Pass>
std::vector<std::uint32_t> collect(const HistoryIndex& index, bool oldFirst, Pass&& pass) {
  std::vector<std::uint32_t> out;
  std::size_t n = index.size();
  if (oldFirst) {
    for (std::size_t i = 0; i < n; ++i)
      if (pass(i)) out.push_back(static_cast<std::uint32_t>(i));
  } else {
    // Counts down without wrapping below zero: for n = 3 it visits 2, 1, 0, and for n = 0 nothing.
    for (std::size_t i = n; i-- > 0;)
      if (pass(i)) out.push_back(static_cast<std::uint32_t>(i));
  }
  return out;
}

}  // namespace

HistoryFilter readHistoryFilter(const JsonObject& body) {
  HistoryFilter f;
  f.text = std::string(field(body, "text"));
  std::string_view kind = field(body, "kind");
  // Another value leaves the default "all".
  if (kind == "in" || kind == "out" || kind == "credit") f.kind = std::string(kind);
  f.seller = std::string(field(body, "seller"));
  f.type = std::string(field(body, "type"));
  f.dateFrom = std::string(field(body, "dateFrom"));
  f.dateTo = std::string(field(body, "dateTo"));
  f.oldFirst = field(body, "order") == "old";
  return f;
}

// The texts are tested as typed, so one of blanks alone counts as a filter here.
bool filtersSomething(const HistoryFilter& f) {
  return !f.text.empty() || f.kind != "all" || !f.seller.empty() || !f.type.empty() || !f.dateFrom.empty() ||
         !f.dateTo.empty() || f.oldFirst;
}

// For "a b" and "c" with needle "a b c", neither text holds the needle. The blank at 1 fails
// because "a b" does not end with "a"; the blank at 3 splits it into "a b" and "c", which fit.
// That is why each blank of the needle is tried.
bool holdsAcross(std::string_view a, std::string_view b, std::string_view needle) {
  if (a.find(needle) != std::string_view::npos || b.find(needle) != std::string_view::npos) return true;
  // With one side empty there is no joining blank, so the searches above have settled it.
  if (a.empty() || b.empty()) return false;
  // Across the blank that joins them: the needle's blank at k falls on the join.
  for (std::size_t k = needle.find(' '); k != std::string_view::npos; k = needle.find(' ', k + 1))
    if (a.ends_with(needle.substr(0, k)) && b.starts_with(needle.substr(k + 1))) return true;
  return false;
}

std::vector<std::string> productSearchTexts(const HistoryIndex& index, const stock::ProductTable& products) {
  std::vector<std::string> texts(index.productCount());
  for (std::uint32_t n = 1; n < texts.size(); ++n)
    if (const stock::Product* p = products.find(index.productOfNumber(n)))
      texts[n] = i18n::searchText(p->name + " " + p->seller + " " + p->type + " " + p->unit);
  return texts;
}

FilterResult filterHistory(const HistoryIndex& index, const stock::ProductTable& products, const HistoryFilter& f,
                           i18n::Lang lang, const std::vector<std::string>* productTexts) {
  FilterResult result;
  std::string needle = i18n::searchText(f.text);
  auto from = bound(f.dateFrom, lang, result.badFrom);
  auto to = bound(f.dateTo, lang, result.badTo);
  bool credit = f.kind == "credit", in = f.kind == "in", out = f.kind == "out";
  bool byDate = from || to;
  std::size_t count = index.productCount();
  // What each product decides is worked out once per product, not once per row.
  std::vector<char> productPasses;
  // Left empty when neither is set, which the row check reads as no such test. Otherwise slots
  // start at 0, so rows without a product, or with one the catalog lacks, fail.
  if (!f.seller.empty() || !f.type.empty()) {
    productPasses.assign(count, 0);
    for (std::uint32_t n = 1; n < count; ++n)
      if (const stock::Product* p = products.find(index.productOfNumber(n)))
        productPasses[n] = (f.seller.empty() || p->seller == f.seller) && (f.type.empty() || p->type == f.type);
  }
  std::vector<std::string> ownTexts;
  std::vector<char> productHolds;
  // A needle without a blank can't reach across the join, so the costlier check is skipped for it.
  bool spaced = needle.find(' ') != std::string::npos;
  if (!needle.empty()) {
    // Only the size is compared: a kept list of the right length is used as it is, so the caller
    // must renew it when the catalog or index changes.
    if (!productTexts || productTexts->size() != count) {
      ownTexts = productSearchTexts(index, products);
      productTexts = &ownTexts;
    }
    productHolds.assign(count, 0);
    for (std::size_t n = 0; n < count; ++n) productHolds[n] = (*productTexts)[n].find(needle) != std::string::npos;
  }
  result.rows = collect(index, f.oldFirst, [&](std::size_t i) {
    RowFacts r = index.facts(i);
    if (credit && !(r.amount > 0 && r.hasPerson)) return false;
    if ((in && r.out) || (out && !r.out)) return false;
    if (!productPasses.empty() && !productPasses[r.product]) return false;
    // If the product's texts hold the needle, the row's own text need not be searched.
    if (!needle.empty() && !productHolds[r.product]) {
      std::string_view own = index.searchText(i);
      if (own.find(needle) == std::string_view::npos &&
          !(spaced && holdsAcross((*productTexts)[r.product], own, needle)))
        return false;
    }
    // An undated row fails as soon as one bound counts, but passes when none was given or none
    // could be read.
    if (byDate && (r.day == 0 || (from && r.day < *from) || (to && r.day > *to))) return false;
    return true;
  });
  return result;
}

std::vector<std::uint32_t> filterOutflows(const HistoryIndex& index, const stock::ProductTable& products,
                                          std::string_view text, bool oldFirst) {
  std::string needle = i18n::searchText(text);
  // Product name, supplier and type, then the note: the unit and invoice number are not
  // searched here.
  std::size_t count = index.productCount();
  // Stays empty for an empty needle, so the row check below must test the needle before it looks
  // into `holds`.
  std::vector<std::string> texts(needle.empty() ? 0 : count);
  std::vector<char> holds(texts.size());
  for (std::uint32_t n = 1; n < texts.size(); ++n)
    if (const stock::Product* p = products.find(index.productOfNumber(n))) {
      texts[n] = i18n::searchText(p->name + " " + p->seller + " " + p->type);
      holds[n] = texts[n].find(needle) != std::string::npos;
    }
  bool spaced = needle.find(' ') != std::string::npos;
  return collect(index, oldFirst, [&](std::size_t i) {
    RowFacts r = index.facts(i);
    if (!r.out || !r.transaction) return false;
    if (needle.empty() || holds[r.product]) return true;
    std::string_view note = index.noteText(i);
    return note.find(needle) != std::string_view::npos || (spaced && holdsAcross(texts[r.product], note, needle));
  });
}

QuickRanges quickRanges(std::string_view todayStored, i18n::Lang lang) {
  auto shown = [&](int back) {
    // Both ends count: 6 days back gives a range of 7 days, 29 back one of 30. If the day can't be
    // worked out, today is shown instead.
    auto d = i18n::addDays(todayStored, -back);
    return i18n::showDate(d ? *d : std::string(todayStored), lang);
  };
  std::string today = shown(0);
  return {{today, today}, {shown(6), today}, {shown(29), today}};
}

double unitCost(const stock::Product& product, const stock::ProductTable& products) {
  if (product.saleType == stock::SaleType::recipe) return stock::recipeCost(product, products).cost;
  return product.buyPrice;
}

std::optional<double> estimatedProfit(const IndexedRow& row, const stock::Product* product,
                                      const stock::ProductTable& products) {
  // Written as !(x > 0) so that a NaN amount is refused as well as zero and negative ones; the
  // cost below is tested the same way.
  if (!row.out || row.refunded || !(row.amount > 0) || !product) return std::nullopt;
  double cost = unitCost(*product, products);
  // Without a known cost the whole price would look like profit, so nothing is given.
  if (!(cost > 0)) return std::nullopt;
  // For example, 3 units at a cost of 50, sold for 250 with 20 tax: 250 − 20 − 150 = 80.
  return i18n::round2(row.amount - row.tax - row.qty * cost);
}

}  // namespace veldo::history
