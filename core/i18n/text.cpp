#include "core/i18n/text.hpp"

#include "core/i18n/utf8.hpp"

namespace veldo::i18n {

std::string normalizeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingBlank = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t cp = nextCodePoint(text, i);
    if (cp == 0x200C) continue;
    if (isWhiteSpace(cp)) {
      pendingBlank = !out.empty();  // leading blanks vanish, inner runs become one
      continue;
    }
    if (pendingBlank) {
      out += ' ';
      pendingBlank = false;
    }
    switch (cp) {
      case 0x064A: appendUtf8(out, 0x06CC); break;  // ي → ی
      case 0x0643: appendUtf8(out, 0x06A9); break;  // ك → ک
      case 0x0623:
      case 0x0625:
      case 0x0622:
      case 0x0671: appendUtf8(out, 0x0627); break;  // أ إ آ ٱ → ا
      case 0x0629: appendUtf8(out, 0x0647); break;  // ة → ه
      default: out.append(text.substr(start, i - start));
    }
  }
  return out;  // a trailing run leaves only pendingBlank set, so the text is trimmed
}

bool matchesSearch(std::string_view haystack, std::string_view needle) {
  std::string n = normalizeText(needle);
  if (n.empty()) return true;
  return normalizeText(haystack).find(n) != std::string::npos;
}

}  // namespace veldo::i18n
