/*
 * Pins number reading, digit conversion, the formats and rounding with tables of inputs and exact
 * results. The format calls name their language, so the current one plays no part. Many rows sit
 * on an edge: a tie, a value that rounds to zero, a number outside the range of a double, or a
 * text that is almost a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/i18n/numbers.hpp"

namespace veldo::i18n {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Numbers, TextsAreReadLikeNumber) {
  struct Case {
    const char* text;
    double value;  // NaN: not a number
  } cases[] = {
      {"12", 12},
      {" 12.5 ", 12.5},
      {"-2.7", -2.7},
      {"+3", 3},
      {"", 0},
      {"  ", 0},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"-1.5E-2", -0.015},
      {"0x1F", 31},
      {"0b101", 5},
      {"0o17", 15},
      {"Infinity", kInf},
      {"-Infinity", -kInf},
      {"1e400", kInf},
      {"1e-400", 0},
      {"abc", kNaN},
      {"12abc", kNaN},
      {"1,000", kNaN},
      {".", kNaN},
      {"-0x10", kNaN},
      {"1_000", kNaN},
      {"e5", kNaN},
      {"۱۲", kNaN},
      {"\u00a012\u2003", 12},
  };
  for (const Case& c : cases) {
    double v = numberOfText(c.text);
    // NaN is unequal to itself, so EXPECT_EQ could never pass for those rows.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(v)) << c.text;
    else
      EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(Numbers, DigitsConvertBothWays) {
  EXPECT_EQ(toPersianDigits("v1.122.0 12:05"), "v۱.۱۲۲.۰ ۱۲:۰۵");
  EXPECT_EQ(toLatinDigits("۱۴۰۳/۰۷/۰۵"), "1403/07/05");
  EXPECT_EQ(toLatinDigits("٢٠٢٤-٠٣"), "2024-03");  // Arabic-Indic digits are read too
  EXPECT_EQ(toLatinDigits("کد ۱a٩"), "کد 1a9");
  EXPECT_EQ(localDigits(Lang::fa, "10:30"), "۱۰:۳۰");
  // localDigits changes digits only, so the "." stays; turning it into "٫" belongs to
  // localNumberMarks.
  EXPECT_EQ(localDigits(Lang::ar, 12.5), "۱۲.۵");
  EXPECT_EQ(localDigits(Lang::en, "10:30"), "10:30");
}

// One fa column is enough for Arabic too where only digits and marks differ, as both languages
// share them.
struct FormatCase {
  double value;
  const char* en;
  const char* fa;
};

TEST(Numbers, FormatNumberTruncatesAndGroups) {
  FormatCase cases[] = {
      {1234567.89, "1,234,567", "۱٬۲۳۴٬۵۶۷"},
      {-2.7, "-2", "-۲"},
      {0, "0", "۰"},
      {-0.5, "0", "۰"},
      {999, "999", "۹۹۹"},
      {1000, "1,000", "۱٬۰۰۰"},
      {1e21, "1,000,000,000,000,000,000,000", "۱٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(Lang::en, c.value), c.en) << c.value;
    EXPECT_EQ(formatNumber(Lang::fa, c.value), c.fa) << c.value;
    EXPECT_EQ(formatNumber(Lang::ar, c.value), c.fa) << c.value;
  }
  EXPECT_EQ(formatNumber(Lang::en, kNaN), "NaN");
  // Non-finite values skip localization and read the same in every language.
  EXPECT_EQ(formatNumber(Lang::fa, -kInf), "-Infinity");
  EXPECT_EQ(formatNumber(Lang::fa, "abc"), "abc");
  EXPECT_EQ(formatNumber(Lang::fa, "1234.9"), "۱٬۲۳۴");
}

TEST(Numbers, FormatDecimalRoundsAndDropsTrailingZeros) {
  FormatCase cases[] = {
      {12.5, "12.5", "۱۲٫۵"},     {3.10, "3.1", "۳٫۱"},
      {1.999, "2", "۲"},          {1234.5, "1234.5", "۱۲۳۴٫۵"},
      {1234, "1,234", "۱٬۲۳۴"},   {-0.5, "-0.5", "-۰٫۵"},
      {-0.004, "0", "۰"},         {0.125, "0.13", "۰٫۱۳"},
      {-0.125, "-0.12", "-۰٫۱۲"}, {1.005, "1", "۱"},
      {0.07, "0.07", "۰٫۰۷"},     {1e20 + 0.5, "100,000,000,000,000,000,000", "۱۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDecimal(Lang::en, c.value), c.en) << c.value;
    EXPECT_EQ(formatDecimal(Lang::fa, c.value), c.fa) << c.value;
  }
  EXPECT_EQ(formatDecimal(Lang::en, 2.0004, 3), "2");
  // 2.0005 becomes 2000.5 thousandths, a tie that goes up to 2001. In the line before, 2000.4 goes
  // down to 2000, whose zero fraction leaves "2".
  EXPECT_EQ(formatDecimal(Lang::en, 2.0005, 3), "2.001");
  EXPECT_EQ(formatDecimal(Lang::en, 12.345, 0), "12");
  EXPECT_EQ(formatDecimal(Lang::en, "x1"), "x1");
  EXPECT_EQ(formatDecimal(Lang::en, kInf), "Infinity");
}

TEST(Numbers, PercentTakesTheLanguagesSign) {
  EXPECT_EQ(formatPercent(Lang::en, 15), "15%");
  EXPECT_EQ(formatPercent(Lang::fa, 15), "۱۵٪");
  EXPECT_EQ(formatPercent(Lang::ar, 12.5), "۱۲٫۵٪");
}

TEST(Numbers, FormatCompactCutsDownToTwoDecimals) {
  // Arabic needs its own column here because the scale words differ. The row 999999999 shows the
  // cutting: rounding would give 1000 M instead of 999.99 M.
  struct Case {
    double value;
    const char *en, *fa, *ar;
  } cases[] = {
      {999, "999", "۹۹۹", "۹۹۹"},
      {1000, "1 K", "۱ هزار", "۱ ألف"},
      {1500000, "1.5 M", "۱٫۵ میلیون", "۱٫۵ مليون"},
      {999999999, "999.99 M", "۹۹۹٫۹۹ میلیون", "۹۹۹٫۹۹ مليون"},
      {1150000, "1.15 M", "۱٫۱۵ میلیون", "۱٫۱۵ مليون"},
      {-2500000, "-2.5 M", "−۲٫۵ میلیون", "−۲٫۵ مليون"},
      {2e9, "2 B", "۲ میلیارد", "۲ مليار"},
      {3.456e12, "3.45 T", "۳٫۴۵ هزار میلیارد", "۳٫۴۵ ألف مليار"},
      {12.345, "12.35", "۱۲٫۳۵", "۱۲٫۳۵"},
      {-999, "-999", "−۹۹۹", "−۹۹۹"},
      {-0.001, "0", "۰", "۰"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatCompact(Lang::en, c.value), c.en) << c.value;
    EXPECT_EQ(formatCompact(Lang::fa, c.value), c.fa) << c.value;
    EXPECT_EQ(formatCompact(Lang::ar, c.value), c.ar) << c.value;
  }
  EXPECT_EQ(formatCompact(Lang::en, kNaN), "NaN");
  // The text overload goes through numberOfText and then the same steps: 2500 is 250 hundredths of
  // a thousand.
  EXPECT_EQ(formatCompact(Lang::en, "2500"), "2.5 K");
}

TEST(Numbers, Round2HalvesTowardPositiveInfinityOnDoubles) {
  struct Case {
    double in, out;
  } cases[] = {
      {1.005, 1},    {1.015, 1.01}, {0.125, 0.13}, {-0.125, -0.12},  {2.675, 2.68},  {-2.5, -2.5},
      {1.255, 1.25}, {0.285, 0.28}, {-1.005, -1},  {12.3456, 12.35}, {1e300, 1e300}, {0.49999999999999994, 0.5},
  };
  // The results follow the binary product, not the decimal text. 1.005 × 100 falls just under
  // 100.5 and goes down to 1, while 2.675 × 100 comes out as exactly 267.5 and goes up to 2.68.
  for (const auto& c : cases) EXPECT_EQ(round2(c.in), c.out) << c.in;
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked by itself.
  EXPECT_FALSE(std::signbit(round2(-0.001)));
  EXPECT_EQ(round2(kNaN), 0);
  EXPECT_EQ(round2(kInf), 0);
  EXPECT_EQ(round2("12.345"), 12.35);
  EXPECT_EQ(round2("abc"), 0);
  // 2.0625 × 1000 is exactly 2062.5, so these two lines test the tie rule itself without any
  // binary error: up to 2063, and for the negative up to -2062.
  EXPECT_EQ(roundTo(2.0625, 3), 2.063);
  EXPECT_EQ(roundTo(-2.0625, 3), -2.062);
}

}  // namespace
}  // namespace veldo::i18n
