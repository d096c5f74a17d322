// The stored language and currency, and the interface's calls for them.
#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/base_api/i18n_api.hpp"
#include "core/i18n/lang_store.hpp"
#include "core/i18n/money.hpp"
#include "core/store/test_support.hpp"

namespace veldo::i18n {
namespace {

class Locale : public store::testing::StoreTest {
 protected:
  void TearDown() override {
    // The current language is shared by the whole process, so it is put back for the tests that
    // follow.
    setCurrentLang(Lang::en);
    StoreTest::TearDown();
  }
  Json call(std::string_view name, const Json& body = JsonObject{}) {
    // The context is made anew for each call, but events_ belongs to the fixture, so a test can
    // still see what earlier calls published.
    api::Context ctx{store(), events_};
    return registry_.call(ctx, name, body);
  }
  void SetUp() override {
    StoreTest::SetUp();
    loadLocale(store());  // as at start, on the fresh store
    registerI18nApi(registry_);
  }
  api::EventHub events_;
  api::Registry registry_;
};

TEST_F(Locale, StoredLanguageIsEnglishUnlessValid) {
  struct Case {
    const char* stored;  // nullptr: absent
    Lang lang;
  } cases[] = {{nullptr, Lang::en},  {"fa", Lang::fa}, {"ar", Lang::ar}, {"en", Lang::en},
               {"\"fa\"", Lang::en}, {"FA", Lang::en}, {"", Lang::en}};
  for (const auto& c : cases) {
    if (c.stored)
      store().writeText("veldo:ui:lang", c.stored);
    else
      store().removeKey("veldo:ui:lang");
    // Starts from a language other than the expected one in all cases but "ar", so a loadLocale
    // that left the language alone would fail. The quoted and upper-case forms fall back to
    // English because only the exact plain code counts.
    setCurrentLang(Lang::ar);
    loadLocale(store());
    EXPECT_EQ(currentLang(), c.lang) << (c.stored ? c.stored : "absent");
    // Chosen means that the key is present, not that its text is valid: "FA" loads as English and
    // still counts as chosen.
    EXPECT_EQ(languageChosen(store()), c.stored != nullptr);
  }
}

TEST_F(Locale, CurrencyFollowsTheLanguageUntilAKnownCodeIsStored) {
  store().writeText("veldo:ui:lang", "fa");
  store().writeText("veldo:currency", "XYZ");
  loadLocale(store());
  // The stored XYZ is not a known code, so the currency comes from the language: IRT for Persian,
  // then AED once the language is Arabic.
  EXPECT_EQ(currentCurrency(), "IRT");
  setCurrentLang(Lang::ar);
  EXPECT_EQ(currentCurrency(), "AED");
  EXPECT_FALSE(setCurrency(store(), "XYZ"));
  // The refused code is the same as the stored one, so this shows only that the key was not
  // removed or replaced by a default.
  EXPECT_EQ(readText("veldo:currency"), "XYZ");
  EXPECT_TRUE(setCurrency(store(), "EUR"));
  EXPECT_EQ(readText("veldo:currency"), "EUR");
  EXPECT_EQ(currentCurrency(), "EUR");
  EXPECT_EQ(formatMoney(10), "۱۰ €");
  EXPECT_EQ(defaultCurrency(Lang::en), "USD");
}

TEST_F(Locale, SetLangStoresPlainTextAndSwitches) {
  EXPECT_TRUE(setLang(store(), Lang::fa));
  EXPECT_EQ(readText("veldo:ui:lang"), "fa");
  EXPECT_EQ(currentLang(), Lang::fa);
  // A refused write changes nothing.
  store().failWritesForTest(store::WriteFailure::Error);
  // The current language may change only after the write succeeds; otherwise the running language
  // and the stored one would differ until the next load.
  EXPECT_FALSE(setLang(store(), Lang::ar));
  EXPECT_FALSE(setCurrency(store(), "USD"));
  EXPECT_EQ(currentLang(), Lang::fa);
}

TEST_F(Locale, CatalogCallGivesLanguageDirectionAndTexts) {
  Json reply = call("i18n.catalog");
  EXPECT_EQ(reply.at("ok"), true);
  EXPECT_EQ(reply.at("lang"), "en");
  EXPECT_EQ(reply.at("dir"), "ltr");
  EXPECT_EQ(reply.at("langChosen"), false);
  EXPECT_EQ(reply.at("catalog").at("app").at("title"), "Veldo");
  EXPECT_EQ(reply.at("currency"), "USD");
  EXPECT_EQ(reply.at("currencies").as_array().size(), 16u);
  EXPECT_EQ(reply.at("currencies").as_array()[1].at("name"), "Toman");
}

TEST_F(Locale, SetLangCallStoresAndAsksPagesToReload) {
  auto seq = events_.lastSeq();
  Json reply = call("i18n.setLang", JsonObject{{"lang", "ar"}});
  EXPECT_EQ(reply.at("ok"), true);
  EXPECT_EQ(reply.at("dir"), "rtl");
  EXPECT_EQ(readText("veldo:ui:lang"), "ar");
  auto events = events_.waitAfter(seq, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events.front().name, "reload");
  Json catalogReply = call("i18n.catalog");
  EXPECT_EQ(catalogReply.at("lang"), "ar");
  EXPECT_EQ(catalogReply.at("langChosen"), true);

  // Unknown languages and currencies are refused in the current language; nothing changes.
  for (const Json& body : {Json(JsonObject{{"lang", "de"}}), Json(JsonObject{}), Json(JsonObject{{"lang", 1}})}) {
    Json bad = call("i18n.setLang", body);
    EXPECT_EQ(bad.at("ok"), false);
    EXPECT_EQ(std::string_view(bad.at("error").as_string()), t(Lang::ar, "errors.badRequest"));
  }
  EXPECT_EQ(call("i18n.setCurrency", JsonObject{{"code", "XYZ"}}).at("ok"), false);
  EXPECT_EQ(readText("veldo:ui:lang"), "ar");
  EXPECT_EQ(readText("veldo:currency"), "<absent>");
  // Just the one successful setLang raised the sequence; the refused calls published nothing.
  EXPECT_EQ(events_.lastSeq(), seq + 1);

  EXPECT_EQ(call("i18n.setCurrency", JsonObject{{"code", "KWD"}}).at("currency"), "KWD");
  EXPECT_EQ(readText("veldo:currency"), "KWD");
}

TEST_F(Locale, TodayCall) {
  setTime(1710882000000);  // 2024-03-19T21:00:00Z
  // The zone decides the date: at 21:00 UTC it is still 19 March, the last day of 1402, while
  // three hours further east it would already be 20 March, 1403/01/01.
  setenv("TZ", "UTC0", 1);
  // The C library may keep the zone it read earlier, so a changed TZ is applied explicitly, here
  // and after the variable is removed.
  tzset();
  Json reply = call("i18n.today");
  EXPECT_EQ(reply.at("today"), "1402/12/29");
  EXPECT_EQ(reply.at("text"), "2024/03/19");
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace veldo::i18n
