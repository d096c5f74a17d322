#pragma once
// Sorting texts in the language's alphabetical order.
#include <string>
#include <string_view>

#include "core/i18n/messages.hpp"

namespace veldo::i18n {

// A key whose byte order is the language's alphabetical order of the text: Arabic letter
// forms and blanks as normalizeText folds them, vowel marks and the tatweel ignored,
// digits of every script alike, Latin letters without case, and the Persian (or Arabic)
// alphabet in its own order rather than Unicode's (پ after ب, گ after ک). Persian and
// Arabic put their own script before Latin, English the other way round.
std::string collationKey(std::string_view text, Lang lang);

}  // namespace veldo::i18n
