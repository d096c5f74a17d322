/*
 * Turns short secrets into salted PBKDF2 digests and checks typed entries against them.
 * digestSecret and matchesDigest share derive, so both hash with the same sizes and hash function,
 * while parse decides for isDigest and matchesDigest alike what counts as a digest. Neither
 * digestSecret nor matchesDigest tidies its text: a caller has to put PINs through normalPin and
 * codes through normalRecoveryCode before both storing and checking, or equal entries hash
 * differently.
 */
#include "core/locks/pin_digest.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "core/i18n/numbers.hpp"

namespace veldo::locks {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// A stored count above this is refused rather than run: a damaged or planted digest must
// not hold the core thread for minutes.
constexpr long kMaxStoredIterations = 5000000;
// Longer entries are no PIN or code of this program; they are refused without deriving.
constexpr std::size_t kMaxSecretBytes = 256;

// Zero or below means that kPinIterations applies.
int testIterations = 0;

int currentIterations() { return testIterations > 0 ? testIterations : kPinIterations; }

// Writes the high half of each byte first, so 0x4f becomes "4f". `digits` must hold 16 characters,
// as both halves index it unchecked.
std::string hexOf(const unsigned char* data, std::size_t size, const char* digits) {
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::string lowerHex(const unsigned char* data, std::size_t size) { return hexOf(data, size, "0123456789abcdef"); }

// Lower-case hex of exactly `bytes` bytes; nothing otherwise.
std::optional<std::vector<unsigned char>> bytesOfHex(std::string_view hex, std::size_t bytes) {
  // This check keeps the index 2 * i + 1 below within the text.
  if (hex.size() != bytes * 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<unsigned char> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return out;
}

// `salt` must hold kSaltBytes and `out` must have room for kHashBytes. Both callers refuse text
// above kMaxSecretBytes first, so the cast of its size to int loses nothing.
bool derive(std::string_view text, const unsigned char* salt, int iterations, unsigned char* out) {
  return PKCS5_PBKDF2_HMAC(text.data(), static_cast<int>(text.size()), salt, static_cast<int>(kSaltBytes), iterations,
                           EVP_sha256(), static_cast<int>(kHashBytes), out) == 1;
}

struct Parsed {
  int iterations = 0;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> hash;
};

// Cuts the text at each '$'. `next` also tells whether a separator followed the part: the first
// three fields need one and the fourth must have none, so exactly four fields pass.
std::optional<Parsed> parse(std::string_view stored) {
  auto next = [&stored]() {
    auto cut = stored.find('$');
    std::string_view part = stored.substr(0, cut);
    stored = cut == std::string_view::npos ? std::string_view() : stored.substr(cut + 1);
    return std::pair{part, cut != std::string_view::npos};
  };
  auto [scheme, more1] = next();
  if (scheme != kScheme || !more1) return std::nullopt;
  auto [count, more2] = next();
  // Nine digits stay below the limit of a 32-bit long. Refusing a leading zero rules out both "0"
  // and padded counts such as "01000".
  if (!more2 || count.empty() || count.size() > 9 || count.front() == '0') return std::nullopt;
  long iterations = 0;
  auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), iterations);
  // from_chars stops at the first character that is no digit, so "10x0" would read as 10 without
  // the check of `end`.
  if (ec != std::errc() || end != count.data() + count.size()) return std::nullopt;
  if (iterations < 1 || iterations > kMaxStoredIterations) return std::nullopt;
  auto [saltHex, more3] = next();
  if (!more3) return std::nullopt;
  auto [hashHex, more4] = next();
  if (more4) return std::nullopt;
  // Fixing both lengths here lets matchesDigest read kSaltBytes and kHashBytes from the vectors
  // without checking again.
  auto salt = bytesOfHex(saltHex, kSaltBytes);
  auto hash = bytesOfHex(hashHex, kHashBytes);
  if (!salt || !hash) return std::nullopt;
  return Parsed{static_cast<int>(iterations), std::move(*salt), std::move(*hash)};
}

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isAsciiBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isAsciiBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string digestSecret(std::string_view text) {
  if (text.size() > kMaxSecretBytes) return {};
  std::array<unsigned char, kSaltBytes> salt{};
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return {};
  std::array<unsigned char, kHashBytes> hash{};
  int iterations = currentIterations();
  if (!derive(text, salt.data(), iterations, hash.data())) return {};
  // With the default count the result has 13 + 1 + 6 + 1 + 32 + 1 + 64 = 118 characters.
  std::string out(kScheme);
  out += '$';
  out += std::to_string(iterations);
  out += '$';
  out += lowerHex(salt.data(), salt.size());
  out += '$';
  out += lowerHex(hash.data(), hash.size());
  return out;
}

bool isDigest(std::string_view stored) { return parse(stored).has_value(); }

bool matchesDigest(std::string_view stored, std::string_view text) {
  if (text.size() > kMaxSecretBytes) return false;
  auto parsed = parse(stored);
  if (!parsed) return false;
  std::array<unsigned char, kHashBytes> hash{};
  if (!derive(text, parsed->salt.data(), parsed->iterations, hash.data())) return false;
  // The comparison takes the same time wherever the first difference lies, so timing does not show
  // how much of the hash agreed.
  return CRYPTO_memcmp(hash.data(), parsed->hash.data(), kHashBytes) == 0;
}

// Blanks inside the entry stay, so "12 34" is not joined into a PIN that validNewPin would accept.
std::string normalPin(std::string_view typed) { return i18n::toLatinDigits(trimmed(typed)); }

bool validNewPin(std::string_view pin) {
  // The size counts bytes, and a Persian digit takes two in UTF-8, so a PIN that skipped normalPin
  // fails here.
  if (pin.size() != 4) return false;
  for (char c : pin)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string newRecoveryCode() {
  std::array<unsigned char, 8> raw{};
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return {};
  // Upper case is what normalRecoveryCode produces too, so a new code passes through it unchanged.
  return hexOf(raw.data(), raw.size(), "0123456789ABCDEF");
}

std::string normalRecoveryCode(std::string_view typed) {
  std::string latin = i18n::toLatinDigits(typed);
  std::string out;
  out.reserve(latin.size());
  std::string_view s = latin;
  for (std::size_t i = 0; i < s.size();) {
    // Blanks and hyphens the code may have been written with, also the Unicode no-break
    // space (U+00A0), the dashes U+2010–U+2015 and the minus sign U+2212.
    if (isAsciiBlank(s[i]) || s[i] == '-') {
      ++i;
      continue;
    }
    // At the last byte substr gives a single character, so the comparison fails without reading
    // past the end.
    if (s.substr(i, 2) == "\xC2\xA0") {
      i += 2;
      continue;
    }
    if (s.size() - i >= 3 && s[i] == '\xE2') {
      unsigned char b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
      // For example, the non-breaking hyphen U+2011 is E2 80 91 and falls in the first range;
      // U+2212 is E2 88 92.
      if ((b1 == 0x80 && b2 >= 0x90 && b2 <= 0x95) || (b1 == 0x88 && b2 == 0x92)) {
        i += 3;
        continue;
      }
    }
    // Bytes of other multi-byte characters are copied one by one and lie outside a to z, so they
    // come out unchanged.
    char c = s[i++];
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

void setPinIterationsForTest(int iterations) { testIterations = iterations; }

}  // namespace veldo::locks
