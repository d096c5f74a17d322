/*
 * Turns bytes into padded base64 and back, one group of three bytes and four digits at a time.
 * Both directions use the same alphabet, and the decoder refuses whatever the encoder would not
 * write, so text that decodes encodes back to itself.
 */
#include "core/store/base64.hpp"

namespace veldo::store {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string encodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Going through an unsigned byte keeps a negative char from spreading its sign over the other
    // bits; "foo" gives 0x666f6f.
    std::uint32_t n = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

std::optional<std::string> decodeBase64(std::string_view text, std::size_t maxBytes) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // Eight characters ending in "==" give 8 / 4 * 3 - 2 = 4 bytes, so a limit of 3 refuses them.
  if (text.size() / 4 * 3 - padding > maxBytes) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int v[4];
    for (std::size_t j = 0; j < 4; ++j) {
      // Elsewhere "=" is no digit and fails: "Z===" counts two as padding, and its second
      // character is refused.
      bool pad = last && j >= 4 - padding;
      v[j] = pad ? 0 : digitValue(text[i + j]);
      if (v[j] < 0) return std::nullopt;
    }
    std::uint32_t triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<char>(triple >> 16));
    if (!last || padding < 2) out.push_back(static_cast<char>((triple >> 8) & 0xff));
    if (!last || padding < 1) out.push_back(static_cast<char>(triple & 0xff));
    // A canonical encoding leaves the bits after the last byte zero.
    if (last && ((padding == 1 && (v[2] & 0x3)) || (padding == 2 && (v[1] & 0xf)))) return std::nullopt;
  }
  return out;
}

}  // namespace veldo::store
