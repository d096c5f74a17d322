/*
 * Checks the workspace functions against the exact text they leave in the store. Most tests write
 * raw JSON under the `veldo:` keys, call one function, then compare both its result and the stored
 * text, which shows that foreign fields survive and that nothing else was touched. The expected
 * `createdAt` values are literals, so these tests need the fixture's clock to stand at that
 * moment.
 */
#include "core/store/workspaces.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"

namespace veldo::store {
namespace {

using testing::StoreTest;

constexpr const char* kDefaultList =
    R"([{"id":"main","name":"انبار اصلی","nameEn":"Main warehouse","createdAt":"2024-03-01T08:15:30.123Z"}])";

TEST_F(StoreTest, ADamagedWorkspaceListIsRebuilt) {
  // In order: no key at all, text that does not parse, a value of the wrong kind, an empty array,
  // and an array where no element is an object with an id.
  const char* damaged[] = {nullptr, "{", "{}", "[]", "[1,{\"name\":\"x\"}]"};
  for (const char* text : damaged) {
    store().removeKey("veldo:warehouses");
    if (text) {
      ASSERT_TRUE(store().writeText("veldo:warehouses", text));
    }
    // Set anew in each round, since the repair in the round before left "main" here and the last
    // check would pass without a reset.
    ASSERT_TRUE(store().writeText("veldo:currentWarehouse", "w_gone"));
    auto list = listWorkspaces(store());
    ASSERT_EQ(list.size(), 1u) << (text ? text : "missing");
    EXPECT_EQ(list[0].id, "main");
    EXPECT_EQ(list[0].name, "انبار اصلی");
    EXPECT_EQ(readText("veldo:warehouses"), kDefaultList);
    EXPECT_EQ(currentWorkspace(store()), "main");
  }
}

TEST_F(StoreTest, OnlyTheProgramsDefaultWorkspaceNameIsShownTranslated) {
  struct Case {
    Workspace ws;
    i18n::Lang lang;
    const char* shown;
  } cases[] = {
      {{"main", " انبار اصلی ", "", ""}, i18n::Lang::en, "Main warehouse"},
      {{"main", "انبار اصلی", "", ""}, i18n::Lang::fa, "انبار اصلی"},
      {{"main", "Shop", "", ""}, i18n::Lang::en, "Shop"},             // renamed: as typed
      {{"w_2", "انبار اصلی", "", ""}, i18n::Lang::en, "انبار اصلی"},  // typed by the user
  };
  // The language is shared beyond this test, so it is put back at the end. EXPECT in the loop,
  // unlike ASSERT, lets a mismatch still reach that line.
  i18n::Lang before = i18n::currentLang();
  for (const auto& c : cases) {
    i18n::setCurrentLang(c.lang);
    EXPECT_EQ(workspaceShownName(c.ws), c.shown) << c.ws.id << " " << c.ws.name;
  }
  i18n::setCurrentLang(before);
}

TEST_F(StoreTest, CreatingAWorkspaceTrimsItsNameAndKeepsOtherFields) {
  ASSERT_TRUE(store().writeText("veldo:warehouses", R"([{"id":"main","name":"A","extra":[1]}])"));
  EXPECT_FALSE(createWorkspace(store(), " \u00A0\t"));
  // The no-break space takes two bytes and the plain one a third, so trimming starts the name at
  // byte 3; at the end it drops the line feed and one space. The space inside the name stays.
  auto created = createWorkspace(store(), "\u00A0 شعبه دو \n");
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->id.starts_with("w_"));
  EXPECT_EQ(created->name, "شعبه دو");
  EXPECT_EQ(created->nameEn, "شعبه دو");
  // Also proves that the refused blank name above added nothing: there are just two elements, and
  // `extra` is still in the first.
  EXPECT_EQ(readText("veldo:warehouses"),
            R"([{"id":"main","name":"A","extra":[1]},{"id":")" + created->id +
                R"(","name":"شعبه دو","nameEn":"شعبه دو","createdAt":"2024-03-01T08:15:30.123Z"}])");
  EXPECT_FALSE(store().has(workspaceKey(created->id, "products")));  // stores appear on first write
}

TEST_F(StoreTest, DeletingAWorkspaceRemovesExactlyItsKeys) {
  // "w_12" begins with "w_1", so a prefix without its closing colon would take the keys of both.
  ASSERT_TRUE(store().writeText("veldo:warehouses", R"([{"id":"main"},{"id":"w_1"},{"id":"w_12"}])"));
  ASSERT_TRUE(setCurrentWorkspace(store(), "w_1"));
  Batch b(store());
  // Three keys for each workspace: a list of records, a document and a plain text key with one
  // more colon in its name. The counts of 3 below rest on this.
  for (const char* wid : {"main", "w_1", "w_12"}) {
    b.put(workspaceKey(wid, "products"), JsonObject{{"id", "p"}});
    b.writeJson(workspaceKey(wid, "lists"), JsonObject{});
    b.writeText(std::string("veldo:") + wid + ":invoiceseq:1403", "7");
  }
  ASSERT_TRUE(b.commit());

  // An unknown id returns before a batch is made, so the data for the next call is still complete.
  EXPECT_FALSE(deleteWorkspace(store(), "w_9"));
  ASSERT_TRUE(deleteWorkspace(store(), "w_1"));
  EXPECT_TRUE(store().keys("veldo:w_1:").empty());
  EXPECT_EQ(store().keys("veldo:w_12:").size(), 3u);
  EXPECT_EQ(store().keys("veldo:main:").size(), 3u);
  EXPECT_EQ(readText("veldo:warehouses"), R"([{"id":"main"},{"id":"w_12"}])");
  // "w_1" was current; the first element left with an id is "main", so that takes over.
  EXPECT_EQ(currentWorkspace(store()), "main");
  EXPECT_FALSE(store().has("veldo:tombstones"));
  reopen();
  EXPECT_TRUE(store().keys("veldo:w_1:").empty());
  EXPECT_EQ(store().recordCount("veldo:w_12:products"), 1u);

  // Deleting a workspace that is not current leaves the current one alone.
  ASSERT_TRUE(deleteWorkspace(store(), "w_12"));
  EXPECT_EQ(currentWorkspace(store()), "main");
}

TEST_F(StoreTest, LegacyStoresMoveToTheMainWorkspaceOnce) {
  const std::string products = R"([{"id":"p1","name":"Tea"}])";
  const std::string persons = R"([{"name":"Ali"},{"name":"Ali"}])";  // kept even when not rows
  ASSERT_TRUE(store().writeText("veldo:products", products));
  ASSERT_TRUE(store().writeText("veldo:persons", persons));
  ASSERT_TRUE(migrateLegacy(store()));
  EXPECT_EQ(readText("veldo:main:products"), products);
  EXPECT_EQ(readText("veldo:main:persons"), persons);
  EXPECT_EQ(readText("veldo:products"), products);  // the old keys stay
  EXPECT_EQ(readText("veldo:warehouses"), kDefaultList);
  EXPECT_EQ(readText("veldo:currentWarehouse"), "main");
  EXPECT_FALSE(store().has("veldo:main:transactions"));

  // The old store changes after the move. A second run must not copy it again, or it would
  // overwrite what the main workspace holds by now.
  ASSERT_TRUE(store().writeText("veldo:products", "[]"));
  EXPECT_FALSE(migrateLegacy(store()));
  EXPECT_EQ(readText("veldo:main:products"), products);
}

}  // namespace
}  // namespace veldo::store
