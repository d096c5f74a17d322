#pragma once
// The history list's filter and the figures its rows show, as pure functions over the
// index and the catalog of products.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/messages.hpp"
#include "core/store/json_text.hpp"
#include "history/history_index.hpp"
#include "stock/product.hpp"

namespace veldo::history {

struct HistoryFilter {
  std::string text;
  std::string kind = "all";      // all, in, out, credit
  std::string seller, type;      // empty: any
  std::string dateFrom, dateTo;  // as typed, in the language's calendar
  bool oldFirst = false;
};

// The filter fields of a request body (the order is the caller's: it has a stored default).
HistoryFilter readHistoryFilter(const JsonObject& body);
// Whether any field differs from the default.
bool filtersSomething(const HistoryFilter& f);

struct FilterResult {
  std::vector<std::uint32_t> rows;      // positions in the index, in the order shown
  bool badFrom = false, badTo = false;  // a typed bound that could not be read (ignored)
};

// The rows that pass, in this order of checks: kind (credit: priced with a person; in or
// out: that kind, service sales being dispatches); supplier and type (exactly the
// product's; rows without a product fail when either is set); the text (matchesSearch
// over product name, service name, supplier, type, unit, note and invoice number joined
// by blanks); the dates (each typed bound read in the language's calendar, an unreadable
// one ignored; the row's date must be readable and within). Newest first unless oldFirst.
// `productTexts`, when given, is productSearchTexts of this index and catalog (a caller
// keeps it between calls).
FilterResult filterHistory(const HistoryIndex& index, const stock::ProductTable& products, const HistoryFilter& f,
                           i18n::Lang lang, const std::vector<std::string>* productTexts = nullptr);

// What the text filter matches of each product number: searchText of the product's name,
// supplier, type and unit joined by blanks ("" for 0 and for a product that is gone).
std::vector<std::string> productSearchTexts(const HistoryIndex& index, const stock::ProductTable& products);

// The dispatches of the transactions (no service sales) whose product name, supplier,
// type or note hold the text, newest first unless oldFirst.
std::vector<std::uint32_t> filterOutflows(const HistoryIndex& index, const stock::ProductTable& products,
                                          std::string_view text, bool oldFirst);

// Whether `needle` (already a searchText) lies in `a` + " " + `b` (searchTexts each; the
// blank only when both have text), without joining them.
bool holdsAcross(std::string_view a, std::string_view b, std::string_view needle);

// The quick ranges as the date fields take them (the language's calendar and digits):
// today, and from 6 and 29 days before today to today.
struct QuickRange {
  std::string from, to;
};
struct QuickRanges {
  QuickRange today, week, month;
};
QuickRanges quickRanges(std::string_view todayStored, i18n::Lang lang);

// The unit cost a dispatch is reckoned at: the buy price, or the recipe's cost for a menu
// item.
double unitCost(const stock::Product& product, const stock::ProductTable& products);
// A dispatch's estimated profit, amount − tax − qty × unit cost: only for a dispatch not
// refunded, priced above 0, whose product has a unit cost above 0.
std::optional<double> estimatedProfit(const IndexedRow& row, const stock::Product* product,
                                      const stock::ProductTable& products);

}  // namespace veldo::history
