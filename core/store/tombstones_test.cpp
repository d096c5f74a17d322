/*
 * Checks deletion markers and the deletion outbox through the store they are staged into. Each
 * test stages its changes in a Batch, commits, and compares what the store then holds. The
 * fixture's fixed clock makes the stamps predictable, and moving it by one second shows which
 * entry was touched.
 */
#include "core/store/tombstones.hpp"

#include <gtest/gtest.h>

#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"

namespace veldo::store {
namespace {

using testing::obj;
using testing::StoreTest;

TEST_F(StoreTest, RemovingAPersonLeavesATombstoneUnderItsName) {
  ASSERT_TRUE(store().writeJson("veldo:main:persons", JsonArray{obj(R"({"name":"Ali","balance":0})")}));
  // Copied before the removal, because the identity and the outbox's `data` both come from the
  // record.
  JsonObject person = store().readList("veldo:main:persons")[0].as_object();
  Batch b(store());
  b.remove("veldo:main:persons", idOf("persons", person));
  addTombstone(b, "main", "persons", idOf("persons", person), b.time());
  queueDeletion(b, "main", "persons", idOf("persons", person), person);
  ASSERT_TRUE(b.commit());

  EXPECT_EQ(store().recordCount("veldo:main:persons"), 0u);
  EXPECT_EQ(
      toJsonText(readTombstones(store())),
      R"({"main\npersons\nAli":{"wid":"main","store":"persons","id":"Ali","updatedAt":"2024-03-01T08:15:30.123Z"}})");
  EXPECT_EQ(readText(kDeletionOutboxKey),
            R"([{"wid":"main","store":"persons","id":"Ali","data":{"name":"Ali","balance":0},)"
            R"("updatedAt":"2024-03-01T08:15:30.123Z"}])");
}

TEST_F(StoreTest, TombstonesComposeInOneBatchAndCanBeDroppedOrTouched) {
  Batch b(store());
  addTombstones(b, "main", "products", {"p1", "p2"}, "2024-01-01T00:00:00.000Z");
  addTombstone(b, "w_2", "products", "p1", "2024-01-02T00:00:00.000Z");
  // The empty list returns before anything is staged, so this time never reaches the map.
  addTombstones(b, "main", "products", {}, "ignored");
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(readTombstones(store()).size(), 3u);

  setTime(testing::kTestMs + 1000);
  Batch t(store());
  touchTombstone(t, tombstoneKey("main", "products", "p2"));
  touchTombstone(t, tombstoneKey("main", "products", "missing"));
  dropTombstones(t, {tombstoneKey("main", "products", "p1")});
  ASSERT_TRUE(t.commit());
  JsonObject map = readTombstones(store());
  // Three markers minus main's p1. The p1 of w_2 has a different key and stays, and touching the
  // missing one adds nothing.
  EXPECT_EQ(map.size(), 2u);
  EXPECT_FALSE(map.contains(tombstoneKey("main", "products", "missing")));
  EXPECT_EQ(jsonString(map.at(tombstoneKey("main", "products", "p2")).as_object(), "updatedAt"),
            "2024-03-01T08:15:31.123Z");
}

TEST_F(StoreTest, DamagedTombstonesReadAsEmptyAndAreReplacedOnWrite) {
  // Valid JSON, but an array where a map is expected, so it reads as empty without a parse error.
  ASSERT_TRUE(store().writeText(std::string(kTombstonesKey), "[1,2]"));
  EXPECT_TRUE(readTombstones(store()).empty());
  Batch b(store());
  addTombstone(b, "main", "tasks", "t1", b.time());
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(readTombstones(store()).size(), 1u);
}

TEST_F(StoreTest, DeletionOutboxKeepsTheNewest500) {
  Batch b(store());
  // All 503 go through one batch, so each call must see the entries staged before it. Trimming
  // drops ex0, ex1 and ex2, which leaves ex3 in front.
  for (int i = 0; i < 503; ++i) queueDeletion(b, "main", "expenses", "ex" + std::to_string(i), JsonObject{});
  ASSERT_TRUE(b.commit());
  JsonArray outbox = store().readList(kDeletionOutboxKey);
  ASSERT_EQ(outbox.size(), 500u);
  EXPECT_EQ(jsonString(outbox.front().as_object(), "id"), "ex3");
  EXPECT_EQ(jsonString(outbox.back().as_object(), "id"), "ex502");
}

}  // namespace
}  // namespace veldo::store
