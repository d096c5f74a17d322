#include "core/store/base64.hpp"

#include <gtest/gtest.h>

namespace veldo::store {
namespace {

TEST(Base64, DecodesOnlyCanonicalStandardBase64AndRoundTrips) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmE=", "fooba"},
      {"+/+/", "\xfb\xff\xbf"},
      {"Zg=", std::nullopt},       // not a multiple of four
      {"Zh==", std::nullopt},      // unused bits set
      {"Zm9=", std::nullopt},      // unused bits set
      {"Z===", std::nullopt},      // three padding characters
      {"Zg==Zm9v", std::nullopt},  // padding in the middle
      {"Zm=v", std::nullopt},      // padding before a digit
      {"Zm9v\n", std::nullopt},    // blanks are not skipped
      {"Zm 9", std::nullopt},
      {"-_-_", std::nullopt},  // the URL alphabet
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeBase64(c.text), c.bytes) << c.text;
    if (c.bytes) {
      EXPECT_EQ(encodeBase64(*c.bytes), c.text);
    }
  }
  EXPECT_EQ(decodeBase64("Zm9v", 3), "foo");
  EXPECT_EQ(decodeBase64("Zm9vYg==", 3), std::nullopt);  // more than allowed
}

}  // namespace
}  // namespace veldo::store
