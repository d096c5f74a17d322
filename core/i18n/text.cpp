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

namespace {

// The small letter of a capital in the Latin, Greek and Cyrillic blocks, one code point
// to one (as the page's toLowerCase does for these); anything else unchanged.
char32_t smallLetter(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  if (cp < 0xC0) return cp;
  if (cp <= 0xDE) return cp == 0xD7 ? cp : cp + 0x20;  // À–Þ, not ×
  if (cp >= 0x100 && cp <= 0x17F) {
    // Latin Extended-A pairs capital/small, at even code points except for two runs.
    bool oddCapitals = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if (cp == 0x178) return 0xFF;  // Ÿ
    if (cp == 0x130 || cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
    return (cp % 2 == (oddCapitals ? 1u : 0u)) ? cp + 1 : cp;
  }
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;  // Greek
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;                 // Cyrillic А–Я
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;                 // Ѐ–Џ
  return cp;
}

}  // namespace

std::string searchText(std::string_view text) {
  std::string normal = normalizeText(text);
  std::string out;
  out.reserve(normal.size());
  for (std::size_t i = 0; i < normal.size();) {
    std::size_t start = i;
    char32_t cp = nextCodePoint(normal, i);
    char32_t small = smallLetter(cp);
    if (small == cp)
      out.append(normal, start, i - start);  // damaged bytes pass through as they are
    else
      appendUtf8(out, small);
  }
  return out;
}

bool matchesSearch(std::string_view haystack, std::string_view needle) {
  std::string n = searchText(needle);
  if (n.empty()) return true;
  return searchText(haystack).find(n) != std::string::npos;
}

}  // namespace veldo::i18n
