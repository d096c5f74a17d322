/*
 * Exercises digests, PIN reading and recovery codes through the public functions of
 * pin_digest.hpp. The tests share a fixture that lowers the iteration count, and the expected
 * digest prefixes contain that lowered count. Malformed digests are built by taking a good one
 * apart and spoiling one field at a time, so a refusal points to that field.
 */
#include "core/locks/pin_digest.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <set>
#include <string>

namespace veldo::locks {
namespace {

class PinDigestTest : public ::testing::Test {
 protected:
  void SetUp() override { setPinIterationsForTest(1000); }
  // The count is global to the process, so it is put back for whatever test runs next.
  void TearDown() override { setPinIterationsForTest(0); }
};

// Builds a plain SHA-256 in lower-case hex, 64 characters without scheme, count or salt.
std::string sha256Hex(std::string_view text) {
  unsigned char out[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  std::string hex;
  for (unsigned char c : out) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

TEST_F(PinDigestTest, DigestsAreSaltedSlowAndMatchOnlyTheirText) {
  std::string a = digestSecret("1234");
  std::string b = digestSecret("1234");
  // Searching backwards from position 0 can match just at the start, which makes this a prefix
  // test.
  ASSERT_EQ(a.rfind("pbkdf2-sha256$1000$", 0), 0u) << a;
  // That is 19 characters of prefix, 32 of salt, one separator and 64 of hash, 116 in all.
  ASSERT_EQ(a.size(), std::string("pbkdf2-sha256$1000$").size() + 32 + 1 + 64);
  EXPECT_NE(a, b);  // a salt of its own each time
  EXPECT_TRUE(isDigest(a));
  EXPECT_TRUE(matchesDigest(a, "1234"));
  EXPECT_TRUE(matchesDigest(b, "1234"));
  for (const char* other : {"12345", "123", "", "1234 ", "4321"}) EXPECT_FALSE(matchesDigest(a, other)) << other;

  // A digest made with the default count still checks after the test count changes: the
  // count stored with it is used.
  setPinIterationsForTest(2000);
  EXPECT_TRUE(matchesDigest(a, "1234"));
}

TEST_F(PinDigestTest, AnythingButTheDigestFormMatchesNothing) {
  std::string good = digestSecret("1234");
  // The first '$' is at index 13, so the search from 14 finds the one after the count, at 18, and
  // the salt begins at 19.
  std::string salt = good.substr(good.find('$', 14) + 1, 32);
  std::string hash = good.substr(good.rfind('$') + 1);
  std::string upper = hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& stored : {
           sha256Hex("qirum-lok:1234"),  // the bare unsalted form
           sha256Hex("1234"), std::string(),
           "pbkdf2-sha256$1000$" + salt,                         // no hash
           "pbkdf2-sha256$1000$" + salt + "$" + hash + "$",      // trailing field
           "pbkdf2-sha256$0$" + salt + "$" + hash,               // no iterations
           "pbkdf2-sha256$01000$" + salt + "$" + hash,           // padded count
           "pbkdf2-sha256$99999999$" + salt + "$" + hash,        // beyond the cap
           "pbkdf2-sha1$1000$" + salt + "$" + hash,              // another scheme
           "pbkdf2-sha256$1000$" + salt + "$" + upper,           // upper-case hex
           "pbkdf2-sha256$1000$" + salt.substr(2) + "$" + hash,  // short salt
       }) {
    EXPECT_FALSE(isDigest(stored)) << stored;
    EXPECT_FALSE(matchesDigest(stored, "1234")) << stored;
    // The first entry is the hash of this very text, so it would match if bare hashes were still
    // compared.
    EXPECT_FALSE(matchesDigest(stored, "qirum-lok:1234")) << stored;
  }
}

TEST_F(PinDigestTest, NewPinsAreExactlyFourDigitsAfterTrimmingAndLocalDigits) {
  struct Case {
    const char* typed;
    bool valid;
  };
  // "-123" has the right length and fails on its first character, while "12 34" keeps its inner
  // blank and is five bytes long.
  for (const Case& c :
       {Case{"1234", true}, Case{" 0007\n", true}, Case{"۱۲۳۴", true}, Case{"١٢٣٤", true}, Case{"123", false},
        Case{"12345", false}, Case{"12a4", false}, Case{"12 34", false}, Case{"", false}, Case{"-123", false}}) {
    EXPECT_EQ(validNewPin(normalPin(c.typed)), c.valid) << c.typed;
  }
}

TEST_F(PinDigestTest, RecoveryCodesAreSixteenUpperHexAndReadLeniently) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string code = newRecoveryCode();
    ASSERT_EQ(code.size(), 16u);
    for (char c : code) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << code;
    seen.insert(code);
  }
  // Twenty codes of 64 random bits practically never collide, so a repeat means the random bytes
  // are not being used.
  EXPECT_EQ(seen.size(), 20u);

  // The literal is split after the escapes because a hex escape takes in all hex digits that
  // follow: "\xA0" directly before "cd34" would be read as one longer escape.
  for (const char* typed : {"AB12CD34EF56AB78", "ab12cd34ef56ab78", "  ab12 cd34 ef56 ab78\t", "AB12-CD34-EF56-AB78",
                            "ab12\xC2\xA0"
                            "cd34\xE2\x80\x91"
                            "ef56 - ab78",
                            "AB۱۲CD۳۴EF۵۶AB۷۸"})
    EXPECT_EQ(normalRecoveryCode(typed), "AB12CD34EF56AB78") << typed;
  // Other characters stay, so that they make the code wrong rather than vanish.
  EXPECT_EQ(normalRecoveryCode("AB12.CD34"), "AB12.CD34");
}

}  // namespace
}  // namespace veldo::locks
