// The readers of operation bodies: what counts as absent, where the bounds fall.
#include "core/api/body_fields.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/i18n/messages.hpp"

namespace veldo::api {
namespace {

// Returns a fixed word when nothing is thrown, so a reader that wrongly accepts a value fails the
// comparison with the expected message. Other exceptions pass through.
std::string refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const FieldRefused& e) {
    return e.message();
  }
  return "accepted";
}

TEST(BodyFields, NumbersAbsentBlankOrBegunReadAsZeroAndBoundsAreInclusive) {
  // The language is set first because the expected messages and labels depend on it.
  i18n::setCurrentLang(i18n::Lang::en);
  JsonObject body{
      {"blank", "  "}, {"point", "٫"}, {"null", nullptr}, {"max", kMaxAmount}, {"over", "1,000,000,000,001"},
      {"json", 1e308}, {"flag", true}, {"neg", "-۱۲"}};
  EXPECT_EQ(bodyAmount(body, "missing"), 0);
  EXPECT_EQ(bodyAmount(body, "blank"), 0);
  EXPECT_EQ(bodyAmount(body, "point"), 0);
  EXPECT_EQ(bodyAmount(body, "null"), 0);
  EXPECT_EQ(bodyAmount(body, "max"), kMaxAmount);
  EXPECT_EQ(bodyAmount(body, "neg"), -12);  // the sign is kept; handlers refuse negatives where they must
  // One above the limit, typed with separators: it must be read as a number and then refused for
  // its size.
  EXPECT_EQ(refusal([&] { bodyAmount(body, "over"); }), tooLargeMessage("over", kMaxAmount));
  // A finite JSON number meets the same limit as typed text.
  EXPECT_EQ(refusal([&] { bodyNumber(body, "json"); }), tooLargeMessage("json", kMaxNumber));
  EXPECT_EQ(refusal([&] { bodyNumber(body, "flag"); }), i18n::t("errors.badRequest"));
  EXPECT_EQ(tooLargeMessage("amount", kMaxAmount), "Amount: The number is too large (at most 1,000,000,000,000).");
}

// The accepted name is 200 letters in 400 bytes, so a byte count would refuse it; one letter more
// must fail.
TEST(BodyFields, TextBoundsCountCharactersNotBytes) {
  i18n::setCurrentLang(i18n::Lang::en);
  std::string persian;
  for (std::size_t i = 0; i < kMaxNameChars; ++i) persian += "ب";  // two bytes each
  JsonObject body{{"name", persian}, {"longer", persian + "ب"}};
  EXPECT_EQ(bodyName(body, "name"), persian);
  EXPECT_EQ(refusal([&] { bodyName(body, "longer"); }), tooLongMessage("longer", kMaxNameChars));
  EXPECT_EQ(tooLongMessage("name", kMaxNameChars), "Name: The text is too long (at most 200 characters).");
}

}  // namespace
}  // namespace veldo::api
