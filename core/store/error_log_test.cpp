#include "core/store/error_log.hpp"

#include <gtest/gtest.h>

#include "core/store/test_support.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {
namespace {

using testing::StoreTest;

TEST_F(StoreTest, ErrorLogEntriesAreCutAndNewestFirst) {
  // 499 units of text then an emoji (two units): the emoji would cross 500 and is left out.
  std::string message = std::string(499, 'a') + "😀tail";
  logError(store(), "render", message, std::string_view("line1\nline2\nline3\nline4"));
  logError(store(), "api", std::string(600, 'x') + "ش");
  JsonArray log = readErrorLog(store());
  ASSERT_EQ(log.size(), 2u);
  const JsonObject& newest = log[0].as_object();
  EXPECT_EQ(jsonString(newest, "source"), "api");
  EXPECT_EQ(jsonString(newest, "message"), std::string(500, 'x'));
  EXPECT_FALSE(newest.contains("stack"));
  const JsonObject& older = log[1].as_object();
  EXPECT_EQ(jsonString(older, "at"), "2024-03-01T08:15:30.123Z");
  EXPECT_EQ(jsonString(older, "message"), std::string(499, 'a'));
  EXPECT_EQ(jsonString(older, "stack"), "line1 | line2 | line3");

  std::string persian;
  for (int i = 0; i < 900; ++i) persian += "ب";
  logError(store(), "x", persian, std::string_view(persian));
  JsonArray after = readErrorLog(store());
  const JsonObject& cut = after[0].as_object();
  EXPECT_EQ(utf16Length(jsonString(cut, "message")), 500u);
  EXPECT_EQ(utf16Length(jsonString(cut, "stack")), 800u);
}

TEST_F(StoreTest, ErrorLogKeepsTheNewest200) {
  for (int i = 0; i < 205; ++i) logError(store(), "s", std::to_string(i));
  JsonArray log = readErrorLog(store());
  ASSERT_EQ(log.size(), 200u);
  EXPECT_EQ(jsonString(log.front().as_object(), "message"), "204");
  EXPECT_EQ(jsonString(log.back().as_object(), "message"), "5");
  clearErrorLog(store());
  EXPECT_TRUE(readErrorLog(store()).empty());
  EXPECT_FALSE(store().has("veldo:errors"));
}

TEST_F(StoreTest, ADamagedErrorLogStartsOverWithoutLoopingIntoItself) {
  ASSERT_TRUE(store().writeText("veldo:errors", "{"));
  EXPECT_TRUE(readErrorLog(store()).empty());
  // Reading the damaged log as JSON reports it, into the log itself: once.
  EXPECT_EQ(store().readJson("veldo:errors", "fb"), Json("fb"));
  JsonArray log = readErrorLog(store());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(jsonString(log[0].as_object(), "message"), "veldo:errors");
}

TEST_F(StoreTest, ErrorLogOutlivesAFailingStore) {
  store().failWritesForTest(WriteFailure::Error);
  EXPECT_FALSE(store().writeJson("veldo:settings", 1));
  logError(store(), "render", "boom");
  EXPECT_EQ(logged("render"), std::vector<std::string>{"boom"});
  EXPECT_EQ(logged("storage.save-failed"), std::vector<std::string>{"veldo:settings: error"});
}

}  // namespace
}  // namespace veldo::store
