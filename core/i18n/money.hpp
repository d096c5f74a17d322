#pragma once
// The sixteen currencies and money texts. Amounts are plain numbers in the one current
// currency (lang_store.hpp); changing the currency converts nothing.
#include <span>
#include <string>
#include <string_view>

#include "core/i18n/messages.hpp"

namespace veldo::i18n {

struct Currency {
  std::string_view code;
  std::string_view symbol;  // empty when the currency is written by its name
  std::string_view en, fa, ar;
};

// In the order the settings and the first-run flow list them.
std::span<const Currency> currencies();
const Currency* findCurrency(std::string_view code);  // nothing for an unknown code

// The currency's name in the language; an unknown code gives the name of the
// language's default currency.
std::string currencyName(std::string_view code, Lang lang);
std::string currencyName(std::string_view code);

// ۱۲٬۵۰۰ تومان, 12,500 Toman, $1,250, -$1,250, ۲۵ € — two-decimal formatDecimal rules followed by
// the currency; a non-numeric amount counts as 0. A negative amount in Persian and Arabic
// starts with a left-to-right mark and "−", so the sign stays on the digits in any line.
std::string formatMoney(Lang lang, std::string_view currency, double amount);
std::string formatMoney(double amount);
std::string formatMoney(std::string_view amount);
// The same with formatCompact for the number: $1.5 M, ۱٫۵ میلیون تومان.
std::string formatMoneyCompact(Lang lang, std::string_view currency, double amount);
std::string formatMoneyCompact(double amount);
std::string formatMoneyCompact(std::string_view amount);

// " (Toman)": a blank and the current currency's name in brackets, for column headings.
std::string currencySuffix(Lang lang, std::string_view currency);
std::string currencySuffix();

}  // namespace veldo::i18n
