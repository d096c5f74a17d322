#pragma once
// Random numbers for what must not be guessed (invoice letters, coupon codes): drawn
// from OpenSSL, never from the id generator. Rules that draw take a RandomSource, so
// that a test can give its own sequence.
#include <cstdint>
#include <functional>

namespace veldo::store {

using RandomSource = std::function<std::uint32_t()>;

// A uniformly random 32-bit number (the system's entropy when OpenSSL has none to give).
std::uint32_t secureRandom();

}  // namespace veldo::store
