/*
 * Keeps the chosen language and currency in memory in step with the store. Both setters write to
 * the store first and change memory only after that write succeeds, so a refused write leaves the
 * two in agreement. currentCurrency reads memory alone and checks the remembered code on every
 * call.
 */
#include "core/i18n/lang_store.hpp"

#include <mutex>

#include "core/i18n/money.hpp"
#include "core/store/store.hpp"

namespace veldo::i18n {
namespace {

constexpr std::string_view kLangKey = "veldo:ui:lang";
constexpr std::string_view kCurrencyKey = "veldo:currency";

// The stored currency text as read; validated on every use so an unknown code follows
// the language's default even after the language changes.
std::mutex g_mu;
std::string g_storedCurrency;

void rememberCurrency(std::string code) {
  std::lock_guard lock(g_mu);
  g_storedCurrency = std::move(code);
}

}  // namespace

void loadLocale(store::Store& store) {
  auto lang = store.readText(kLangKey);
  setCurrentLang(lang ? parseLang(*lang).value_or(Lang::en) : Lang::en);
  // A missing currency overwrites the remembered code too, so one from before the reload can't
  // linger.
  rememberCurrency(store.readText(kCurrencyKey).value_or(""));
}

bool languageChosen(store::Store& store) { return store.has(kLangKey); }

bool setLang(store::Store& store, Lang lang) {
  if (!store.writeText(kLangKey, std::string(langCode(lang)))) return false;
  setCurrentLang(lang);
  return true;
}

std::string currentCurrency() {
  std::lock_guard lock(g_mu);
  // The copy is made under the lock, so rememberCurrency can't change the text while it is being
  // read.
  if (findCurrency(g_storedCurrency)) return g_storedCurrency;
  return std::string(defaultCurrency(currentLang()));
}

bool setCurrency(store::Store& store, std::string_view code) {
  if (!findCurrency(code)) return false;
  if (!store.writeText(kCurrencyKey, std::string(code))) return false;
  rememberCurrency(std::string(code));
  return true;
}

std::string_view defaultCurrency(Lang lang) {
  switch (lang) {
    case Lang::fa: return "IRT";
    case Lang::ar: return "AED";
    case Lang::en: break;
  }
  return "USD";
}

}  // namespace veldo::i18n
