#pragma once
// Standard base64 (with '=' padding), as the page's btoa writes it: files and photos
// reach the core in this form.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldo::stock {

// The bytes; nothing when the text is not base64 or would decode to more than maxBytes
// (checked on the text's length, before anything is decoded).
std::optional<std::string> decodeBase64(std::string_view text, std::size_t maxBytes = SIZE_MAX);

}  // namespace veldo::stock
