#pragma once
// Standard base64 (RFC 4648 alphabet, '=' padding), as the page's btoa writes it: files,
// photos and PDFs cross the API in this form, and signatures arrive in it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldo::store {

std::string encodeBase64(std::string_view bytes);

// Strict: padded to a multiple of four, no blanks, unused bits zero. Nothing for anything
// malformed, or when the bytes would exceed maxBytes (checked on the text's length before
// anything is decoded).
std::optional<std::string> decodeBase64(std::string_view text, std::size_t maxBytes = SIZE_MAX);

}  // namespace veldo::store
