/*
 * Decodes padded base64 into bytes with OpenSSL, refusing text whose length is not a multiple of
 * four.
 */
#include "stock/base64.hpp"

#include <openssl/evp.h>

#include <climits>
#include <cstdint>

namespace veldo::stock {

std::optional<std::string> decodeBase64(std::string_view text, std::size_t maxBytes) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.size() / 4 * 3 > maxBytes + 2 || text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  if (text.empty()) return std::string();
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  // For "TQ==" the decoder reports 3 bytes; less 2 for the padding, the one real byte is left.
  out.resize(static_cast<std::size_t>(n) - padding);
  // The exact limit can be tested only now that the padding is off.
  if (out.size() > maxBytes) return std::nullopt;
  return out;
}

}  // namespace veldo::stock
