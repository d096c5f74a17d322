#pragma once
// For the signature and updater tests: a minisign key pair made on the spot with
// OpenSSL, and the public-key and signature files written the way minisign writes them.
// The private key lives only in memory for the length of a test.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/store/base64.hpp"

namespace veldo::host::testing {

using store::encodeBase64;

inline std::string blake2b512(std::string_view data) {
  std::string digest(64, '\0');
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_blake2b512(),
             nullptr);
  return digest;
}

class TestSigner {
 public:
  // A fresh Ed25519 key with a random key id, or with the given 8-byte id (to make a
  // different key that claims the same id).
  explicit TestSigner(std::string keyId = "") : keyId_(std::move(keyId)) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key_) != 1) {
      EVP_PKEY_CTX_free(ctx);
      throw std::runtime_error("Ed25519 key generation failed");
    }
    EVP_PKEY_CTX_free(ctx);
    if (keyId_.empty()) {
      keyId_.assign(8, '\0');
      RAND_bytes(reinterpret_cast<unsigned char*>(keyId_.data()), 8);
    }
  }
  ~TestSigner() { EVP_PKEY_free(key_); }
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  const std::string& keyId() const { return keyId_; }

  // The key line: base64 of "Ed", the key id and the public key.
  std::string keyLine() const {
    std::string raw(32, '\0');
    size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &length);
    return encodeBase64("Ed" + keyId_ + raw);
  }

  // The public-key file as `minisign -G` writes it.
  std::string publicKeyFile() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string id;
    for (size_t i = keyId_.size(); i-- > 0;) {
      auto byte = static_cast<unsigned char>(keyId_[i]);
      id += digits[byte >> 4];
      id += digits[byte & 0xf];
    }
    return "untrusted comment: minisign public key " + id + "\n" + keyLine() + "\n";
  }

  // The public-key file in base64, the form of the build setting.
  std::string publicKeyBase64() const { return encodeBase64(publicKeyFile()); }

  // The Ed25519 signature of `data`.
  std::string rawSign(std::string_view data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string sig(64, '\0');
    size_t length = sig.size();
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) == 1 &&
              EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &length,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) throw std::runtime_error("Ed25519 signing failed");
    return sig;
  }

  // The `.minisig` file of `message`: prehashed ("ED", minisign's default) or not ("Ed").
  std::string sign(std::string_view message, bool prehashed = true,
                   const std::string& trustedComment = "timestamp:1700000000\tfile:veldo\thashed") const {
    std::string sig = prehashed ? rawSign(blake2b512(message)) : rawSign(message);
    return "untrusted comment: signature from minisign secret key\n" +
           encodeBase64((prehashed ? "ED" : "Ed") + keyId_ + sig) + "\ntrusted comment: " + trustedComment + "\n" +
           encodeBase64(rawSign(sig + trustedComment)) + "\n";
  }

 private:
  EVP_PKEY* key_ = nullptr;
  std::string keyId_;
};

}  // namespace veldo::host::testing
