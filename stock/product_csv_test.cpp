#include "stock/product_csv.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "sales/csv.hpp"

namespace veldo::stock {
namespace {

constexpr std::string_view kNow = "2024-03-01T08:15:30.123Z";

ProductTable table(std::string_view text) { return ProductTable(parseJsonText(text)->as_array()); }

ProductsImport importText(std::string_view bytes, const ProductTable& products = {}) {
  return importProductsCsv(sales::parseCsv(sales::decodeCsvBytes(bytes)), products, ProductLists{}, kNow);
}

// name|unit|seller|type|minStock|buyPrice|sellPrice|barcode of each new record.
std::vector<std::string> fields(const ProductsImport& result) {
  std::vector<std::string> out;
  for (const auto& r : result.records) {
    Product p = readProduct(r);
    out.push_back(p.name + "|" + p.unit + "|" + p.seller + "|" + p.type + "|" + sales::plainNumber(p.minStock) + "|" +
                  sales::plainNumber(p.buyPrice) + "|" + sales::plainNumber(p.sellPrice) + "|" + p.barcode);
  }
  return out;
}

class ProductsCsv : public ::testing::Test {
 protected:
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
};

TEST_F(ProductsCsv, AHeadingRowMapsColumnsByTheirHeadings) {
  // Headings in capitals and in another order; the stock column is ignored.
  auto result = importText("TYPE, Name ,Unit,STOCK,sellprice\r\nFood,Rice,kg,40,12.5\r\n");
  EXPECT_EQ(result.added, 1);
  EXPECT_EQ(result.skipped, 0);
  EXPECT_EQ(fields(result), std::vector<std::string>{"Rice|kg||Food|0|0|12.5|"});
  EXPECT_EQ(readProduct(result.records[0]).stock, 0);

  // A Persian file saved by an older spreadsheet in Windows-1256, with a Persian heading
  // row ("نام,واحد,نوع,قیمت فروش"; Windows-1256 writes the Arabic yeh).
  result = importText(
      "\xE4\xC7\xE3,\xE6\xC7\xCD\xCF,\xE4\xE6\xDA,\xDE\xED\xE3\xCA \xDD\xD1\xE6\xD4\r\n"
      "\xD1\xE4\x90 \xD1\xE6\xDB\xE4\xED,\xDE\xE6\xD8\xED,\xD1\xE4\x90,12000");
  EXPECT_EQ(fields(result), std::vector<std::string>{"رنگ روغني|قوطي||رنگ|0|0|12000|"});
}

TEST_F(ProductsCsv, AFirstRowIsAHeadingOnlyWhenACellIsOne) {
  // "Enamel paint" contains "name" but is a product; without headings the order is
  // name, unit, seller, type, minStock, buyPrice, sellPrice, barcode.
  auto result = importText("Enamel paint,can,Alvan,Paint,2,100,140,EP-1\nnamed thing,box,,Misc\n");
  EXPECT_EQ(result.added, 2);
  EXPECT_EQ(fields(result),
            (std::vector<std::string>{"Enamel paint|can|Alvan|Paint|2|100|140|EP-1", "named thing|box||Misc|0|0|0|"}));
  EXPECT_TRUE(isProductsHeading(" نام "));
  EXPECT_TRUE(isProductsHeading("Buy Price"));
  EXPECT_FALSE(isProductsHeading("Name of product"));
}

TEST_F(ProductsCsv, AnExportedFileImportsBackAsItWentOut) {
  ProductTable original = table(R"json([
    {"id":"a","name":"Paint, \"gloss\"","unit":"can","seller":"Alvan","type":"Paint","stock":7,"minStock":3,
     "buyPrice":100.5,"sellPrice":140,"barcode":"P-1"},
    {"id":"b","name":"-5 degree glue","unit":"tube","seller":"","type":"Glue","stock":0,"minStock":0,
     "buyPrice":0,"sellPrice":9.75},
    {"id":"c","name":"چسب چوب","unit":"عدد","seller":"=SUM(A1)","type":"چسب","stock":2}])json");
  std::vector<const Product*> listed;
  for (const auto& p : original.products()) listed.push_back(&p);
  std::string csv = exportProductsCsv(listed);
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBFname,unit,seller,type,stock,minStock,buyPrice,sellPrice,barcode\r\n"));

