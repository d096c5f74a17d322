/*
 * Looks up currencies in a fixed table and joins their symbol or name to a number text. The number
 * arrives already formatted from formatDecimal or formatCompact; withCurrency then takes its sign
 * off, places the currency and puts the sign back where the language wants it. The short overloads
 * fill in the current language and currency and call the full ones.
 */
#include "core/i18n/money.hpp"

#include <array>
#include <cmath>

#include "core/i18n/lang_store.hpp"
#include "core/i18n/numbers.hpp"

namespace veldo::i18n {
namespace {

// Callers get pointers and a span into this array; they stay valid because it lives as long as the
// program.
constexpr std::array<Currency, 16> kCurrencies = {{
    {"IRR", "", "Rial", "ریال", "ريال"},
    {"IRT", "", "Toman", "تومان", "تومان"},
    {"AED", "", "UAE Dirham", "درهم امارات", "درهم إماراتي"},
    {"USD", "$", "US Dollar", "دلار آمریکا", "دولار أمريكي"},
    {"EUR", "€", "Euro", "یورو", "يورو"},
    {"GBP", "£", "British Pound", "پوند بریتانیا", "جنيه إسترليني"},
    {"CNY", "¥", "Chinese Yuan", "یوان چین", "يوان صيني"},
    {"RUB", "₽", "Russian Ruble", "روبل روسیه", "روبل روسي"},
    {"TRY", "₺", "Turkish Lira", "لیر ترکیه", "ليرة تركية"},
    {"SAR", "", "Saudi Riyal", "ریال عربستان", "ريال سعودي"},
    {"OMR", "", "Omani Rial", "ریال عمان", "ريال عماني"},
    {"QAR", "", "Qatari Riyal", "ریال قطر", "ريال قطري"},
    {"KWD", "", "Kuwaiti Dinar", "دینار کویت", "دينار كويتي"},
    {"BHD", "", "Bahraini Dinar", "دینار بحرین", "دينار بحريني"},
    {"JOD", "", "Jordanian Dinar", "دینار اردن", "دينار أردني"},
    {"IQD", "", "Iraqi Dinar", "دینار عراق", "دينار عراقي"},
}};

const Currency& currencyOrDefault(std::string_view code, Lang lang) {
  if (const Currency* c = findCurrency(code)) return *c;
  // Dereferenced without a test, so every code that defaultCurrency returns must stay in
  // kCurrencies.
  return *findCurrency(defaultCurrency(lang));
}

std::string_view nameIn(const Currency& c, Lang lang) {
  return lang == Lang::fa ? c.fa : lang == Lang::ar ? c.ar : c.en;
}

// The sign of a formatted number ("-" or "−"), taken off its front.
std::string takeSign(std::string& number) {
  // Both signs occur: formatDecimal writes "-" in every language, while formatCompact writes "−"
  // outside English. A number that rounded to zero has no sign, and the result is then empty.
  for (std::string_view sign : {std::string_view("-"), std::string_view("\u2212")})
    if (number.starts_with(sign)) {
      number.erase(0, sign.size());
      return std::string(sign);
    }
  return {};
}

// English puts the sign before the symbol (-$1,250). Persian and Arabic write "−" after a
// left-to-right mark, so the sign stays on the digits' left and the currency after the
// number in a right-to-left line, whatever text stands before it (‎−۱۲٬۷۵۰ تومان).
std::string withCurrency(Lang lang, std::string_view code, std::string number) {
  const Currency& c = currencyOrDefault(code, lang);
  std::string sign = takeSign(number);
  if (!sign.empty() && lang != Lang::en) sign = "\u200E\u2212";
  if (!c.symbol.empty() && lang == Lang::en) return sign + std::string(c.symbol) + number;
  // Outside English even a symbol follows the number: 25 in EUR is "۲۵ €" in Persian. English
  // comes here only for currencies without a symbol.
  return sign + number + " " + std::string(c.symbol.empty() ? nameIn(c, lang) : c.symbol);
}

// Infinity becomes 0 as well as NaN, so no "Infinity" or "NaN" appears beside a currency.
double amountOr0(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

std::span<const Currency> currencies() { return kCurrencies; }

const Currency* findCurrency(std::string_view code) {
  // The comparison is exact and case-sensitive: "usd" finds nothing.
  for (const Currency& c : kCurrencies)
    if (c.code == code) return &c;
  return nullptr;
}

std::string currencyName(std::string_view code, Lang lang) {
  return std::string(nameIn(currencyOrDefault(code, lang), lang));
}
std::string currencyName(std::string_view code) { return currencyName(code, currentLang()); }

std::string formatMoney(Lang lang, std::string_view currency, double amount) {
  return withCurrency(lang, currency, formatDecimal(lang, amountOr0(amount), 2));
}
std::string formatMoney(double amount) { return formatMoney(currentLang(), currentCurrency(), amount); }
std::string formatMoney(std::string_view amount) { return formatMoney(numberOfText(amount)); }

std::string formatMoneyCompact(Lang lang, std::string_view currency, double amount) {
  // formatCompact cuts where formatMoney rounds: 1,999.999 in USD is "$1.99 K" here and "$2,000"
  // there.
  return withCurrency(lang, currency, formatCompact(lang, amountOr0(amount)));
}
std::string formatMoneyCompact(double amount) { return formatMoneyCompact(currentLang(), currentCurrency(), amount); }
std::string formatMoneyCompact(std::string_view amount) { return formatMoneyCompact(numberOfText(amount)); }

std::string currencySuffix(Lang lang, std::string_view currency) { return " (" + currencyName(currency, lang) + ")"; }
std::string currencySuffix() { return currencySuffix(currentLang(), currentCurrency()); }

}  // namespace veldo::i18n
