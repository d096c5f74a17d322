#pragma once
// Languages and the three message catalogs (fa, en, ar) with one tree of keys.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/store/json_text.hpp"

namespace veldo::i18n {

enum class Lang { fa, en, ar };

std::string_view langCode(Lang lang);                  // "fa", "en", "ar"
std::optional<Lang> parseLang(std::string_view code);  // nothing for anything else

// The language the core speaks now (messages, formats). Set at start from the stored
// language and by setLang (lang_store.hpp); English until then.
Lang currentLang();
void setCurrentLang(Lang lang);

// Persian and Arabic are right to left and use Persian digits: the one rule is
// "the language is not English".
bool isRtl(Lang lang);
bool usesLocalDigits(Lang lang);

// The whole catalog of a language (a JSON object tree).
const JsonObject& catalog(Lang lang);
const JsonObject& catalog();  // of the current language

// The value at a dotted key (a text, a list or a group); nothing when missing.
const Json* catalogValue(Lang lang, std::string_view key);

// The text at a dotted key ("menu.crm") in the current (or given) catalog; the key itself
// when it is missing or not a text.
std::string t(std::string_view key);
std::string t(Lang lang, std::string_view key);

// Fills named placeholders ({n}, {name}, ...) by plain substitution.
std::string fill(std::string_view message, std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace veldo::i18n
