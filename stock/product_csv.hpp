#pragma once
// The catalog as a spreadsheet file, and back.
//
// Export writes the listed products under the headings name, unit, seller, type, stock,
// minStock, buyPrice, sellPrice, barcode. Import reads a file with a heading row by the
// headings (the export's own, or their names in the catalogs, in any case), so that an
// exported file comes back as it went out; a file without a heading row is read by
// position: name, unit, seller, type, minStock, buyPrice, sellPrice, barcode. New
// products start with stock 0 (a stock column is ignored).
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
// so far (those given and the rows added before it): a row without name, unit or type,
// or one createProduct refuses (a duplicate of a product or of an earlier row), is
// counted as skipped. The first row is a heading row only when one of its cells is a
// known heading.
ProductsImport importProductsCsv(const std::vector<std::vector<std::string>>& rows, const ProductTable& products,
                                 ProductLists lists, std::string_view now);

}  // namespace veldo::stock
