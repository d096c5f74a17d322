#pragma once
// Tolerant text matching for every search box and name lookup: Arabic and Persian
// letter variants compare equal, half-spaces and runs of blanks do not matter.
#include <string>
#include <string_view>

namespace veldo::i18n {

// Arabic yeh → Persian yeh, Arabic kaf → keheh, أ إ آ ٱ → ا, ة → ه, zero-width
// non-joiners removed, runs of white space collapsed to one blank, trimmed. No case
// folding.
std::string normalizeText(std::string_view text);

// normalizeText, then capitals folded to small letters (Latin, Greek, Cyrillic): the
// form a text is searched in. Only for matching; stored and shown texts keep their case.
std::string searchText(std::string_view text);

// Whether the haystack's searchText contains the needle's; an empty needle matches
// everything.
bool matchesSearch(std::string_view haystack, std::string_view needle);

}  // namespace veldo::i18n
