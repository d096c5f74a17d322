/*
 * Decodes and encodes UTF-8 one code point at a time, and trims white space on top of that.
 * nextCodePoint moves the caller's index by at least one byte per call, so loops over damaged text
 * still end. The index must be below the text's size on entry, because the first byte is read
 * without a check.
 */
#include "core/i18n/utf8.hpp"

namespace veldo::i18n {
namespace {
constexpr char32_t kInvalid = 0xFFFD;
}

char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  // The high bits of the first byte give the length: 110 means two bytes, 1110 three, 11110 four.
  // A stray continuation byte matches none of them and gives 0.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 1) {
    ++i;
    return b0;
  }
  if (len == 0 || i + len > s.size()) {
    ++i;
    return kInvalid;
  }
  char32_t cp = len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      // Only the first byte is skipped, so the byte that broke the sequence is decoded afresh by
      // the next call.
      ++i;
      return kInvalid;
    }
    // Each continuation byte adds six bits: D9 8A gives 0x19 << 6 | 0x0A = 0x64A.
    cp = (cp << 6) | (b & 0x3F);
  }
  i += len;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isWhiteSpace(char32_t cp) {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view trimSpace(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t next = start;
    if (!isWhiteSpace(nextCodePoint(s, next))) break;
    start = next;
  }
  std::size_t end = start;  // the end of the last non-blank code point
  for (std::size_t i = start; i < s.size();) {
    char32_t cp = nextCodePoint(s, i);
    // An inner blank leaves the end alone until a later non-blank moves it past both.
    if (!isWhiteSpace(cp)) end = i;
  }
  return s.substr(start, end - start);
}

}  // namespace veldo::i18n
