#include "sales/csv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veldo::sales {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvWrite, QuotesOnlyWhereNeededAndJoinsRowsWithCrLf) {
  std::string text =
      writeCsv({"نام", "note, \"quoted\""}, {{"چای", 12.5}, {"a\nb", CsvCell()}, {"x\r", 0}, {"", "plain"}});
  EXPECT_EQ(text,
            "\xEF\xBB\xBF"
            "نام,\"note, \"\"quoted\"\"\"\r\n"
            "چای,12.5\r\n"
            "\"a\nb\",\r\n"
            "\"x\r\",0\r\n"
            ",plain");
}

TEST(CsvWrite, TextThatLooksLikeAFormulaIsMarkedButNumbersStayPlain) {
  std::string text = writeCsv({"=head"}, {{"=SUM(A1:A9)", "+98 21", "-5", -5, "@cmd"}, {"\tx", "\ry", "a=b", "'q"}});
  EXPECT_EQ(text,
            "\xEF\xBB\xBF'=head\r\n"
            "'=SUM(A1:A9),'+98 21,'-5,-5,'@cmd\r\n"
            "'\tx,\"'\ry\",a=b,'q");
  // Read back, the cells are what a spreadsheet shows: text with the leading quote.
  Rows rows = parseCsv(text);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"'=SUM(A1:A9)", "'+98 21", "'-5", "-5", "'@cmd"}));
  EXPECT_EQ(rows[2][1], "'\ry");
}

TEST(CsvWrite, NumbersNeverUseAnExponent) {
  const std::pair<double, const char*> cases[] = {
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {123456789.125, "123456789.125"},
      {0.1, "0.1"},
      {-2.5e-5, "-0.000025"},
      {-0.0, "0"},
      {1234567, "1234567"},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {std::numeric_limits<double>::infinity(), ""},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(plainNumber(v), text) << v;
}

TEST(CsvRead, ReadsWhatSpreadsheetsWrite) {
  const std::pair<const char*, Rows> cases[] = {
      // No line break after the last row: the row is kept.
      {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      // Blank lines and rows of blank cells are skipped; a row with one filled cell stays.
      {"a\n\n\r\n , \t\n,x\n", {{"a"}, {"", "x"}}},
      // The byte order mark goes, only at the very start.
      {"\xEF\xBB\xBFname,price\n\xEF\xBB\xBFx,1", {{"name", "price"}, {"\xEF\xBB\xBFx", "1"}}},
      // Quoted cells keep commas, line breaks and carriage returns; "" is one quote.
      {"\"a, \"\"b\"\"\",\"line1\r\nline2\"\r\nz", {{"a, \"b\"", "line1\r\nline2"}, {"z"}}},
      // A quote inside a cell opens a quoted run there; an unclosed one runs to the end.
      {"ab\"c,d\"e,f\n\"open,\nrest", {{"abc,de", "f"}, {"open,\nrest"}}},
      // A carriage return alone is ignored outside quotes.
      {"a\rb,c\r\r\n", {{"ab", "c"}}},
      {"", {}},
  };
  for (const auto& [text, rows] : cases) EXPECT_EQ(parseCsv(text), rows) << text;
}

TEST(CsvRead, RoundTripKeepsEveryTextCell) {
  Rows cells = {{"کالا، \"ویژه\"", "a,b", "two\nlines", "cr\r\nlf"}, {"", "  spaced  ", "é ü", "ﷲ"}};
  std::vector<std::vector<CsvCell>> rows;
  for (const auto& r : cells) rows.emplace_back(r.begin(), r.end());
  Rows back = parseCsv(writeCsv({"h1", "h2", "h3", "h4"}, rows));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1], cells[0]);
  EXPECT_EQ(back[2], cells[1]);
}

TEST(CsvDecode, FallsBackToWindows1256WhenTheBytesAreNotUtf8) {
  // "نام,مبلغ\r\nسلام,12" saved as Windows-1256.
  std::string arabic = "\xE4\xC7\xE3,\xE3\xC8\xE1\xDB\r\n\xD3\xE1\xC7\xE3,12";
  EXPECT_EQ(decodeCsvBytes(arabic), "نام,مبلغ\r\nسلام,12");
  EXPECT_EQ(parseCsv(decodeCsvBytes(arabic)), (Rows{{"نام", "مبلغ"}, {"سلام", "12"}}));

  for (std::string utf8 : {std::string("\xEF\xBB\xBFنام,price\r\n"), std::string("plain ascii"), std::string("😀,€")})
    EXPECT_EQ(decodeCsvBytes(utf8), utf8);
  // Forms a strict UTF-8 reader refuses (overlong, surrogate) and a text that already
  // holds U+FFFD are read as Windows-1256 too, as the page's decoder would decide.
  EXPECT_EQ(decodeCsvBytes("\xC0\xAF"), "ہ¯");
  EXPECT_EQ(decodeCsvBytes("\xED\xA0\x80"), "ي\u00A0€");
  EXPECT_EQ(decodeCsvBytes("a\xEF\xBF\xBD"), "aï؟½");
}

}  // namespace
}  // namespace veldo::sales
