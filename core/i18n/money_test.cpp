/*
 * Pins the currency table, the money formats and the column suffix to exact texts. Every call
 * names its language or currency outright, so the results don't depend on the current ones and no
 * store has to be set up.
 */
#include "core/i18n/money.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace veldo::i18n {
namespace {

TEST(Money, SixteenCurrenciesInOrder) {
  auto all = currencies();
  // ASSERT rather than EXPECT: with a wrong size the test ends here, before all[3] could read past
  // the end.
  ASSERT_EQ(all.size(), 16u);
  EXPECT_EQ(all.front().code, "IRR");
  EXPECT_EQ(all[3].code, "USD");
  EXPECT_EQ(all.back().code, "IQD");
  EXPECT_EQ(currencyName("IRT", Lang::fa), "تومان");
  EXPECT_EQ(currencyName("AED", Lang::ar), "درهم إماراتي");
  EXPECT_EQ(currencyName("TRY", Lang::en), "Turkish Lira");
  // An unknown code falls back to the language's default currency.
  EXPECT_EQ(currencyName("XYZ", Lang::fa), "تومان");
  EXPECT_EQ(currencyName("XYZ", Lang::en), "US Dollar");
  EXPECT_FALSE(findCurrency("usd"));
}

TEST(Money, FormatMoneyPlacesSymbolOrName) {
  struct Case {
    Lang lang;
    const char* currency;
    double amount;
    const char* text;
  } cases[] = {
      {Lang::en, "USD", 12.5, "$12.5"},
      {Lang::en, "USD", 1250, "$1,250"},
      {Lang::fa, "USD", 12.5, "۱۲٫۵ $"},
      {Lang::fa, "IRT", 12500, "۱۲٬۵۰۰ تومان"},
      {Lang::en, "IRT", 12500, "12,500 Toman"},
      {Lang::fa, "EUR", 25, "۲۵ €"},
      {Lang::ar, "SAR", 3.456, "۳٫۴۶ ريال سعودي"},
      // A negative amount: the sign before the symbol in English; in Persian and Arabic a
      // left-to-right mark keeps "−" on the digits' left with the currency after them.
      {Lang::en, "GBP", -1.999, "-£2"},
      {Lang::en, "IRT", -12750, "-12,750 Toman"},
      {Lang::fa, "IRT", -12750, "\u200E\u2212۱۲٬۷۵۰ تومان"},
      {Lang::fa, "USD", -0.5, "\u200E\u2212۰٫۵ $"},
      {Lang::ar, "SAR", -3, "\u200E\u2212۳ ريال سعودي"},
      {Lang::en, "USD", std::numeric_limits<double>::quiet_NaN(), "$0"},
      {Lang::en, "XYZ", 5, "$5"},
      {Lang::fa, "XYZ", 5, "۵ تومان"},
  };
  // The row with -1.999 becomes -200 hundredths, whose fraction is zero, hence "-£2". Each
  // expected text is also the failure message, which tells the rows apart.
  for (const auto& c : cases) EXPECT_EQ(formatMoney(c.lang, c.currency, c.amount), c.text) << c.text;
}

TEST(Money, CompactMoneyAndColumnSuffix) {
  EXPECT_EQ(formatMoneyCompact(Lang::en, "USD", 1500000), "$1.5 M");
  EXPECT_EQ(formatMoneyCompact(Lang::fa, "IRT", 1500000), "۱٫۵ میلیون تومان");
  // The "−" from formatCompact is taken off and put back behind the left-to-right mark, so it must
  // appear just once.
  EXPECT_EQ(formatMoneyCompact(Lang::ar, "AED", -2500), "\u200E\u2212۲٫۵ ألف درهم إماراتي");
  EXPECT_EQ(formatMoneyCompact(Lang::en, "USD", -1500000), "-$1.5 M");
  EXPECT_EQ(currencySuffix(Lang::fa, "IRT"), " (تومان)");
  // The suffix uses the name even for a currency that has a symbol.
  EXPECT_EQ(currencySuffix(Lang::en, "EUR"), " (Euro)");
}

}  // namespace
}  // namespace veldo::i18n
