#pragma once
// The catalog as a spreadsheet file, and back.
//
// Export writes the listed products under the headings name, unit, seller, type, stock,
// minStock, buyPrice, sellPrice, barcode. Import reads a file with a heading row by the
// headings (the export's own, or their names in the catalogs, in any case), so that an
// exported file comes back as it went out; a file without a heading row is read by
// position: name, unit, seller, type, minStock, buyPrice, sellPrice, barcode. New
// products start with stock 0 (a stock column is ignored).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"
#include "stock/product.hpp"
#include "stock/product_lists.hpp"

namespace veldo::stock {

inline constexpr std::string_view kProductsCsvName = "veldo-products.csv";

// The CSV text (sales::writeCsv) of the given products, in the order given.
std::string exportProductsCsv(const std::vector<const Product*>& products);

// Whether a cell is one of the known headings: trimmed, case folded and normalised, it
// equals a field name of the export or that field's heading in one of the catalogs.
bool isProductsHeading(std::string_view cell);

struct ProductsImport {
  bool empty = false;  // the file holds no rows at all
  int added = 0;
  int skipped = 0;
  std::vector<JsonObject> records;  // the new products, in file order
  ProductLists lists;               // the lists with the new units, suppliers and types
  bool listsChanged = false;
};

// Adds each row as a direct item through createProduct, checked against the products
// so far (those given and the rows added before it, looked up by their identity and
// barcode): a row without name, unit or type, or one createProduct refuses (a duplicate
// of a product or of an earlier row), is counted as skipped. The first row is a heading
// row only when one of its cells is a known heading. The work grows with the rows and
// products, not with their product.
//
// The importer does it a part at a time, so that a large file need not hold the core
// thread from start to end; importProductsCsv does it at once. The rows and products
// given must outlive the importer.
class ProductsImporter {
 public:
  ProductsImporter(const std::vector<std::vector<std::string>>& rows, const ProductTable& products, ProductLists lists,
                   std::string now);
  ProductsImporter(const ProductsImporter&) = delete;
  ProductsImporter& operator=(const ProductsImporter&) = delete;

  bool empty() const { return out_.empty; }
  std::size_t total() const { return rows_.size() - first_; }  // rows after the heading row
  std::size_t done() const { return next_ - first_; }
  bool finished() const { return next_ >= rows_.size(); }
  // Checks up to `count` more rows.
  void step(std::size_t count);
  const ProductsImport& result() const { return out_; }
  ProductsImport take() { return std::move(out_); }

 private:
  const std::vector<std::vector<std::string>>& rows_;
  const ProductTable& products_;
  ProductIdentities identities_;
  ListRecorder recorder_;
  std::string now_;
  std::array<std::optional<std::size_t>, 9> at_{};  // the cell of each column
  std::size_t first_ = 0, next_ = 0;
  ProductsImport out_;
};

ProductsImport importProductsCsv(const std::vector<std::vector<std::string>>& rows, const ProductTable& products,
                                 ProductLists lists, std::string_view now);

}  // namespace veldo::stock
