/*
 * Checks a message against a minisign public key and signature file, both given as text. The
 * parsers turn the text into fixed-size fields, checking every length before they copy, and
 * verify() then tests the key id, the signature of the message and the signature of the trusted
 * comment, in that order. Parsers report through an optional error string, verify() through its
 * result, where an empty string means success. Base64 comes from the store, the cryptography from
 * OpenSSL.
 */
#include "host/minisign.hpp"

#include "core/store/base64.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace veldo::host::minisign {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// The space at the end belongs to the prefix: what follows is signed text and must be taken
// exactly.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Two bytes of algorithm, eight of key id, then the key: 42 in all. A signature has the same head,
// so in both the id starts at 2 and the payload at 10.
constexpr size_t kKeyBytes = 2 + 8 + 32;
constexpr size_t kSignatureBytes = 2 + 8 + 64;

void fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
}

// The lines of a text file; a "\r" before each "\n" is dropped, and so are empty lines
// at the end (files usually end with a line break).
std::vector<std::string_view> splitLines(std::string_view text) {
  // "a\r\n\nb\n" gives "a", "" and "b": an empty line in the middle stays and counts towards the
  // line totals the parsers demand. The views point into text, which must outlive them.
  std::vector<std::string_view> lines;
  while (true) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string_view trimBlanks(std::string_view s) {
  constexpr std::string_view blanks = " \t\r\n";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// Reads N bytes without looking at the length of from, so callers check the decoded size first.
template <size_t N>
void copyBytes(std::array<std::uint8_t, N>& to, std::string_view from) {
  std::copy_n(reinterpret_cast<const std::uint8_t*>(from.data()), N, to.begin());
}

std::optional<PublicKey> parseKeyLine(std::string_view line, std::string* error) {
  auto bytes = store::decodeBase64(line);
  if (!bytes) {
    fail(error, "public key line is not valid base64");
    return std::nullopt;
  }
  if (bytes->size() != kKeyBytes) {
    fail(error, "public key line has " + std::to_string(bytes->size()) + " bytes, expected 42");
    return std::nullopt;
  }
  // Keys are marked "Ed" whichever way the message is signed; "ED" occurs only in signatures.
  if (bytes->compare(0, 2, "Ed") != 0) {
    fail(error, "public key algorithm is not Ed25519");
    return std::nullopt;
  }
  PublicKey key;
  copyBytes(key.keyId, std::string_view(*bytes).substr(2, 8));
  copyBytes(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

std::optional<PublicKey> parseKeyFile(std::string_view text, std::string* error) {
  auto lines = splitLines(text);
  if (lines.size() != 2) {
    fail(error, "public key file has " + std::to_string(lines.size()) + " lines, expected 2");
    return std::nullopt;
  }
  if (!lines[0].starts_with(kUntrustedPrefix)) {
    fail(error, "public key file does not start with an untrusted comment");
    return std::nullopt;
  }
  return parseKeyLine(lines[1], error);
}

using PKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Ed25519 does its own hashing, so no digest is named and the data goes in with one call. OpenSSL
// returns 1 only for a match and 0 or a negative number otherwise, hence the comparisons with 1. A
// null key or context ends the chain early and counts as a refusal.
bool ed25519Verify(const std::array<std::uint8_t, 32>& publicKey, const std::array<std::uint8_t, 64>& signature,
                   std::string_view data) {
  PKeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()),
               EVP_PKEY_free);
  MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = pkey && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
            EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                             reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
  ERR_clear_error();  // a refused signature leaves an entry in OpenSSL's error queue
  return ok;
}

std::optional<std::string> blake2b512(std::string_view data) {
  // Sized for the largest digest OpenSSL may write, then cut to the 64 bytes actually used.
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_blake2b512(),
                 nullptr) != 1 ||
      length != 64) {
    ERR_clear_error();
    return std::nullopt;
  }
  digest.resize(length);
  return digest;
}

}  // namespace

// The id is stored with its lowest byte first, so it is printed from the last byte down. Bytes 2A
// 01 followed by six zeros give "000000000000012A", then "12A".
std::string keyIdText(const KeyId& id) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = id.size(); i-- > 0;) {
    text += digits[id[i] >> 4];
    text += digits[id[i] & 0xf];
  }
  // minisign prints the id as a number: no leading zeros.
  std::size_t lead = text.find_first_not_of('0');
  return lead == std::string::npos ? std::string("0") : text.substr(lead);
}