  auto result = importText(csv);
  EXPECT_EQ(result.added, 3);
  EXPECT_EQ(fields(result),
            (std::vector<std::string>{"Paint, \"gloss\"|can|Alvan|Paint|3|100.5|140|P-1",
                                      "-5 degree glue|tube||Glue|0|0|9.75|", "چسب چوب|عدد|=SUM(A1)|چسب|0|0|0|"}));
  // Imported into the workspace it came from, every row is a duplicate.
  auto again = importText(csv, original);
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.skipped, 3);
}

TEST_F(ProductsCsv, RowsThatCannotBeProductsAreCountedAsSkipped) {
  ProductTable existing = table(R"([{"id":"x","name":"Tea","unit":"box","seller":"","type":"Drink","barcode":"77"}])");
  ProductLists lists;
  lists.units = {"box"};
  auto result = importProductsCsv(sales::parseCsv("name,unit,seller,type,minStock,buyPrice,sellPrice,barcode\n"
                                                  "Rice,kg,Golestan,Food,x,abc,-3\n"  // added, numbers 0
                                                  "Beans,kg,,\n"                      // no type
                                                  ",kg,,Food\n"                       // no name
                                                  " Rice ,kg,Golestan,Food\n"         // an earlier row again
                                                  "Tea,box,,Drink\n"                  // an existing product
                                                  "Coffee,box,,Drink,,,,77\n"         // an existing barcode
                                                  "Coffee,box,,Drink\n"),             // added
                                  existing, lists, kNow);
  EXPECT_EQ(result.added, 2);
  EXPECT_EQ(result.skipped, 5);
  EXPECT_EQ(fields(result), (std::vector<std::string>{"Rice|kg|Golestan|Food|0|0|0|", "Coffee|box||Drink|0|0|0|"}));
  EXPECT_TRUE(result.listsChanged);
  EXPECT_EQ(toJsonText(toJson(result.lists)),
            R"({"units":["box","kg"],"sellers":["Golestan"],"types":["Food","Drink"]})");

  EXPECT_TRUE(importText("\xEF\xBB\xBF\r\n , \r\n").empty);
}

TEST_F(ProductsCsv, AnImportDoneInPartsFindsTheSameDuplicatesAsOneDoneAtOnce) {
  // Existing products whose identities differ only in one field, and a file that repeats
  // them, repeats its own rows far apart and reuses barcodes.
  ProductTable existing = table(R"([
    {"id":"a","name":"Tea","unit":"box","seller":"S","type":"Drink","barcode":"100"},
    {"id":"b","name":"Tea","unit":"box","seller":"","type":"Drink"},
    {"id":"c","name":"Tea","unit":"kg","seller":"S","type":"Drink"}])");
  std::string csv = "name,unit,seller,type,barcode\n";
  // 300 rows of 150 identities: each comes twice, 150 rows apart.
  for (int i = 0; i < 300; ++i) csv += "Item " + std::to_string(i % 150) + ",u,S" + std::to_string(i % 3) + ",T\n";
  csv +=
      "Tea,box,S,Drink\n"       // existing a
      " Tea , box ,,Drink\n"    // existing b, with blanks
      "Tea,box,S,Food\n"        // new: another type
      "Tea,pack,S,Drink,100\n"  // barcode of a
      "Tea,pack,S,Drink,200\n"  // new
      "Milk,L,,Dairy,200\n";    // barcode of the row before
  auto rows = sales::parseCsv(csv);

  ProductsImport whole = importProductsCsv(rows, existing, ProductLists{}, kNow);
  EXPECT_EQ(whole.added, 152);
  EXPECT_EQ(whole.skipped, 154);

  ProductsImporter parts(rows, existing, ProductLists{}, std::string(kNow));
  EXPECT_EQ(parts.total(), 306u);
  std::vector<std::size_t> seen;
  while (!parts.finished()) {
    parts.step(7);
    seen.push_back(parts.done());
  }
  EXPECT_EQ(seen.front(), 7u);
  EXPECT_EQ(seen.back(), 306u);
  ProductsImport stepped = parts.take();
  EXPECT_EQ(fields(stepped), fields(whole));
  EXPECT_EQ(stepped.skipped, whole.skipped);
  EXPECT_EQ(toJsonText(toJson(stepped.lists)), toJsonText(toJson(whole.lists)));

  // Item 5 came with S2; with another supplier it is another product.
  auto again =
      importProductsCsv(sales::parseCsv(csv + "Item 5,u,S2,T\nItem 5,u,S5,T\n"), existing, ProductLists{}, kNow);
  EXPECT_EQ(again.added, 153);
  EXPECT_EQ(again.skipped, 155);
}

}  // namespace
}  // namespace veldo::stock
