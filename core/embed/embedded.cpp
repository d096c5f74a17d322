/*
 * Finds an embedded file by exact path in a linear scan and unpacks it into a buffer of its
 * recorded size, giving nothing when decoding fails or yields a different length.
 */
#include "core/embed/embedded.hpp"

#include <brotli/decode.h>

namespace veldo::embed {

const File* find(Bundle bundle, std::string_view path) {
  for (const File& f : bundle)
    if (f.path == path) return &f;
  return nullptr;
}

std::optional<std::string> decompress(const File& file) {
  std::string out(file.size, '\0');
  size_t outSize = out.size();
  auto rc = BrotliDecoderDecompress(file.brotli.size(), reinterpret_cast<const uint8_t*>(file.brotli.data()), &outSize,
                                    reinterpret_cast<uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || outSize != file.size) return std::nullopt;
  return out;
}

}  // namespace veldo::embed
