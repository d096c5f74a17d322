/*
 * Drives the settings operations by name through a real registry, with JSON text as input, and
 * checks three things together: the reply, the text left in the store and the events published.
 * The fixture's store and event hub last for the whole test, so each call sees what earlier ones
 * wrote. Events are read through a moving position, which lets a test ask what happened since it
 * last looked.
 */
#include "core/settings/settings_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/settings/settings_record.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::settings {
namespace {

class SettingsApiTest : public store::testing::StoreTest {
 protected:
  // The language is fixed to English because the tests compare formatted numbers and translated
  // names literally.
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerSettingsApi(registry_);
  }
  // Each call gets a new context over the same store and hub. The body must be valid JSON, as the
  // parse result is dereferenced unchecked, and the reply must be an object.
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    api::Context ctx{store(), events_};
    return registry_.call(ctx, name, *parseJsonText(body)).as_object();
  }
  // Returns the names of events newer than `seen_` and moves it forward, so a second call without
  // new events gives an empty list.
  std::vector<std::string> eventNames() {
    std::vector<std::string> out;
    for (const auto& e : events_.waitAfter(seen_, 0)) {
      seen_ = e.seq;
      out.push_back(e.name);
    }
    return out;
  }
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }

  api::Registry registry_;
  api::EventHub events_;
  std::uint64_t seen_ = 0;
};

TEST_F(SettingsApiTest, UpdateWritesTheWholeRecordAndAnnouncesTheView) {
  // 1.7 is clamped to 1, and the two fields not given appear with their defaults. Accent and
  // compactAll land under their own keys, not in the record.
  auto reply = call("settings.update", R"({"volume":1.7,"theme":"light","accent":"blue","compactAll":true})");
  ASSERT_TRUE(reply.at("ok").as_bool()) << error(reply);
  EXPECT_EQ(readText(kSettingsKey), R"({"soundEnabled":true,"volume":1,"theme":"light","fontSize":"m"})");
  EXPECT_EQ(readText("veldo:ui:accent"), R"("blue")");
  EXPECT_EQ(readText("veldo:ui:compactAll"), "true");
  const JsonObject& view = reply.at("view").as_object();
  EXPECT_EQ(view.at("accent"), Json("blue"));
  EXPECT_EQ(view.at("volumeText"), Json("100%"));
  // One "pref" for each of the two preferences given, then the single "settings" event; theme and
  // volume raise no "pref" of their own.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"pref", "pref", "settings"}));

  // A separate read must give the same view, which shows the reply was built from what was stored.
  EXPECT_EQ(toJsonText(call("settings.get").at("view")), toJsonText(view));
}

TEST_F(SettingsApiTest, BadValuesAreRefusedAndNothingIsWritten) {
  // The last body pairs a good theme with a null flag: one bad field must stop the good one from
  // being written too.
  for (const char* body : {R"({"volume":"0.3"})", R"({"theme":"blue"})", R"({"fontSize":"xl"})", R"({"accent":"red"})",
                           R"({"soundEnabled":"no"})", R"({"contrast":1})", R"({"theme":"light","themeAuto":null})"}) {
    EXPECT_EQ(error(call("settings.update", body)), i18n::t("settings.badValue")) << body;
  }
  EXPECT_FALSE(store().has(kSettingsKey));
  EXPECT_FALSE(store().has("veldo:ui:themeAuto"));
  EXPECT_TRUE(eventNames().empty());

  // In turn: a module that cannot be hidden, a missing flag, and both fields missing.
  for (const char* body : {R"({"module":"accounting","hidden":true})", R"({"module":"hall"})", "{}"})
    EXPECT_EQ(error(call("modules.setHidden", body)), i18n::t("settings.badValue")) << body;
  for (const char* body : {R"({"profile":"custom"})", R"({"profile":"bar"})", "{}"})
    EXPECT_EQ(error(call("modules.applyProfile", body)), i18n::t("settings.badValue")) << body;

  // From here the input is valid, so the call gets as far as the commit. The answer is then the
  // generic error, and still no event.
  store().failWritesForTest(store::WriteFailure::Error);
  EXPECT_EQ(error(call("settings.update", R"({"theme":"light"})")), i18n::t("errors.generic"));
  EXPECT_TRUE(eventNames().empty());
}

TEST_F(SettingsApiTest, ModuleOperationsReturnTheNewView) {
  auto reply = call("modules.applyProfile", R"({"profile":"service"})");
  ASSERT_TRUE(reply.at("ok").as_bool());
  EXPECT_EQ(toJsonText(reply.at("view").at("hiddenModules")), R"(["products","inventory","hall"])");
  // Showing one module again keeps the rest of the preset's list, but the profile no longer
  // matches a preset and reads "custom".
  reply = call("modules.setHidden", R"({"module":"products","hidden":false})");
  EXPECT_EQ(toJsonText(reply.at("view").at("hiddenModules")), R"(["inventory","hall"])");
  EXPECT_EQ(reply.at("view").at("profile"), Json("custom"));
  // Module operations announce only the whole view, once per call.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"settings", "settings"}));
}

TEST_F(SettingsApiTest, OverviewCountsEachWorkspaceFromTheStore) {
  auto branch = store::createWorkspace(store(), "Branch");
  ASSERT_TRUE(branch);
  store::Batch batch(store());
  // Main adds up to 1500.25 - 0.125 = 1500.125. Record "c" has no stock, so it adds nothing to the
  // sum yet still counts as a product.
  batch.put(store::workspaceKey("main", "products"), store::testing::obj(R"({"id":"a","stock":1500.25})"));
  batch.put(store::workspaceKey("main", "products"), store::testing::obj(R"({"id":"b","stock":-0.125})"));
  batch.put(store::workspaceKey("main", "products"), store::testing::obj(R"({"id":"c"})"));
  batch.put(store::workspaceKey(branch->id, "products"), store::testing::obj(R"({"id":"d","stock":2})"));
  ASSERT_TRUE(batch.commit());

  auto reply = call("workspaces.overview");
  ASSERT_TRUE(reply.at("ok").as_bool());
  const JsonArray& rows = reply.at("rows").as_array();
  ASSERT_EQ(rows.size(), 2u);
  // The main workspace's default name is shown in the interface language.
  EXPECT_EQ(toJsonText(rows[0]), R"({"id":"main","name":"Main warehouse","current":true,"products":3,"stock":1500.125,)"
                                 R"("productsText":"3","stockText":"1,500.125"})");
  EXPECT_EQ(rows[1].at("current"), Json(false));
  EXPECT_EQ(rows[1].at("products"), Json(1));
  // 1500.125 from main plus 2 from the branch.
  EXPECT_EQ(reply.at("totalStock"), Json(1502.125));
  EXPECT_EQ(reply.at("totalText"), Json("1,502.125"));
}

}  // namespace
}  // namespace veldo::settings