// Takes three forms: a key file, its bare key line, or a whole key file encoded in base64 once
// more. The plain prefix is tried first, then the decoded size. The forms cannot be confused, as
// the key line of a file alone takes 56 characters, more than the 42 bytes of a key.
std::optional<PublicKey> parsePublicKey(std::string_view text, std::string* error) {
  text = trimBlanks(text);
  if (text.empty()) {
    fail(error, "no public key");
    return std::nullopt;
  }
  if (text.starts_with(kUntrustedPrefix)) return parseKeyFile(text, error);
  auto decoded = store::decodeBase64(text);
  if (!decoded) {
    fail(error, "public key is not valid base64");
    return std::nullopt;
  }
  if (decoded->size() == kKeyBytes) return parseKeyLine(text, error);
  if (std::string_view(*decoded).starts_with(kUntrustedPrefix)) return parseKeyFile(*decoded, error);
  fail(error, "public key is neither a minisign key file nor a key line");
  return std::nullopt;
}

std::optional<Signature> parseSignature(std::string_view text, std::string* error) {
  auto lines = splitLines(text);
  if (lines.size() != 4) {
    fail(error, "signature file has " + std::to_string(lines.size()) + " lines, expected 4");
    return std::nullopt;
  }
  if (!lines[0].starts_with(kUntrustedPrefix)) {
    fail(error, "signature file does not start with an untrusted comment");
    return std::nullopt;
  }
  auto bytes = store::decodeBase64(lines[1]);
  if (!bytes || bytes->size() != kSignatureBytes) {
    fail(error, "signature line is not base64 of 74 bytes");
    return std::nullopt;
  }
  Signature sig;
  // "ED" signs the BLAKE2b-512 digest of the message, "Ed" the message itself; verify() chooses
  // its input by this flag.
  if (bytes->compare(0, 2, "ED") == 0) {
    sig.prehashed = true;
  } else if (bytes->compare(0, 2, "Ed") == 0) {
    sig.prehashed = false;
  } else {
    fail(error, "signature algorithm is neither Ed nor ED");
    return std::nullopt;
  }
  copyBytes(sig.keyId, std::string_view(*bytes).substr(2, 8));
  copyBytes(sig.signature, std::string_view(*bytes).substr(10, 64));
  if (!lines[2].starts_with(kTrustedPrefix)) {
    fail(error, "third line of the signature file is not a trusted comment");
    return std::nullopt;
  }
  sig.trustedComment = lines[2].substr(kTrustedPrefix.size());
  auto global = store::decodeBase64(lines[3]);
  if (!global || global->size() != 64) {
    fail(error, "global signature is not base64 of 64 bytes");
    return std::nullopt;
  }
  copyBytes(sig.globalSignature, *global);
  return sig;
}

std::string verify(const PublicKey& key, const Signature& signature, std::string_view message) {
  // Comparing ids first lets a wrong key be reported with both ids instead of as a plain mismatch.
  if (signature.keyId != key.keyId)
    return "signed with key " + keyIdText(signature.keyId) + ", expected key " + keyIdText(key.keyId);
  std::optional<std::string> digest;
  if (signature.prehashed) {
    digest = blake2b512(message);
    if (!digest) return "BLAKE2b-512 is not available";
  }
  if (!ed25519Verify(key.key, signature.signature, digest ? std::string_view(*digest) : message))
    return "signature does not match";
  // The global signature covers the 64 raw signature bytes followed by the comment, so a comment
  // that was edited or taken from another signature is refused.
  std::string global(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  global += signature.trustedComment;
  if (!ed25519Verify(key.key, signature.globalSignature, global)) return "trusted comment signature does not match";
  return "";
}

// The key is parsed first, so when both texts are bad the key's error is returned.
std::string verify(std::string_view publicKeyText, std::string_view signatureText, std::string_view message) {
  std::string error;
  auto key = parsePublicKey(publicKeyText, &error);
  if (!key) return error;
  auto sig = parseSignature(signatureText, &error);
  if (!sig) return error;
  return verify(*key, *sig, message);
}

}  // namespace veldo::host::minisign
