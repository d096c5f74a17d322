/*
 * Checks the parts beneath the settings operations directly: the record, the preferences, the
 * module lists, the time-based theme, the view and the reading of stock from a record's text. Most
 * cases put raw text into the store or parser, including damaged text, and compare what is read or
 * written back. The store tests run in one store from top to bottom, so later expectations build
 * on earlier writes.
 */
#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "core/settings/auto_theme.hpp"
#include "core/settings/modules.hpp"
#include "core/settings/preferences.hpp"
#include "core/settings/record_stock.hpp"
#include "core/settings/settings_record.hpp"
#include "core/settings/settings_view.hpp"
#include "core/store/test_support.hpp"

namespace veldo::settings {
namespace {

using store::testing::StoreTest;

TEST(SettingsRecord, DamagedFieldsReadAsTheirDefaults) {
  struct Case {
    const char* stored;
    const char* read;
  };
  // Wrong types fall back to the default field by field, while a number out of range is clamped: 7
  // reads as 1 and -3 as 0. Matching is exact, so "Light" with a capital is not a theme.
  const Case cases[] = {
      {"null", R"({"soundEnabled":true,"volume":0.5,"theme":"dark","fontSize":"m"})"},
      {"[1,2]", R"({"soundEnabled":true,"volume":0.5,"theme":"dark","fontSize":"m"})"},
      {R"({"soundEnabled":false,"volume":0.25,"theme":"light","fontSize":"l"})",
       R"({"soundEnabled":false,"volume":0.25,"theme":"light","fontSize":"l"})"},
      {R"({"soundEnabled":"false","volume":"0.2","theme":"Light","fontSize":"xl"})",
       R"({"soundEnabled":true,"volume":0.5,"theme":"dark","fontSize":"m"})"},
      {R"({"soundEnabled":0,"volume":7,"theme":null,"fontSize":"s"})",
       R"({"soundEnabled":true,"volume":1,"theme":"dark","fontSize":"s"})"},
      {R"({"volume":-3})", R"({"soundEnabled":true,"volume":0,"theme":"dark","fontSize":"m"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(toJsonText(toJson(settingsOf(*parseJsonText(c.stored)))), c.read) << c.stored;
}

class SettingsStoreTest : public StoreTest {};

TEST_F(SettingsStoreTest, StartRepairsTheRecordAndUnreadableTextGivesDefaults) {
  store().writeText(kSettingsKey, "{not json");
  startSettings(store());
  EXPECT_EQ(readText(kSettingsKey), R"({"soundEnabled":true,"volume":0.5,"theme":"dark","fontSize":"m"})");

  // The valid theme survives the repair, the missing fields are filled in, and the unknown field
  // "extra" is dropped because only known fields are written.
  store().writeText(kSettingsKey, R"({"theme":"light","extra":1})");
  startSettings(store());
  EXPECT_EQ(readText(kSettingsKey), R"({"soundEnabled":true,"volume":0.5,"theme":"light","fontSize":"m"})");
}

TEST_F(SettingsStoreTest, PreferencesReadOnlyExactValues) {
  Preferences p = loadPreferences(store());
  EXPECT_EQ(p.accent, "silver");
  EXPECT_FALSE(p.themeAuto || p.contrast || p.compactAll);

  store().writeText(kAccentKey, R"("gold")");
  store().writeText(kThemeAutoKey, "true");
  // The text "true" in quotes and the number 1 are not the JSON value true, so both flags stay
  // off.
  store().writeText(kContrastKey, R"("true")");
  store().writeText(kCompactAllKey, "1");
  p = loadPreferences(store());
  EXPECT_EQ(p.accent, "gold");
  EXPECT_TRUE(p.themeAuto);
  EXPECT_FALSE(p.contrast);
  EXPECT_FALSE(p.compactAll);

  store().writeText(kAccentKey, R"("red")");
  EXPECT_EQ(loadPreferences(store()).accent, "silver");
  // Without quotes the text does not parse, so even a permitted accent name gives the default.
  store().writeText(kAccentKey, "gold");  // not JSON
  EXPECT_EQ(loadPreferences(store()).accent, "silver");
}

TEST_F(SettingsStoreTest, ProfilesAndHidingModules) {
  EXPECT_EQ(moduleProfile(store()), "cafe");
  EXPECT_TRUE(hiddenModules(store()).empty());

  // Only the four hideable modules count, each once, in menu order.
  store().writeText(kHiddenModulesKey, R"(["hall","settings",3,"products","hall"])");
  // "settings" and 3 are skipped and the second "hall" is dropped. "products" comes first although
  // it was stored after "hall".
  EXPECT_EQ(hiddenModules(store()), (std::vector<std::string>{"products", "hall"}));
  EXPECT_TRUE(isModuleHidden(store(), "hall"));
  EXPECT_FALSE(isModuleHidden(store(), "settings"));
  // An object is not a list, so nothing counts as hidden even though it names a module.
  store().writeText(kHiddenModulesKey, R"({"hall":true})");
  EXPECT_TRUE(hiddenModules(store()).empty());

  // The profile is kept as bare text, unlike the accent, so "shop" with JSON quotes is not
  // recognised, nor is a different case.
  for (const char* stored : {"", "Shop", "\"shop\"", "other"}) {
    store().writeText(kProfileKey, stored);
    EXPECT_EQ(moduleProfile(store()), "cafe") << stored;
  }

  ASSERT_TRUE(applyModuleProfile(store(), "service"));
  EXPECT_EQ(readText(kHiddenModulesKey), R"(["products","inventory","hall"])");
  EXPECT_EQ(readText(kProfileKey), "service");
  // A preset replaces the whole list instead of adding to it: "products" and "inventory" are
  // visible again.
  ASSERT_TRUE(applyModuleProfile(store(), "shop"));
  EXPECT_EQ(readText(kHiddenModulesKey), R"(["hall"])");

  // The new module goes before "hall", following menu order and not the order of hiding. Any
  // single change also turns the profile to "custom".
  ASSERT_TRUE(setModuleHidden(store(), "services", true));
  EXPECT_EQ(readText(kHiddenModulesKey), R"(["services","hall"])");
  EXPECT_EQ(moduleProfile(store()), "custom");
  ASSERT_TRUE(setModuleHidden(store(), "hall", false));
  // Showing a module that is already visible succeeds and changes nothing.
  ASSERT_TRUE(setModuleHidden(store(), "hall", false));
  EXPECT_EQ(readText(kHiddenModulesKey), R"(["services"])");

  ASSERT_TRUE(applyModuleProfile(store(), "cafe"));
  EXPECT_EQ(readText(kHiddenModulesKey), "[]");
  EXPECT_EQ(moduleProfile(store()), "cafe");

  // "custom" has no list of its own to apply, and "accounting" is not hideable; both are refused
  // before the store is made to fail.
  EXPECT_FALSE(applyModuleProfile(store(), "custom"));
  EXPECT_FALSE(setModuleHidden(store(), "accounting", true));
  // After a failed write both the list and the profile must still be the old ones, not one new and
  // one old.
  store().failWritesForTest(store::WriteFailure::Error);
  EXPECT_FALSE(setModuleHidden(store(), "hall", true));
  EXPECT_EQ(readText(kHiddenModulesKey), "[]");
  EXPECT_EQ(moduleProfile(store()), "cafe");
}

TEST(AutoTheme, LightFromSevenToBeforeNineteen) {
  struct Case {
    int minutes;
    const char* theme;
  };
  // Both edges are tested to the minute: 07:00 is the first light minute and 18:59 the last. The
  // loop runs each case with either chosen theme, since the rule overrides both.
  const Case cases[] = {{6 * 60 + 59, "dark"},
                        {7 * 60, "light"},
                        {18 * 60 + 59, "light"},
                        {19 * 60, "dark"},
                        {0, "dark"}};
  for (const auto& c : cases) {
    EXPECT_EQ(effectiveTheme("dark", true, c.minutes), c.theme) << c.minutes;
    EXPECT_EQ(effectiveTheme("light", true, c.minutes), c.theme) << c.minutes;
  }
  // Without the rule the chosen theme stands at any hour.
  EXPECT_EQ(effectiveTheme("light", false, 23 * 60), "light");
  EXPECT_EQ(effectiveTheme("dark", false, 12 * 60), "dark");
}

TEST_F(SettingsStoreTest, ViewCarriesTheRulesAndLocalTexts) {
  // 0.755 makes 75.5 percent, which rounds up to 76. The stored theme is dark, but 08:00 falls in
  // the light hours.
  store().writeText(kSettingsKey, R"({"volume":0.755,"theme":"dark"})");
  store().writeText(kThemeAutoKey, "true");
  i18n::setCurrentLang(i18n::Lang::fa);
  JsonObject view = settingsView(store(), 8 * 60);
  EXPECT_EQ(view.at("effectiveTheme"), Json("light"));
  EXPECT_EQ(view.at("volumeText"), Json("۷۶٪"));
  EXPECT_EQ(view.at("profile"), Json("cafe"));
  // The language is set back to English for the last two checks and for whatever runs after this
  // test.
  i18n::setCurrentLang(i18n::Lang::en);
  EXPECT_EQ(volumeText(0.5), "50%");
  EXPECT_EQ(volumeText(0), "0%");
}

TEST(RecordStock, OnlyTheTopLevelNumberCounts) {
  struct Case {
    const char* text;
    std::optional<double> stock;
  };
  // Nested "stock" fields, the word inside a string value and a top-level array must not count. A
  // number in quotes gives nothing, and a key spelled with an escape still matches.
  const Case cases[] = {
      {R"({"id":"p1","stock":12.5})", 12.5},
      {R"({"id":"p1","recipe":[{"stock":99}],"meta":{"stock":7},"stock":-2})", -2.0},
      {R"({"name":"say \"stock\":","stock":3})", 3.0},
      {R"({"id":"p1","stock":"4"})", std::nullopt},
      {R"({"id":"p1"})", std::nullopt},
      {R"([{"stock":1}])", std::nullopt},
      {R"({"st\u006fck":5})", 5.0},
  };
  for (const auto& c : cases) EXPECT_EQ(stockOfRecordText(c.text), c.stock) << c.text;
}

}  // namespace
}  // namespace veldo::settings
