#pragma once
// Small UTF-8 helpers shared by the digit, date and text functions.
#include <string>
#include <string_view>

namespace veldo::i18n {

// The code point starting at text[i]; advances i past it. A byte that does not start a
// valid sequence gives U+FFFD and is skipped alone, so damaged text passes through
// callers that copy the bytes of the code points they keep.
char32_t nextCodePoint(std::string_view text, std::size_t& i);
void appendUtf8(std::string& out, char32_t cp);

// White space as JavaScript's \s and String.prototype.trim see it (ASCII blanks, line
// ends, no-break space, the Unicode space separators, line/paragraph separators, BOM).
bool isWhiteSpace(char32_t cp);

// The text without leading and trailing white space.
std::string_view trimSpace(std::string_view text);

}  // namespace veldo::i18n
