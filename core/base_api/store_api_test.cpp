/*
 * Sends JSON requests through a registry holding the store's operations and checks three things
 * together: the reply, what the store then holds, and the events published. The fixture gives each
 * test its own registry and event hub beside the store that StoreTest sets up. Events are read
 * through a cursor that moves forward, so a check for one event, or for none, covers everything
 * published since the last read.
 */
#include "core/base_api/store_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/test_support.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::store {
namespace {

class StoreApiTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    registerStoreApi(registry_);
  }
  // The body must be valid JSON and the reply an object, since neither is checked before use. The
  // context is built anew for each call, but it refers to the same store and event hub.
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    api::Context ctx{store(), events_};
    return registry_.call(ctx, name, *parseJsonText(body)).as_object();
  }
  // Asks for events after seen_ and moves seen_ to the last one returned, so an event is handed
  // out once. An empty batch leaves the cursor where it was, as back() needs an element.
  std::vector<api::Event> events() {
    auto got = events_.waitAfter(seen_, 0);
    if (!got.empty()) seen_ = got.back().seq;
    return {got.begin(), got.end()};
  }
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }

  api::Registry registry_;
  api::EventHub events_;
  std::uint64_t seen_ = 0;
};

TEST_F(StoreApiTest, PreferencesAreOnlyInterfaceKeys) {
  auto got = call("prefs.get", R"({"key":"veldo:ui:accent","fallback":"blue"})");
  EXPECT_EQ(toJsonText(got), R"({"ok":true,"value":"blue"})");

  auto set = call("prefs.set", R"({"key":"veldo:ui:accent","value":{"c":"red"}})");
  EXPECT_TRUE(set.at("ok").as_bool());
  EXPECT_EQ(readText("veldo:ui:accent"), R"({"c":"red"})");
  auto published = events();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].name, "pref");
  EXPECT_EQ(published[0].data, R"({"key":"veldo:ui:accent","value":{"c":"red"}})");
  EXPECT_EQ(toJsonText(call("prefs.get", R"({"key":"veldo:ui:accent"})")), R"({"ok":true,"value":{"c":"red"}})");

  // Refused for reading and writing alike: a key outside the interface prefix, the prefix with
  // nothing after it, the language key, a key that is not text, and no key at all.
  for (const char* body : {R"({"key":"veldo:pin","value":"1"})", R"({"key":"veldo:ui:","value":1})",
                           R"({"key":"veldo:ui:lang","value":"fa"})", R"({"key":5,"value":1})", "{}"}) {
    EXPECT_EQ(error(call("prefs.get", body)), i18n::t("errors.forbidden")) << body;
    EXPECT_EQ(error(call("prefs.set", body)), i18n::t("errors.forbidden")) << body;
  }
  EXPECT_FALSE(store().has("veldo:pin"));
  EXPECT_FALSE(store().has("veldo:ui:lang"));
  // The idle lock is read like any preference but set only through its own check.
  EXPECT_EQ(error(call("prefs.set", R"({"key":"veldo:ui:autoLockMin","value":0})")), i18n::t("errors.forbidden"));
  EXPECT_FALSE(store().has("veldo:ui:autoLockMin"));
  // The key is allowed here but the value is absent, which is a malformed request rather than a
  // forbidden one.
  EXPECT_EQ(error(call("prefs.set", R"({"key":"veldo:ui:accent"})")), i18n::t("errors.badRequest"));

  // A failed write must publish nothing, or open pages would adopt a value the store does not
  // hold.
  store().failWritesForTest(WriteFailure::Error);
  EXPECT_EQ(error(call("prefs.set", R"({"key":"veldo:ui:accent","value":1})")), i18n::t("errors.generic"));
  EXPECT_TRUE(events().empty());
}

TEST_F(StoreApiTest, StorageHealthReportsTheRecord) {
  auto reply = call("storage.health");
  EXPECT_TRUE(reply.at("ok").as_bool());
  const JsonObject& health = reply.at("health").as_object();
  EXPECT_TRUE(health.at("ok").as_bool());
  EXPECT_FALSE(health.at("strained").as_bool());
}

TEST_F(StoreApiTest, WorkspacesCanBeListedCreatedSwitchedAndDeleted) {
  auto listed = call("workspaces.list");
  EXPECT_EQ(listed.at("workspaces").as_array().size(), 1u);
  EXPECT_EQ(listed.at("current"), Json("main"));

  EXPECT_EQ(error(call("workspaces.create", R"({"name":"  "})")), i18n::t("settings.whNeedName"));
  auto created = call("workspaces.create", R"({"name":" Branch "})");
  ASSERT_TRUE(created.at("ok").as_bool());
  std::string id(jsonString(created.at("workspace").as_object(), "id"));
  EXPECT_EQ(jsonString(created.at("workspace").as_object(), "name"), "Branch");

  // Drains what creation may have published, so the emptiness check below concerns the failed
  // switch alone.
  events();
  EXPECT_EQ(error(call("workspaces.switch", R"({"id":"w_nope"})")), i18n::t("errors.badRequest"));
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(call("workspaces.switch", R"({"id":")" + id + R"("})").at("ok").as_bool());
  EXPECT_EQ(currentWorkspace(store()), id);
  auto published = events();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].name, "reload");

  EXPECT_EQ(error(call("workspaces.delete", R"({"id":"w_nope"})")), i18n::t("errors.badRequest"));
  // The deleted workspace is the current one, so the reply must name the one that takes over; main
  // is then the last left and cannot be deleted.
  auto deleted = call("workspaces.delete", R"({"id":")" + id + R"("})");
  ASSERT_TRUE(deleted.at("ok").as_bool());
  EXPECT_EQ(deleted.at("current"), Json("main"));
  EXPECT_EQ(error(call("workspaces.delete", R"({"id":"main"})")), i18n::t("settings.whLastOne"));
  EXPECT_EQ(listWorkspaces(store()).size(), 1u);
}

}  // namespace
}  // namespace veldo::store
