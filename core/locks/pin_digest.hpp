#pragma once
// How PINs and recovery codes are kept: never as typed, only as a salted slow digest.
//
// A stored digest is the plain text `pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>`:
// PBKDF2-HMAC-SHA-256 over the UTF-8 text with a random 16-byte salt of its own and a
// 32-byte result, all hex in lower case. Anything else (an empty text, a bare 64-hex
// digest of an older form, a damaged field) is no digest: it matches nothing.
#include <string>
#include <string_view>

namespace veldo::locks {

// The iterations new digests get. Checks use the count stored with each digest.
inline constexpr int kPinIterations = 310000;

// A fresh digest of the text with a new random salt; empty when the random source or
// the derivation fails.
std::string digestSecret(std::string_view text);

// Whether the stored text has the digest form (it says nothing about what it matches).
bool isDigest(std::string_view stored);

// True when the stored text is a digest and the text derives to the same hash (compared
// in constant time); false otherwise, also on any failure of the derivation.
bool matchesDigest(std::string_view stored, std::string_view text);

// A PIN as it is checked and stored: trimmed, Persian and Arabic-Indic digits as ASCII.
std::string normalPin(std::string_view typed);
// Exactly four ASCII digits (after normalPin).
bool validNewPin(std::string_view pin);

// A new recovery code: 16 characters of 0–9 and A–F (8 random bytes in upper-case hex);
// empty when the random source fails.
std::string newRecoveryCode();
// A recovery code as it is checked: Persian digits as ASCII, blanks and hyphens removed
// (the page shows the code in groups of four), upper case.
std::string normalRecoveryCode(std::string_view typed);

// Lowers the iterations of new digests so that tests stay fast; 0 restores the default.
void setPinIterationsForTest(int iterations);

}  // namespace veldo::locks
