/*
 * Tests the home dashboard's rules from the hour and the stored order up to the finished view. The
 * greeting and order tests work on plain values, while the view test needs a store holding the
 * order and visibility settings. It also sets a card source, which lives outside the store and so
 * has its own cleanup.
 */
#include "core/shell/home.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "core/shell/home_cards.hpp"
#include "core/store/test_support.hpp"

namespace veldo::shell {
namespace {

std::vector<std::string> defaultOrder() {
  std::vector<std::string> out;
  for (const auto& c : kHomeCards) out.emplace_back(c.key);
  return out;
}

TEST(HomeGreeting, FollowsTheLocalHour) {
  const char* expected[24] = {
      "home.night",   "home.night",   "home.night",   "home.night",   "home.night",   "home.morning",
      "home.morning", "home.morning", "home.morning", "home.morning", "home.morning", "home.morning",
      "home.noon",    "home.noon",    "home.noon",    "home.noon",    "home.noon",    "home.evening",
      "home.evening", "home.evening", "home.night",   "home.night",   "home.night",   "home.night",
  };
  // The array index is the hour, so the greeting changes at 5, 12, 17 and 20; a failure prints the
  // hour.
  for (int h = 0; h < 24; ++h) EXPECT_EQ(greetingKey(h), expected[h]) << h;
}

TEST(HomeOrder, KeepsKnownStoredKeysAndAppendsTheMissingOnes) {
  EXPECT_EQ(effectiveHomeOrder(nullptr), defaultOrder());
  EXPECT_EQ(effectiveHomeOrder(*parseJsonText(R"({"lows":1})")), defaultOrder());

  // "old" is no card, 7 is not text and the second "lows" is a repeat. That leaves lows, stats,
  // chart, and the nine missing cards follow in default order.
  auto order = effectiveHomeOrder(*parseJsonText(R"(["lows","old",7,"stats","lows","chart"])"));
  std::vector<std::string> expected{"lows",   "stats", "chart",  "today", "notif", "rems",
                                    "settle", "leads", "rhythm", "tasks", "birth", "salary"};
  EXPECT_EQ(order, expected);
}

TEST(HomeOrder, MoveSwapsWithTheNeighbourAndStopsAtTheEnds) {
  auto order = defaultOrder();
  auto down = moveHomeCard(order, "stats", 1);
  ASSERT_TRUE(down);
  EXPECT_EQ((*down)[0], "today");
  EXPECT_EQ((*down)[1], "stats");

  // A move past either end gives back the unchanged order, not an empty result; empty is kept for
  // an unknown key or a direction such as 2.
  EXPECT_EQ(moveHomeCard(order, "stats", -1), order);
  EXPECT_EQ(moveHomeCard(order, "lows", 1), order);
  auto up = moveHomeCard(order, "lows", -1);
  ASSERT_TRUE(up);
  EXPECT_EQ((*up)[10], "lows");
  EXPECT_EQ((*up)[11], "salary");

  EXPECT_FALSE(moveHomeCard(order, "nope", 1));
  EXPECT_FALSE(moveHomeCard(order, "stats", 2));
}

class HomeViewTest : public store::testing::StoreTest {
 protected:
  // The source table is static and outlives this test's store, so the "lows" source must be taken
  // out or later tests in the process would find it. The null function counts as empty and erases
  // the entry.
  void TearDown() override {
    setHomeCardSource("lows", nullptr);
    StoreTest::TearDown();
  }
};

TEST_F(HomeViewTest, OnlyCardsWithASourceAreAvailable) {
  store().writeJson(kHomeOrderKey, *parseJsonText(R"(["lows"])"));
  store().writeJson(kHomeCfgKey, *parseJsonText(R"({"stats":false,"today":true})"));
  EXPECT_FALSE(setHomeCardSource("nope", [](store::Store&) { return Json(1); }));
  ASSERT_TRUE(setHomeCardSource("lows", [](store::Store&) -> std::optional<Json> { return Json(JsonArray{1, 2}); }));

  auto view = homeView(store(), 13);
  EXPECT_EQ(jsonString(view, "greetingKey"), "home.noon");
  const auto& cards = view.at("cards").as_array();
  ASSERT_EQ(cards.size(), 12u);
  EXPECT_EQ(toJsonText(cards[0]), R"({"key":"lows","label":")" + i18n::t("home.lowsTitle") +
                                      R"(","visible":true,"available":true,"data":[1,2]})");
  // Index 0 is "lows", the one card given a source here. The stored order names nothing else, so
  // stats and today come next at 1 and 2.
  for (std::size_t i = 1; i < cards.size(); ++i) EXPECT_FALSE(cards[i].at("available").as_bool());
  EXPECT_FALSE(cards[1].at("visible").as_bool());  // stats
  EXPECT_TRUE(cards[2].at("visible").as_bool());   // today
}

}  // namespace
}  // namespace veldo::shell
