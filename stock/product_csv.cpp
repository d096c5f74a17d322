/*
 * Writes products out as CSV and turns CSV rows into new product records. The importer's
 * constructor works out which cell holds which column, from a heading row or from a fixed order,
 * and step then takes rows in portions, continuing where the last call stopped. Each row becomes a
 * body of texts that goes through the same parsing and creation checks as other input. Accepted
 * rows join the identities, so later rows are checked against them, and records, counts and lists
 * gather in one result until it is taken.
 */
#include "stock/product_csv.hpp"

#include <array>
#include <map>
#include <optional>

#include "core/i18n/messages.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "sales/csv.hpp"

namespace veldo::stock {

namespace {

// The values index kHeadings and the importer's column map, so the order must match kHeadings;
// kColumns is the count and has to stay last.
enum Column { kName, kUnit, kSeller, kType, kStock, kMinStock, kBuyPrice, kSellPrice, kBarcode, kColumns };

// These names serve as the exported heading row and as the ends of the message keys for translated
// headings.
constexpr std::array<std::string_view, kColumns> kHeadings = {"name",     "unit",     "seller",    "type",   "stock",
                                                              "minStock", "buyPrice", "sellPrice", "barcode"};

// The order of a file without a heading row (it has no stock column).
constexpr std::array<Column, 8> kPositional = {kName,     kUnit,     kSeller,    kType,
                                               kMinStock, kBuyPrice, kSellPrice, kBarcode};

// Trimmed, ASCII letters in lower case, Arabic letter forms and blanks normalised.
std::string folded(std::string_view cell) {
  // Lowering single bytes is harmless in UTF-8, as the bytes of multi-byte characters lie outside
  // A to Z. "BuyPrice" becomes "buyprice".
  std::string text = i18n::normalizeText(cell);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Every known heading, folded, to its column: the field names and the headings of the
// three catalogs.
const std::map<std::string, Column, std::less<>>& headingColumns() {
  // Built on first use and kept for the life of the program. emplace keeps the first entry, so if
  // two headings fold to the same text, the earlier column wins.
  static const std::map<std::string, Column, std::less<>> columns = [] {
    std::map<std::string, Column, std::less<>> out;
    for (int c = 0; c < kColumns; ++c) {
      out.emplace(folded(kHeadings[c]), static_cast<Column>(c));
      for (auto lang : {i18n::Lang::fa, i18n::Lang::en, i18n::Lang::ar}) {
        std::string key = "products.csvHeads." + std::string(kHeadings[c]);
        if (i18n::catalogValue(lang, key)) out.emplace(folded(i18n::t(lang, key)), static_cast<Column>(c));
      }
    }
    return out;
  }();
  return columns;
}

std::optional<Column> headingColumn(std::string_view cell) {
  const auto& columns = headingColumns();
  auto it = columns.find(folded(cell));
  if (it == columns.end()) return std::nullopt;
  return it->second;
}

// A cell as the user typed it: the quote the CSV writer puts before a text that a
// spreadsheet would take for a formula is taken off again, then the cell is trimmed.
std::string cellText(std::string_view cell) {
  // "'=A1" becomes "=A1", while "'abc" keeps its quote. The test comes before trimming because tab
  // and carriage return are among the marks it looks for.
  if (cell.size() >= 2 && cell[0] == '\'' && std::string_view("=+-@\t\r").find(cell[1]) != std::string_view::npos)
    cell.remove_prefix(1);
  return std::string(i18n::trimSpace(cell));
}

}  // namespace

// The cells of a row must follow the order of kHeadings, and the pointers must not be null.
std::string exportProductsCsv(const std::vector<const Product*>& products) {
  std::vector<std::string> header(kHeadings.begin(), kHeadings.end());
  std::vector<std::vector<sales::CsvCell>> rows;
  rows.reserve(products.size());
  for (const Product* p : products) {
    rows.push_back(
        {p->name, p->unit, p->seller, p->type, p->stock, p->minStock, p->buyPrice, p->sellPrice, p->barcode});
  }
  return sales::writeCsv(header, rows);
}

bool isProductsHeading(std::string_view cell) { return headingColumn(cell).has_value(); }

ProductsImporter::ProductsImporter(const std::vector<std::vector<std::string>>& rows, const ProductTable& products,
                                   ProductLists lists, std::string now)
    : rows_(rows), products_(products), identities_(products), recorder_(lists), now_(std::move(now)) {
  // Ties the size of the column map to the enum, so a new column cannot index past its end.
  static_assert(std::tuple_size_v<decltype(at_)> == kColumns);
  // Done once up front, so that the checks of each row are lookups rather than scans of the
  // catalog.
  identities_.index();
  // The recorder is built from `lists` in the initialiser list, before this move empties it.
  out_.lists = std::move(lists);
  if (rows_.empty()) {
    out_.empty = true;
    return;
  }
  // Which cell of a row holds each column.
  bool heading = false;
  // One known heading anywhere in the first row is enough to treat the whole row as headings.
  for (const auto& cell : rows_[0]) heading = heading || isProductsHeading(cell);
  if (heading) {
    first_ = 1;
    // The first cell naming a column wins; unknown headings are ignored, and columns not named
    // stay unset and read as empty.
    for (std::size_t i = 0; i < rows_[0].size(); ++i)
      if (auto c = headingColumn(rows_[0][i]); c && !at_[*c]) at_[*c] = i;
  } else {
    for (std::size_t i = 0; i < kPositional.size(); ++i) at_[kPositional[i]] = i;
  }
  next_ = first_;
}

void ProductsImporter::step(std::size_t count) {
  auto& out = out_;
  const auto& at = at_;
  // Taking the smaller of `count` and the rows left avoids overflow for a huge count: with 10
  // rows, next_ at 8 and a count of 5, the end is 10.
  for (std::size_t end = next_ + std::min(count, rows_.size() - next_); next_ < end; ++next_) {
    const auto& row = rows_[next_];
    // Rows may be shorter than the heading; a cell beyond the end reads as empty text.
    auto cell = [&](Column c) { return at[c] && *at[c] < row.size() ? cellText(row[*at[c]]) : std::string(); };
    // Stock is not passed on, so imported products start at 0 even when the file has that column.
    // With no sale type given, they are direct items.
    JsonObject body{{"name", cell(kName)},           {"unit", cell(kUnit)},         {"seller", cell(kSeller)},
                    {"type", cell(kType)},           {"minStock", cell(kMinStock)}, {"buyPrice", cell(kBuyPrice)},
                    {"sellPrice", cell(kSellPrice)}, {"barcode", cell(kBarcode)}};
    ProductInput input = parseProductInput(body);
    if (input.name.empty() || input.unit.empty() || input.type.empty()) {
      ++out.skipped;
      continue;
    }
    ProductChange change = createProduct(products_, identities_, input, now_);
    if (!change.ok) {
      ++out.skipped;
      continue;
    }
    // remember stands left of the || so that it runs for every accepted row; the other way round
    // it would be skipped once a list had changed.
    out.listsChanged = recorder_.remember(out.lists, input.unit, input.seller, input.type) || out.listsChanged;
    // Must come before the next line moves the record away.
    identities_.add(readProduct(change.record));  // later rows are checked against it
    out.records.push_back(std::move(change.record));
    ++out.added;
  }
}

// Runs the importer over all rows in one step, for callers that need no portions.
ProductsImport importProductsCsv(const std::vector<std::vector<std::string>>& rows, const ProductTable& products,
                                 ProductLists lists, std::string_view now) {
  ProductsImporter importer(rows, products, std::move(lists), std::string(now));
  importer.step(rows.size());
  return importer.take();
}

}  // namespace veldo::stock
