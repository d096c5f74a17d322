#include "core/store/utf16.hpp"

#include <cstring>

namespace veldo::store {

namespace {
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// How many bytes of a word have their high bit set, when no other bit is set.
unsigned highBits(std::uint64_t highBitsOnly) {
  return static_cast<unsigned>(((highBitsOnly >> 7) * 0x0101010101010101ull) >> 56);
}
}  // namespace

std::uint64_t utf16Length(std::string_view utf8) {
  // Every byte that starts a character counts one, a four-byte lead one more. Eight bytes
  // at a time: this runs over every record text when a store loads.
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const char* p = utf8.data();
  std::size_t n = utf8.size();
  std::uint64_t units = 0;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    std::uint64_t continuation = w & ~(w << 1) & kHigh;                       // 10xxxxxx
    std::uint64_t fourByteLead = w & (w << 1) & (w << 2) & (w << 3) & kHigh;  // 1111xxxx
    units += 8 - highBits(continuation) + highBits(fourByteLead);
    p += 8;
    n -= 8;
  }
  for (; n > 0; ++p, --n) {
    auto c = static_cast<unsigned char>(*p);
    units += !isContinuation(c) + (c >= 0xF0);
  }
  return units;
}

std::string_view cutUtf16(std::string_view utf8, std::uint64_t maxUnits) {
  std::uint64_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::uint64_t width = lead >= 0xF0 ? 2 : 1;
    if (units + width > maxUnits) break;
    units += width;
    ++i;
    while (i < utf8.size() && isContinuation(static_cast<unsigned char>(utf8[i]))) ++i;
  }
  return utf8.substr(0, i);
}

}  // namespace veldo::store
