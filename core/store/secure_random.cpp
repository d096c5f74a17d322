#include "core/store/secure_random.hpp"

#include <openssl/rand.h>

#include <random>

namespace veldo::store {

std::uint32_t secureRandom() {
  std::uint32_t v = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) == 1) return v;
  static std::random_device device;  // only when OpenSSL has no entropy to give
  return device();
}

}  // namespace veldo::store
