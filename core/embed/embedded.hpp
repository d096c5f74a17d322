#pragma once
// Files compiled into the executable, stored brotli-compressed.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veldo::embed {

struct File {
  std::string_view path;    // relative path with forward slashes, e.g. "index.html"
  std::string_view brotli;  // compressed body
  std::size_t size;         // uncompressed size
};

using Bundle = std::span<const File>;

const File* find(Bundle bundle, std::string_view path);

// Decompresses a file's body; nothing when the data is damaged.
std::optional<std::string> decompress(const File& file);

}  // namespace veldo::embed
