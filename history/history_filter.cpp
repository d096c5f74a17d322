#include "history/history_filter.hpp"

#include "core/i18n/dates.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "history/history_rows.hpp"

namespace veldo::history {

namespace {

// What the filter needs of each product the rows name, worked out once per product
// number, and only when a row asks.
class ProductFacts {
 public:
  ProductFacts(const HistoryIndex& index, const stock::ProductTable& products)
      : index_(index), products_(products), product_(index.productCount()), looked_(index.productCount()),
        texts_(index.productCount()), texted_(index.productCount()) {}

  const stock::Product* product(std::uint32_t n) {
    if (n >= looked_.size()) return nullptr;
    if (!looked_[n]) {
      looked_[n] = true;
      product_[n] = n == 0 ? nullptr : products_.find(index_.productOfNumber(n));
    }
    return product_[n];
  }
  // searchText of name, supplier, type and unit joined by blanks ("" without a product).
  const std::string& text(std::uint32_t n) {
    if (n >= texted_.size()) return empty_;
    if (!texted_[n]) {
      texted_[n] = true;
      if (const stock::Product* p = product(n))
        texts_[n] = i18n::searchText(p->name + " " + p->seller + " " + p->type + " " + p->unit);
    }
    return texts_[n];
  }

 private:
  const HistoryIndex& index_;
  const stock::ProductTable& products_;
  std::vector<const stock::Product*> product_;
  std::vector<bool> looked_;
  std::vector<std::string> texts_;
  std::vector<bool> texted_;
  std::string empty_;
};

std::string_view field(const JsonObject& body, std::string_view name) { return jsonString(body, name); }

// A typed bound as a day number: nothing when empty, 0 with `bad` when unreadable.
std::optional<std::int32_t> bound(std::string_view typed, i18n::Lang lang, bool& bad) {
  if (i18n::trimSpace(typed).empty()) return std::nullopt;
  auto stored = i18n::toStoredDate(typed, lang);
  std::int32_t day = stored ? dayNumber(*stored) : 0;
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
  if (kind == "in" || kind == "out" || kind == "credit") f.kind = std::string(kind);
  f.seller = std::string(field(body, "seller"));
  f.type = std::string(field(body, "type"));
  f.dateFrom = std::string(field(body, "dateFrom"));
  f.dateTo = std::string(field(body, "dateTo"));
  f.oldFirst = field(body, "order") == "old";
  return f;
}

bool filtersSomething(const HistoryFilter& f) {
  return !f.text.empty() || f.kind != "all" || !f.seller.empty() || !f.type.empty() || !f.dateFrom.empty() ||
         !f.dateTo.empty() || f.oldFirst;
}

bool holdsAcross(std::string_view a, std::string_view b, std::string_view needle) {
  if (a.find(needle) != std::string_view::npos || b.find(needle) != std::string_view::npos) return true;
  if (a.empty() || b.empty()) return false;
  // Across the blank that joins them: the needle's blank at k falls on the join.
  for (std::size_t k = needle.find(' '); k != std::string_view::npos; k = needle.find(' ', k + 1))
    if (a.ends_with(needle.substr(0, k)) && b.starts_with(needle.substr(k + 1))) return true;
  return false;
}

FilterResult filterHistory(const HistoryIndex& index, const stock::ProductTable& products, const HistoryFilter& f,
                           i18n::Lang lang) {
  FilterResult result;
  ProductFacts facts(index, products);
  std::string needle = i18n::searchText(f.text);
  auto from = bound(f.dateFrom, lang, result.badFrom);
  auto to = bound(f.dateTo, lang, result.badTo);
  bool credit = f.kind == "credit", in = f.kind == "in", out = f.kind == "out";
  bool byProduct = !f.seller.empty() || !f.type.empty();
  bool byDate = from || to;
  result.rows = collect(index, f.oldFirst, [&](std::size_t i) {
    IndexedRow r = index.row(i);
    if (credit && !(r.amount > 0 && r.hasPerson)) return false;
    if ((in && r.out) || (out && !r.out)) return false;
    std::uint32_t n = index.productNumber(i);
    if (byProduct) {
      const stock::Product* p = facts.product(n);
      if (!p || (!f.seller.empty() && p->seller != f.seller) || (!f.type.empty() && p->type != f.type)) return false;
    }
    if (!needle.empty() && !holdsAcross(facts.text(n), index.searchText(i), needle)) return false;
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
  std::vector<std::string> texts(index.productCount());
  std::vector<bool> texted(index.productCount());
  return collect(index, oldFirst, [&](std::size_t i) {
    IndexedRow r = index.row(i);
    if (!r.out || r.store != "transactions") return false;
    if (needle.empty()) return true;
    std::uint32_t n = index.productNumber(i);
    if (!texted[n]) {
      texted[n] = true;
      if (const stock::Product* p = products.find(index.productOfNumber(n)))
        texts[n] = i18n::searchText(p->name + " " + p->seller + " " + p->type);
    }
    return holdsAcross(texts[n], index.noteText(i), needle);
  });
}

QuickRanges quickRanges(std::string_view todayStored, i18n::Lang lang) {
  auto shown = [&](int back) {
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
  if (!row.out || row.refunded || !(row.amount > 0) || !product) return std::nullopt;
  double cost = unitCost(*product, products);
  if (!(cost > 0)) return std::nullopt;
  return i18n::round2(row.amount - row.tax - row.qty * cost);
}

}  // namespace veldo::history
