#pragma once
// The stored language (`veldo:ui:lang`) and currency (`veldo:currency`), both plain
// texts shared by every workspace.
#include <string>
#include <string_view>

#include "core/i18n/messages.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::i18n {

// Reads both keys and makes them current: a missing language, or anything other than
// "fa", "en" or "ar", is English. Called at start and again after anything that may
// have replaced the keys wholesale (a restore, a transfer code, a sync pull).
void loadLocale(store::Store& store);

// Whether a language was ever chosen (the key exists), for the first-run flow.
bool languageChosen(store::Store& store);

// Stores the language and makes it current; false (and nothing changes) when the store
// refuses the write.
bool setLang(store::Store& store, Lang lang);

// The stored code when it is one of the sixteen, else the current language's default.
std::string currentCurrency();
// Stores a known code; false for an unknown code or a failed write (nothing changes).
bool setCurrency(store::Store& store, std::string_view code);
// fa → IRT, ar → AED, en → USD.
std::string_view defaultCurrency(Lang lang);

}  // namespace veldo::i18n
