/*
 * Runs the tour's functions against a test store and compares the exact stored text, so a lost
 * field or an unwanted rewrite shows up. The cases cover a changed name, a name that needs no
 * write, a damaged record and a failing store.
 */
#include "core/shell/tour.hpp"

#include <gtest/gtest.h>

#include "core/shell/legal.hpp"
#include "core/store/test_support.hpp"

namespace veldo::shell {
namespace {

class TourTest : public store::testing::StoreTest {};

TEST_F(TourTest, FinishStoresAChangedNameAndKeepsTheShopsOtherFields) {
  store().writeJson(kShopKey, *parseJsonText(R"({"name":"Old","phone":"0912","footer":"f"})"));
  ASSERT_TRUE(finishTour(store(), "  New shop "));
  EXPECT_EQ(readText(kShopKey), R"({"name":"New shop","phone":"0912","footer":"f"})");
  EXPECT_EQ(readText(kOnboardedKey), "true");
  EXPECT_TRUE(firstRunState(store()).onboarded);

  ASSERT_TRUE(restartTour(store()));
  EXPECT_FALSE(store().has(kOnboardedKey));
  ASSERT_TRUE(restartTour(store()));  // already absent
}

// Only the shop record is left alone; the tour is still marked as ended.
TEST_F(TourTest, BlankOrUnchangedNameLeavesTheShopAlone) {
  ASSERT_TRUE(finishTour(store(), "   "));
  EXPECT_FALSE(store().has(kShopKey));
  EXPECT_TRUE(store().has(kOnboardedKey));

  store().writeJson(kShopKey, *parseJsonText(R"({"phone":"1","name":"Same"})"));
  ASSERT_TRUE(finishTour(store(), "Same"));
  EXPECT_EQ(readText(kShopKey), R"({"phone":"1","name":"Same"})");

  // A damaged shop value reads as empty and is replaced by a proper record.
  store().writeJson(kShopKey, Json("junk"));
  EXPECT_EQ(shopName(store()), "");
  ASSERT_TRUE(finishTour(store(), "Shop"));
  EXPECT_EQ(readText(kShopKey), R"({"name":"Shop","phone":""})");
}

// The name and the mark share one batch, so neither key may exist after a failure. Two separate
// writes could leave the tour marked as ended with the name lost.
TEST_F(TourTest, FailedWriteChangesNothing) {
  store().failWritesForTest(store::WriteFailure::Error);
  EXPECT_FALSE(finishTour(store(), "Shop"));
  EXPECT_FALSE(store().has(kShopKey));
  EXPECT_FALSE(store().has(kOnboardedKey));
}

}  // namespace
}  // namespace veldo::shell
