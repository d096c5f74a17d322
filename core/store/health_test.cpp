#include "core/store/health.hpp"

#include <gtest/gtest.h>

#include "core/store/test_support.hpp"

namespace veldo::store {
namespace {

using testing::StoreTest;

TEST_F(StoreTest, QuotaMarkerStaysUntilTheStoreIsNoLongerStrained) {
  EXPECT_TRUE(storageHealth(store()).ok);
  // 2 × (key + text) ≥ 4000000: strained.
  ASSERT_TRUE(store().writeText("veldo:big", std::string(2000000, 'x')));
  store().failWritesForTest(WriteFailure::Quota);
  EXPECT_FALSE(store().writeJson("veldo:settings", JsonObject{}));
  store().failWritesForTest(WriteFailure::None);
  EXPECT_EQ(readText("veldo:storage:quota"), "2024-03-01T08:15:30.123Z");

  auto health = storageHealth(store());
  EXPECT_TRUE(health.quota);
  EXPECT_TRUE(health.strained);
  EXPECT_FALSE(health.ok);
  EXPECT_GE(health.bytes, kStrainedBytes);
  EXPECT_TRUE(store().has("veldo:storage:quota"));

  ASSERT_TRUE(store().removeKey("veldo:big"));
  health = storageHealth(store());
  EXPECT_FALSE(health.quota);
  EXPECT_FALSE(health.strained);
  EXPECT_TRUE(health.ok);
  EXPECT_FALSE(store().has("veldo:storage:quota"));
  EXPECT_EQ(toJsonText(toJson(health)), R"({"ok":true,"quota":false,"strained":false,"bytes":)" +
                                            std::to_string(measureStore(store()).bytes) + "}");
}

}  // namespace
}  // namespace veldo::store
