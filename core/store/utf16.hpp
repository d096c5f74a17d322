#pragma once
// Lengths as the interface counts them: in UTF-16 code units of a UTF-8 text.
#include <cstdint>
#include <string_view>

namespace veldo::store {

// Characters outside the Basic Multilingual Plane (four UTF-8 bytes) count two.
std::uint64_t utf16Length(std::string_view utf8);

// The longest head of the text that is at most maxUnits long and ends on a character
// boundary (a character that would cross the limit is left out whole).
std::string_view cutUtf16(std::string_view utf8, std::uint64_t maxUnits);

}  // namespace veldo::store
