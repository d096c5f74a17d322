#include "sales/file_name.hpp"

#include <gtest/gtest.h>

namespace veldo::sales {
namespace {

TEST(SafeFileName, ReducesDataToABareName) {
  struct Case {
    std::string name;
    const char* extension;
    std::string expected;
  };
  const Case cases[] = {
      {"فاکتور ۱۴۰۳/۰۵/۱۲ - علی", ".pdf", "فاکتور ۱۴۰۳-۰۵-۱۲ - علی.pdf"},
      {"می‌خواهم", ".csv", "می‌خواهم.csv"},  // the zero-width non-joiner stays
      {"../../etc/passwd", "", "-.-etc-passwd"},
      {"..\\..\\boot.ini", ".pdf", "-.-boot.ini.pdf"},
      {"a..b...c", "", "a.b.c"},
      {".hidden", ".pdf", "hidden.pdf"},
      {" . report . ", ".pdf", "report.pdf"},
      {"what?<a>:\"b\"|*", "", "what--a---b---"},
      {"tab\there\nnew\x01line\x7f", ".pdf", "tab here newline.pdf"},
      {"many     spaces", "", "many spaces"},
      // A right-to-left override (U+202E) could make "invoice<U+202E>fdp.exe" look like a PDF.
      {"invoice\u202Efdp.exe", "", "invoicefdp.exe"},
      {"\u200F\u2067x\u2069\uFEFF", ".pdf", "x.pdf"},
      {"bad\xFF\xFE"
       "bytes",
       ".pdf", "badbytes.pdf"},
      {"Statement.PDF", ".pdf", "Statement.pdf"},
      {"list.csv", ".csv", "list.csv"},
      {"CON", ".pdf", "_CON.pdf"},
      {"com1.report", "", "_com1.report"},
      {"console", ".pdf", "console.pdf"},
      {"", ".pdf", "document.pdf"},
      {"/// ...", ".pdf", "---.pdf"},
      {"..", "", "document"},
      {std::string(150, 'x'), ".pdf", std::string(100, 'x') + ".pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeFileName(c.name, c.extension), c.expected) << c.name;
}

TEST(SafeFileName, CapsLongNamesAtWholeCharactersAndBytes) {
  std::string persian;
  for (int i = 0; i < 150; ++i) persian += "ب";  // two bytes each
  std::string name = safeFileName(persian, ".pdf");
  EXPECT_EQ(name, persian.substr(0, 200) + ".pdf");

  std::string wide;
  for (int i = 0; i < 90; ++i) wide += "表";  // three bytes each: the byte cap comes first
  EXPECT_EQ(safeFileName(wide), wide.substr(0, 198));

  // A cut that leaves a trailing blank or dot drops it.
  EXPECT_EQ(safeFileName(std::string(99, 'a') + " b"), std::string(99, 'a'));
}

}  // namespace
}  // namespace veldo::sales
