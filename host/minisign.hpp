#pragma once
// Checking minisign signatures (the updater refuses any package whose signature does not
// verify against the key built into the program).
//
// A public key is the two-line file `minisign -G` writes,
//   untrusted comment: minisign public key <id>
//   <base64 of "Ed" · 8-byte key id · 32-byte Ed25519 key>
// and a signature is the four-line `.minisig` file,
//   untrusted comment: <text>
//   <base64 of "Ed" or "ED" · 8-byte key id · 64-byte signature>
//   trusted comment: <text>
//   <base64 of the 64-byte global signature>
// where "Ed" signs the message itself and "ED" (minisign's default) signs its BLAKE2b-512
// hash, and the global signature signs the signature followed by the trusted comment, so
// that the comment cannot be changed either. Ed25519 and BLAKE2b come from OpenSSL 3.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veldo::host::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED": the signature covers the BLAKE2b-512 of the message
  KeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};
};

// Reads a public key given as the build setting carries it (the whole public-key file,
// base64), as the bare key line (what `minisign -G` prints for `-P`) or as the file's
// text. Nothing, with the reason in `error`, when it is none of these.
std::optional<PublicKey> parsePublicKey(std::string_view text, std::string* error = nullptr);

// Reads a `.minisig` file's text ("\r\n" line ends are accepted).
std::optional<Signature> parseSignature(std::string_view text, std::string* error = nullptr);

// Empty when `signature` is a valid signature of `message` by `key`; else the reason.
std::string verify(const PublicKey& key, const Signature& signature, std::string_view message);

// The same from the texts: empty when the key and the signature file parse, the key ids
// match, the signature verifies and the global signature verifies; else the reason.
std::string verify(std::string_view publicKeyText, std::string_view signatureText, std::string_view message);

// The key id as minisign prints it: the bytes in reverse order as upper-case hex, without
// leading zeros.
std::string keyIdText(const KeyId& id);

}  // namespace veldo::host::minisign
