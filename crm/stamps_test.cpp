/*
 * Exercises the stamp card functions on plain JSON lists, without a store: filling and clearing a
 * card, reading damaged records, and clamping the goal.
 */
#include <gtest/gtest.h>

#include "crm/stamps.hpp"

namespace veldo::crm {
namespace {

JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }

TEST(Stamps, TheGoalFillsTheCardAndFurtherStampsAreRefused) {
  JsonArray cards;
  for (int i = 1; i <= 8; ++i) {
    // The padded name used for adding and the bare one used for reading must reach the same card.
    ASSERT_TRUE(addStamp(cards, " Sara ", 8, "T" + std::to_string(i))) << i;
    EXPECT_EQ(stampCount(cards, "Sara"), i);
  }
  EXPECT_FALSE(addStamp(cards, "Sara", 8, "T9"));
  EXPECT_EQ(toJsonText(cards), R"([{"id":"Sara","name":"Sara","n":8,"updatedAt":"T8"}])");

  // A goal lowered under a card's count leaves the card full, not over-filled further.
  EXPECT_FALSE(addStamp(cards, "Sara", 5, "T"));

  EXPECT_TRUE(resetStamps(cards, "Sara", "R"));
  EXPECT_EQ(toJsonText(cards), R"([{"id":"Sara","name":"Sara","n":0,"updatedAt":"R"}])");
  // A refused reset must leave updatedAt alone too, which is why a count of 0 returns false.
  EXPECT_FALSE(resetStamps(cards, "Sara", "R2")) << "nothing left to clear";
  EXPECT_FALSE(resetStamps(cards, "Nobody", "R2"));
  EXPECT_FALSE(addStamp(cards, "  ", 8, "T"));
  EXPECT_EQ(cards.size(), 1u);
}

TEST(Stamps, DamagedCardsCountAsEmptyOrAreIgnored) {
  const JsonArray stored = list(R"([
    {"id":"x","name":5,"n":3},
    {"id":"Ali","name":"Ali","n":-2},
    {"id":"Reza","name":"Reza","n":"4"},
    {"id":"Mina","name":"Mina","n":2.7},
    "junk"
  ])");
  // The record with a numeric name and the bare string are dropped, leaving three cards.
  JsonArray cards = loadStamps(stored);
  EXPECT_EQ(cards.size(), 3u);
  EXPECT_EQ(stampCount(cards, "Ali"), 0);
  EXPECT_EQ(stampCount(cards, "Reza"), 0);
  EXPECT_EQ(stampCount(cards, "Mina"), 2);
  // Adding starts from the count as read, so the stored -2 becomes 1, not -1.
  ASSERT_TRUE(addStamp(cards, "Ali", 8, "T"));
  EXPECT_EQ(stampCount(cards, "Ali"), 1);
}

TEST(Stamps, GoalIsAWholeNumberFromOneToTwenty) {
  struct Case {
    const char* stored;
    int goal;
  };
  // Values that are not numbers give 8, while numbers are floored and clamped: 5.7 gives 5, -3
  // gives 1 and 25 gives 20.
  const Case cases[] = {{"null", 8}, {"\"12\"", 8}, {"true", 8}, {"0", 1},   {"-3", 1},
                        {"1", 1},    {"5.7", 5},    {"20", 20},  {"25", 20}, {"12", 12}};
  for (const auto& c : cases) EXPECT_EQ(readStampGoal(*parseJsonText(c.stored)), c.goal) << c.stored;
}

}  // namespace
}  // namespace veldo::crm
