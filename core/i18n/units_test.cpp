/*
 * Checks factor normalising, conversion both ways and the text made from quantities in English,
 * Persian and Arabic. formatQty is handed its language here, while formatQtyUnit and
 * formatQtyWithSub take none and follow the current language, so setCurrentLang has to come before
 * the expectations that depend on it.
 */
#include "core/i18n/units.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"

namespace veldo::i18n {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Units, FactorsAndConversionsRoundToThreeDecimals) {
  EXPECT_EQ(normalizeFactor(12), 12);
  EXPECT_EQ(normalizeFactor(0.33333), 0.333);
  EXPECT_EQ(normalizeFactor(0.0004), 0);
  EXPECT_EQ(normalizeFactor(-3), 0);
  EXPECT_EQ(normalizeFactor(kNaN), 0);
  EXPECT_EQ(normalizeFactor("12"), 12);
  EXPECT_EQ(normalizeFactor("box"), 0);

  EXPECT_EQ(toSubUnits(12, 12), 144);
  // The product 0.4995 is a half at the third decimal and is expected to go up to 0.5.
  EXPECT_EQ(toSubUnits(1.5, 0.3333), 0.5);  // 1.5 × 0.333
  EXPECT_EQ(fromSubUnits(10, 3), 3.333);
  EXPECT_EQ(fromSubUnits(144, 12), 12);
  EXPECT_EQ(toSubUnits(5, 0), 0);
  // A negative factor normalises to 0, so the answer is 0 and not -2.5.
  EXPECT_EQ(fromSubUnits(5, -2), 0);
  EXPECT_EQ(toSubUnits(kNaN, 12), 0);
}

TEST(Units, QuantitiesShowThreeDecimalsInTheLanguagesDigits) {
  struct Case {
    double qty;
    const char *en, *fa;
  } cases[] = {
      {9.6, "9.6", "۹٫۶"},
      {0.125, "0.125", "۰٫۱۲۵"},
      {12, "12", "۱۲"},
      {1234567, "1,234,567", "۱٬۲۳۴٬۵۶۷"},
      {1234.5, "1,234.5", "۱٬۲۳۴٫۵"},
      {0.1254, "0.125", "۰٫۱۲۵"},
      {0.1255, "0.126", "۰٫۱۲۶"},  // halves up
      {2.0004, "2", "۲"},
      {1.9996, "2", "۲"},
      {0.0004, "0", "۰"},
      {-0.0004, "0", "۰"},
      {-2.75, "-2.75", "-۲٫۷۵"},
      {0, "0", "۰"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatQty(Lang::en, c.qty), c.en) << c.qty;
    EXPECT_EQ(formatQty(Lang::fa, c.qty), c.fa) << c.qty;
    EXPECT_EQ(formatQty(Lang::ar, c.qty), c.fa) << c.qty;  // Arabic writes Persian digits too
  }
  EXPECT_EQ(formatQty(Lang::en, kNaN), "NaN");
  EXPECT_EQ(formatQty(Lang::en, 1e17), "100,000,000,000,000,000");  // too large for a fraction

  setCurrentLang(Lang::fa);
  EXPECT_EQ(formatQtyUnit(9.6, "لیتر"), "۹٫۶ لیتر");
  // The blanks around the unit are trimmed and a single one is put before it.
  EXPECT_EQ(formatQtyUnit(0.125, " کیلو "), "۰٫۱۲۵ کیلو");
  setCurrentLang(Lang::ar);
  EXPECT_EQ(formatQtyUnit(9.6, "لتر"), "۹٫۶ لتر");
  setCurrentLang(Lang::en);
  EXPECT_EQ(formatQtyUnit(9.6, "L"), "9.6 L");
  EXPECT_EQ(formatQtyUnit(3, ""), "3");
  EXPECT_EQ(formatQtyUnit(3, "  "), "3");
}

TEST(Units, QuantityWithSubUnit) {
  setCurrentLang(Lang::fa);
  EXPECT_EQ(formatQtyWithSub(12, "بسته", "عدد", 12), "۱۲ بسته (۱۴۴ عدد)");
  EXPECT_EQ(formatQtyWithSub(1.5, "بسته", "عدد", 0.3333), "۱٫۵ بسته (۰٫۵ عدد)");
  setCurrentLang(Lang::en);
  EXPECT_EQ(formatQtyWithSub(9.6, "L", "ml", 1000), "9.6 L (9,600 ml)");
  EXPECT_EQ(formatQtyWithSub(2, "", " pcs ", 2.5), "2 (5 pcs)");
  // The factor becomes 0.033 before it is used, so 10 × 0.033 gives 0.33; the raw 0.0333 would
  // give 0.333.
  EXPECT_EQ(formatQtyWithSub(10, "kg", "g", 0.0333), "10 kg (0.33 g)");
  EXPECT_EQ(formatQtyWithSub(12, "box", "  ", 12), "12 box");
  EXPECT_EQ(formatQtyWithSub(12, "box", "pcs", 0), "12 box");
  // A return of goods or other negative quantity shows no bracket, though -2 × 12 would convert to
  // -24.
  EXPECT_EQ(formatQtyWithSub(-2, "box", "pcs", 12), "-2 box");
  EXPECT_EQ(formatQtyWithSub(0.0001, "box", "pcs", 1), "0 box");  // converts to 0
  // The language is shared state that outlasts the test, so English is put back for whatever runs
  // next.
  setCurrentLang(Lang::en);
}

}  // namespace
}  // namespace veldo::i18n
