#include "core/store/health.hpp"

#include <gtest/gtest.h>

#include "core/store/test_support.hpp"

namespace veldo::store {
namespace {

using testing::StoreTest;

// A full disk is told whatever the size of the data; the marker goes with the next
// commit that lands, and the byte figure is a warning of its own.
TEST_F(StoreTest, QuotaMarkerStaysUntilACommitLandsWhateverTheSize) {
  EXPECT_TRUE(storageHealth(store()).ok);
  store().failWritesForTest(WriteFailure::Quota);
  EXPECT_FALSE(store().writeJson("veldo:settings", JsonObject{}));
  store().failWritesForTest(WriteFailure::None);
  EXPECT_EQ(readText("veldo:storage:quota"), "2024-03-01T08:15:30.123Z");

  auto health = storageHealth(store());
  EXPECT_TRUE(health.quota);
  EXPECT_FALSE(health.strained);
  EXPECT_FALSE(health.ok);
  EXPECT_TRUE(storageHealth(store()).quota) << "reading the health keeps the marker";

  ASSERT_TRUE(store().writeJson("veldo:settings", JsonObject{}));
  health = storageHealth(store());
  EXPECT_FALSE(health.quota);
  EXPECT_TRUE(health.ok);
  EXPECT_FALSE(store().has("veldo:storage:quota"));

  // 2 × (key + text) ≥ 4000000: strained, without any failure.
  ASSERT_TRUE(store().writeText("veldo:big", std::string(2000000, 'x')));
  health = storageHealth(store());
  EXPECT_TRUE(health.strained);
  EXPECT_FALSE(health.quota);
  EXPECT_GE(health.bytes, kStrainedBytes);
  EXPECT_EQ(toJsonText(toJson(health)), R"({"ok":false,"quota":false,"strained":true,"bytes":)" +
                                            std::to_string(measureStore(store()).bytes) + "}");
}

}  // namespace
}  // namespace veldo::store
