#include "core/i18n/units.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/i18n/messages.hpp"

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
  EXPECT_EQ(toSubUnits(1.5, 0.3333), 0.5);  // 1.5 × 0.333
  EXPECT_EQ(fromSubUnits(10, 3), 3.333);
  EXPECT_EQ(fromSubUnits(144, 12), 12);
  EXPECT_EQ(toSubUnits(5, 0), 0);
  EXPECT_EQ(fromSubUnits(5, -2), 0);
  EXPECT_EQ(toSubUnits(kNaN, 12), 0);
}

TEST(Units, QuantityWithSubUnit) {
  setCurrentLang(Lang::fa);
  EXPECT_EQ(formatQtyWithSub(12, "عدد", 12), "۱۲ (۱۴۴ عدد)");
  EXPECT_EQ(formatQtyWithSub(1.5, "عدد", 0.3333), "۱ (۰٫۵ عدد)");
  setCurrentLang(Lang::en);
  EXPECT_EQ(formatQtyWithSub(2, " pcs ", 2.5), "2 (5 pcs)");
  EXPECT_EQ(formatQtyWithSub(10, "g", 0.0333), "10 (0.33 g)");
  EXPECT_EQ(formatQtyWithSub(12, "  ", 12), "12");
  EXPECT_EQ(formatQtyWithSub(12, "pcs", 0), "12");
  EXPECT_EQ(formatQtyWithSub(-2, "pcs", 12), "-2");
  EXPECT_EQ(formatQtyWithSub(0.0001, "pcs", 1), "0");  // converts to 0
  setCurrentLang(Lang::en);
}

}  // namespace
}  // namespace veldo::i18n
