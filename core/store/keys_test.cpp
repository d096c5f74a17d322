/*
 * Checks the workspace key layout, record identity and the making of ids. The plain tests call the
 * functions directly and pin the clock where the time part matters, handing nullptr back once the
 * ids are made. The two fixture tests need a store, because the current workspace and the device
 * id are read from it.
 */
#include "core/store/keys.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/store/test_support.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::store {
namespace {

using testing::StoreTest;

TEST(Keys, StoreNamesAndKinds) {
  EXPECT_EQ(kStoreNames.front(), "products");
  EXPECT_EQ(kStoreNames.back(), "yearcloses");
  int entity = 0;
  // Each bool adds 0 or 1, so the sum counts the entity stores: 36 names less the three document
  // stores gives 33.
  for (auto name : kStoreNames) entity += isEntityStore(name);
  EXPECT_EQ(entity, 33);
  for (auto name : {"lists", "cashcounts", "years"}) {
    EXPECT_TRUE(isDocumentStore(name));
    EXPECT_FALSE(isEntityStore(name));
  }
  EXPECT_FALSE(isEntityStore("warehouses"));
}

TEST(Keys, ParsesOnlyWorkspaceStoreKeys) {
  struct Case {
    const char* key;
    const char* workspace;  // nullptr: not a store key
    bool entity;
  };
  // The refused keys differ in how they fail: `invoiceseq:1403` has a part too many,
  // `veldo:products` lacks the workspace, `veldo::products` leaves it empty, and `menuCollapsed`
  // is no store name. `lists` parses but is not an entity store.
  const Case cases[] = {
      {"veldo:main:products", "main", true}, {"veldo:w_lqz3k2a1_4f9k2x:staffAdvances", "w_lqz3k2a1_4f9k2x", true},
      {"veldo:main:lists", "main", false},   {"veldo:main:invoiceseq:1403", nullptr, false},
      {"veldo:products", nullptr, false},    {"veldo:ui:menuCollapsed", nullptr, false},
      {"veldo::products", nullptr, false},   {"other:main:products", nullptr, false},
  };
  for (const auto& c : cases) {
    auto parts = parseStoreKey(c.key);
    EXPECT_EQ(parts.has_value(), c.workspace != nullptr) << c.key;
    if (parts) {
      EXPECT_EQ(parts->workspaceId, c.workspace);
    }
    EXPECT_EQ(isEntityKey(c.key), c.entity) << c.key;
  }
  EXPECT_EQ(workspaceKey("main", "products"), "veldo:main:products");
}

TEST(Keys, IdentityIsTheNameForPersonsAndTheIdElsewhere) {
  JsonObject r{{"id", "x1"}, {"name", "Reza"}};
  EXPECT_EQ(idOf("persons", r), "Reza");
  EXPECT_EQ(idOf("products", r), "x1");
  // A number is not turned into text: id 5 gives an empty identity, not "5".
  EXPECT_EQ(idOf("products", JsonObject{{"id", 5}}), "");
}

TEST(Keys, NewIdHasPrefixTimeAndRandomPart) {
  // 1709280930123 ms is `lt8dqekr` in base 36, so the pinned clock fixes the middle part of the
  // id.
  clock::setForTest([] { return std::int64_t{1709280930123}; });
  std::string id = newId("p");
  clock::setForTest(nullptr);
  EXPECT_TRUE(std::regex_match(id, std::regex("p_lt8dqekr_[0-9a-z]{6}"))) << id;
  EXPECT_TRUE(newId().starts_with("id_"));
  EXPECT_NE(newId("t"), newId("t"));
}

// An import makes thousands of ids in one millisecond: none may repeat, or one record
// would silently replace another in the batch.
TEST(Keys, NewIdsOfOneMillisecondNeverRepeat) {
  clock::setForTest([] { return std::int64_t{1709280930123}; });
  std::set<std::string> ids;
  // Six base-36 characters give about 2.18 billion values, so 200,000 independent draws would be
  // expected to collide about nine times. Passing therefore takes more than plain chance.
  for (int i = 0; i < 200'000; ++i) ids.insert(newId("p"));
  clock::setForTest(nullptr);
  EXPECT_EQ(ids.size(), 200'000u);
}

TEST_F(StoreTest, StoreKeysFollowTheCurrentWorkspace) {
  EXPECT_EQ(storeKey(store(), "products"), "veldo:main:products");
  ASSERT_TRUE(setCurrentWorkspace(store(), "w_2"));
  auto keys = workspaceStoreKeys(store());
  // An assert, so that a short list ends the test before keys[6] is read.
  ASSERT_EQ(keys.size(), 36u);
  EXPECT_EQ(keys[6], "veldo:w_2:transactions");
}

TEST_F(StoreTest, DeviceIdIsMadeOnceAndKept) {
  std::string id = getDeviceId(store());
  EXPECT_TRUE(id.starts_with("dev_"));
  // The stored value is JSON text, hence the quotes around the id.
  EXPECT_EQ(readText("veldo:device"), "\"" + id + "\"");
  reopen();
  EXPECT_EQ(getDeviceId(store()), id);
}

}  // namespace
}  // namespace veldo::store
