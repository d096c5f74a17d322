/*
 * Checks the Code 39, QR and JSON results of the document code against fixed expectations.
 * Barcodes pass through twoToOne first, since code39Block draws wide elements three modules wide
 * and the expected strings use two. The QR test looks at the symbol's structure instead of its
 * full pattern, while the JSON test compares the entire text, so a renamed key or an unexpected
 * extra one fails it.
 */
#include "sales/document.hpp"

#include <gtest/gtest.h>

namespace veldo::sales {
namespace {

// The bars in the common 2:1 notation (a wide element as two modules), to compare with
// published Code 39 tables. Neighbouring elements differ in colour, so every run of one
// colour is one element.
std::string twoToOne(const std::string& bars) {
  std::string out;
  for (std::size_t i = 0; i < bars.size();) {
    std::size_t run = i;
    while (run < bars.size() && bars[run] == bars[i]) ++run;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a wrong width is reported
    // here and the loop carries on.
    EXPECT_TRUE(run - i == 1 || run - i == 3) << "element of " << run - i << " modules";
    // For example, 111010 becomes 11010.
    out.append(run - i == 3 ? 2 : 1, bars[i]);
    i = run;
  }
  return out;
}

TEST(Code39, EncodesBetweenStartAndStopCharacters) {
  // The pattern nwnnwnwnn in this notation: 1 00 1 0 11 0 11 0 1.
  const std::string star = "100101101101";
  const std::pair<const char*, std::string> cases[] = {
      {"A", star + "0" + "110101001011" + "0" + star},
      {"0.$", star + "0" + "101001101101" + "0" + "110010101101" + "0" + "100100100101" + "0" + star},
      {"Z-9 /", star + "0" + "100110110101" + "0" + "100101011011" + "0" + "101100101101" + "0" + "100110101101" + "0" +
                    "100100101001" + "0" + star},
  };
  for (const auto& [text, bars] : cases) {
    auto b = code39Block(text);
    // Stops the test, because the lines below dereference b.
    ASSERT_TRUE(b) << text;
    EXPECT_EQ(twoToOne(b->bars), bars) << text;
    EXPECT_EQ(b->text, text);
  }
}

TEST(Code39, RefusesWhatItCannotCarry) {
  for (const char* text : {"", "abc", "A*B", "A_B", "کد۱", "A\tB", "#1"}) {
    EXPECT_FALSE(code39Block(text)) << text;
  }
  // Holds all seven signs allowed besides digits and capitals, the space included.
  EXPECT_TRUE(code39Accepts("INV-1403-000012 $/+%."));
}

TEST(QrBlock, HoldsTheSymbolAndRefusesWhatDoesNotFit) {
  auto qr = qrBlock("https://example.com/m/abc");
  ASSERT_TRUE(qr);
  EXPECT_EQ(qr->size % 4, 1);  // 21, 25, 29, …: 17 + 4 × version
  // Must hold before dark() is called, which indexes modules unchecked.
  ASSERT_EQ(qr->modules.size(), static_cast<std::size_t>(qr->size * qr->size));
  // The three finder patterns: dark corners, with a light ring inside.
  for (auto [x, y] : {std::pair{0, 0}, {qr->size - 1, 0}, {0, qr->size - 1}}) EXPECT_TRUE(qr->dark(x, y));
  EXPECT_FALSE(qr->dark(1, 1));

  EXPECT_FALSE(qrBlock(""));
  // The small letter matters: it forces byte mode, which ends at 2331 bytes for level M, while
  // 3000 capitals would fit in alphanumeric mode.
  EXPECT_FALSE(qrBlock(std::string(3000, 'x')));  // beyond version 40 at level M
}

TEST(Document, DirectionFollowsTheLanguageAndJsonCarriesEveryBlock) {
  EXPECT_TRUE(makeDocument("t", "s", i18n::Lang::fa).rtl);
  EXPECT_TRUE(makeDocument("t", "s", i18n::Lang::ar).rtl);
  EXPECT_FALSE(makeDocument("t", "s", i18n::Lang::en).rtl);

  Document doc = makeDocument("فاکتور", "۱۴۰۳/۰۱/۰۱", i18n::Lang::fa);
  doc.blocks.push_back(TextBlock{"سلام", true, 15, Align::center});
  doc.blocks.push_back(KeyValueBlock{{{"جمع", "۱۲۰", true}}});
  doc.blocks.push_back(TableBlock{{"نام", "مبلغ"}, {{"چای", "۵۰"}}, {{"جمع", "۵۰"}}, {Align::start, Align::end}});
  doc.blocks.push_back(RuleBlock{});
  doc.blocks.push_back(*code39Block("A"));
  // A hand-made 2 × 2 pattern, not a real symbol, keeps the expected modules short. px stays
  // unset, so the JSON shows its default of 120.
  QrBlock qr;
  qr.text = "q";
  qr.size = 2;
  qr.modules = {true, false, false, true};
  doc.blocks.push_back(qr);
  // The expected bars come from code39Block itself: this test covers how they are carried, and the
  // Code39 tests cover the pattern.
  EXPECT_EQ(
      toJsonText(toJson(doc)),
      R"({"title":"فاکتور","subtitle":"۱۴۰۳/۰۱/۰۱","brand":"Veldo","lang":"fa","dir":"rtl","blocks":[)"
      R"({"type":"text","text":"سلام","bold":true,"size":15,"align":"center"},)"
      R"({"type":"rows","rows":[{"key":"جمع","value":"۱۲۰","bold":true}]},)"
      R"({"type":"table","head":["نام","مبلغ"],"rows":[["چای","۵۰"]],"footer":[["جمع","۵۰"]],"align":["start","end"]},)"
      R"({"type":"rule"},)"
      R"({"type":"barcode","text":"A","bars":")" +
          code39Block("A")->bars +
          R"("},)"
          R"({"type":"qr","text":"q","size":2,"px":120,"modules":["10","01"]}]})");
}

}  // namespace
}  // namespace veldo::sales
