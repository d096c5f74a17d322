/*
 * Checks the reminder digest from its pure rules up to the API operations. The first three tests
 * feed JSON or times straight to the rule functions and need no store. The RemindersTest ones put
 * reminders under a test key, from which two registered sources read them, then call either the
 * functions or the named operations and look at the reply and the stored log. Times are passed in
 * or set through the fixture where the result depends on them.
 */
#include "core/settings/reminders.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/settings/notify_rules.hpp"
#include "core/settings/reminders_api.hpp"
#include "core/store/test_support.hpp"

namespace veldo::settings {
namespace {

TEST(NotifyRules, DamagedFieldsReadAsTheirDefaults) {
  struct Case {
    const char* stored;
    const char* read;
  };
  const char* defaults =
      R"({"cheques":true,"settle":true,"installs":true,"birth":true,"salary":true,"followups":true,)"
      R"("rhythm":true,"tasks":true,"memberships":true,"timers":true,"quietFrom":"","quietTo":"","minDebt":0})";
  // The comparison is on JSON text, so the order of the fields counts as well as their values. A
  // record that is not an object, or whose fields have the wrong type, must give the defaults;
  // "cheques" stored as the text "false" therefore still reads as on.
  const Case cases[] = {
      {"null", defaults},
      {"[true]", defaults},
      {R"({"cheques":"false","settle":0,"quietFrom":22,"minDebt":"500"})", defaults},
      {R"({"cheques":false,"timers":false,"quietFrom":"22:00:00","quietTo":"۰۷:۰۰ صبح","minDebt":-4})",
       R"({"cheques":false,"settle":true,"installs":true,"birth":true,"salary":true,"followups":true,)"
       R"("rhythm":true,"tasks":true,"memberships":true,"timers":false,"quietFrom":"22:00","quietTo":"۰۷:۰۰",)"
       R"("minDebt":0})"},
      {R"({"minDebt":250.5})",
       R"({"cheques":true,"settle":true,"installs":true,"birth":true,"salary":true,"followups":true,)"
       R"("rhythm":true,"tasks":true,"memberships":true,"timers":true,"quietFrom":"","quietTo":"","minDebt":250.5})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(toJsonText(toJson(notifyRulesOf(*parseJsonText(c.stored)))), c.read) << c.stored;
}

TEST(NotifyRules, QuietHours) {
  struct Case {
    const char* from;
    const char* to;
    int hour, minute;
    bool quiet;
  };
  // The start is inside the quiet hours and the end is not: 22:00 is quiet, 7:00 is not, and 9:05
  // to 9:06 covers a single minute. The last six rows are never quiet: equal times, hour 24,
  // minute 60, an empty text, no colon, and minutes of one digit.
  const Case cases[] = {
      {"22:00", "07:00", 23, 30, true},  {"22:00", "07:00", 6, 59, true}, {"22:00", "07:00", 7, 0, false},
      {"22:00", "07:00", 21, 59, false}, {"22:00", "07:00", 22, 0, true}, {"13:00", "14:30", 13, 0, true},
      {"13:00", "14:30", 14, 30, false}, {"9:05", "9:06", 9, 5, true},    {"08:00", "08:00", 8, 0, false},
      {"24:00", "07:00", 3, 0, false},   {"22:00", "7:60", 3, 0, false},  {"", "07:00", 3, 0, false},
      {"22", "07:00", 23, 0, false},     {"22:0", "07:00", 23, 0, false},
  };
  for (const auto& c : cases) {
    NotifyRules r;
    r.quietFrom = c.from;
    r.quietTo = c.to;
    EXPECT_EQ(isQuietNow(r, c.hour * 60 + c.minute), c.quiet)
        << c.from << "-" << c.to << " at " << c.hour << ":" << c.minute;
  }
}

TEST(NotifiedLog, TodayFirstAndTheSevenNewestOtherDays) {
  auto log = *parseJsonText(R"({"1402/12/01":["a"],"1402/12/09":["b"],"1402/12/08":["c"],"1402/12/07":["d"],)"
                            R"("1402/12/06":["e"],"1402/12/05":["f"],"1402/12/04":["g"],"1402/12/03":["h"],)"
                            R"("1402/12/11":["x"],"1402/12/02":"damaged"})");
  // Of the nine other days, 1402/12/02 goes because its value is not an array and 1402/12/01
  // because it is the eighth newest. "x" is already in the day's entry, so it keeps its place and
  // only "y" is appended.
  JsonObject out = withSent(log, "1402/12/11", {"y", "x"});
  EXPECT_EQ(toJsonText(out), R"({"1402/12/11":["x","y"],"1402/12/09":["b"],"1402/12/08":["c"],"1402/12/07":["d"],)"
                             R"("1402/12/06":["e"],"1402/12/05":["f"],"1402/12/04":["g"],"1402/12/03":["h"]})");
  // A log that is not an object counts as empty, so recording starts a new one.
  EXPECT_EQ(toJsonText(withSent(Json("damaged"), "1402/12/11", {"k"})), R"({"1402/12/11":["k"]})");
}

// The test sources read what they give from a key of their own, so they stay harmless
// for the rest of the program's tests once registered: absent gives nothing.
constexpr std::string_view kGiven = "test:reminders";

// Registers two sources, each giving the keys listed under its own part of kGiven, with "line "
// plus the key as the text. The text "fail" in place of a list makes the source throw. `part` is a
// view held by the source after this returns, which works because the arguments are string
// literals.
void addTestSources() {
  auto fromStore = [](std::string_view part) {
    return [part](store::Store& store, const NotifyRules&) {
      std::vector<Reminder> out;
      Json given = store.readJson(kGiven);
      if (!given.is_object()) return out;
      auto it = given.get_object().find(part);
      if (it == given.get_object().end()) return out;
      if (it->value().is_string() && it->value().get_string() == "fail") throw std::runtime_error("source failed");
      for (const auto& k : it->value().as_array())
        out.push_back({std::string(k.get_string()), "line " + std::string(k.get_string())});
      return out;
    };
  };
  // Added out of order: the digest follows `order`.
  addReminderSource({"tasks", 1002, fromStore("second")});
  addReminderSource({"followups", 1001, fromStore("first")});
}

// Gives each test a store, a registry with the reminder operations and an event hub. The source
// list is shared by the whole process, but adding the same flag and order again replaces the
// entry, so running SetUp for every test does not pile up sources.
class RemindersTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The tests compare digits and message texts, so the language is fixed instead of left to
    // whatever ran before.
    i18n::setCurrentLang(i18n::Lang::en);
    addTestSources();
    registerRemindersApi(registry_);
  }
  // Replaces the whole record, so a part left out of `json` gives no reminders afterwards.
  void give(std::string_view json) { ASSERT_TRUE(store().writeJson(kGiven, *parseJsonText(json))); }
  static std::vector<std::string> keys(const std::vector<Reminder>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.key);
    return out;
  }
  // Runs an operation by its registered name with a JSON body, as opposed to calling the functions
  // directly; as_object throws if the reply is not an object.
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    api::Context ctx{store(), events_};
    return registry_.call(ctx, name, *parseJsonText(body)).as_object();
  }
  static std::vector<std::string> keysOf(const JsonObject& reply) {
    std::vector<std::string> out;
    for (const auto& k : reply.at("keys").as_array()) out.emplace_back(k.as_string());
    return out;
  }
  using V = std::vector<std::string>;
  static constexpr int kNoon = 12 * 60;

  api::Registry registry_;
  api::EventHub events_;
};

TEST_F(RemindersTest, TwoStartsOnOneDaySendOnlyTheNewOnesAndAKeyOfYesterdayIsSentAgain) {
  give(R"({"first":["fu:1","fu:2"],"second":["tk:1"]})");
  EXPECT_EQ(keys(pendingReminders(store(), kNoon)), (V{"fu:1", "fu:2", "tk:1"}));
  ASSERT_TRUE(recordSent(store(), {"fu:1", "fu:2", "tk:1"}));

  // Only fu:3 is new; the other three keys are in today's entry.
  give(R"({"first":["fu:1","fu:2","fu:3"],"second":["tk:1"]})");
  EXPECT_EQ(keys(pendingReminders(store(), kNoon)), (V{"fu:3"}));

  // One day later the log still holds the three recorded keys, but under the previous date, so
  // nothing is held back.
  setTime(store::testing::kTestMs + 24 * 3600 * 1000);
  EXPECT_EQ(keys(pendingReminders(store(), kNoon)), (V{"fu:1", "fu:2", "fu:3", "tk:1"}));
}

TEST_F(RemindersTest, QuietHoursFlagsOffAndAFailingSourceSendNothingOfThem) {
  give(R"({"first":["fu:1"],"second":["tk:1"]})");
  NotifyRules rules;
  rules.quietFrom = "22:00";
  rules.quietTo = "07:00";
  ASSERT_TRUE(saveNotifyRules(store(), rules));
  // 23:30 lies inside 22:00 to 07:00, while 7:00, the end itself, already sends.
  EXPECT_TRUE(pendingReminders(store(), 23 * 60 + 30).empty());
  EXPECT_EQ(keys(pendingReminders(store(), 7 * 60)), (V{"fu:1", "tk:1"}));

  // The "first" source was added under the followups flag, so turning that off leaves only tk:1.
  rules.followups = false;
  ASSERT_TRUE(saveNotifyRules(store(), rules));
  EXPECT_EQ(keys(pendingReminders(store(), kNoon)), (V{"tk:1"}));

  // The first source succeeds and gives fu:1 before the second one throws; the digest must still
  // be empty, not partial.
  give(R"({"first":["fu:1"],"second":"fail"})");
  rules.followups = true;
  ASSERT_TRUE(saveNotifyRules(store(), rules));
  EXPECT_TRUE(pendingReminders(store(), kNoon).empty());
}

TEST_F(RemindersTest, SixRemindersShowFourLinesAndAllSixAreRecorded) {
  // Seven keys are given, but fu:1 comes twice, so six reminders remain. The body stops at the
  // fourth line, tk:1, while the count and the keys cover all six.
  give(R"({"first":["fu:1","fu:2","fu:3","fu:1"],"second":["tk:1","tk:2","tk:3"]})");
  JsonObject d = call("reminders.digest");
  ASSERT_TRUE(d.at("ok").as_bool());
  EXPECT_EQ(d.at("count"), Json(6));
  EXPECT_EQ(d.at("title"), Json(i18n::t("app.notifyTitle")));
  EXPECT_EQ(d.at("body"), Json("line fu:1\nline fu:2\nline fu:3\nline tk:1"));

  // Only keys the digest gives now are recorded.
  JsonObject m = call("reminders.markSent", R"({"keys":["fu:1","fu:2","fu:3","tk:1","tk:2","tk:3","forged"]})");
  ASSERT_TRUE(m.at("ok").as_bool());
  // "forged" is missing because markSent keeps only keys that are pending, and the entry follows
  // the digest's order.
  EXPECT_EQ(sentOn(store(), i18n::todayJalali()), (V{"fu:1", "fu:2", "fu:3", "tk:1", "tk:2", "tk:3"}));
  EXPECT_EQ(call("reminders.digest").at("count"), Json(0));
}

TEST_F(RemindersTest, DismissingRecordsWhatIsShownEvenInTheQuietHours) {
  // The quiet hours run from minute 0 up to 1439, which is the whole day except its last minute.
  // The digest would be held back then, yet dismissing must still record fu:1; tk:1 stays out
  // because its flag, tasks, is off.
  give(R"({"first":["fu:1"],"second":["tk:1"]})");
  ASSERT_TRUE(
      call("reminders.saveRules", R"({"quietFrom":"00:00","quietTo":"23:59","tasks":false})").at("ok").as_bool());
  ASSERT_TRUE(call("reminders.dismissShown").at("ok").as_bool());
  EXPECT_EQ(sentOn(store(), i18n::todayJalali()), (V{"fu:1"}));
}

TEST_F(RemindersTest, SavingRulesChecksEveryFieldFirstAndKeepsTheReadRule) {
  // Persian digits are turned into ASCII before saving, and -20 becomes 0 through the read rule.
  JsonObject r = call("reminders.saveRules", R"({"birth":false,"quietFrom":"۲۱:۳۰","minDebt":-20})");
  ASSERT_TRUE(r.at("ok").as_bool());
  EXPECT_EQ(r.at("rules").at("birth"), Json(false));
  EXPECT_EQ(r.at("rules").at("quietFrom"), Json("21:30"));
  EXPECT_EQ(r.at("rules").at("minDebt"), Json(0.0));
  std::string saved = readText(kNotifyRulesKey);

  // Each body starts with a valid change to settle and ends with a bad field. If the operation
  // wrote as it went, settle would turn up in the stored text, which must stay exactly as it was
  // saved before.
  for (const char* bad : {R"({"settle":false,"birth":"yes"})", R"({"settle":false,"quietTo":7})",
                          R"({"settle":false,"minDebt":"lots"})"}) {
    JsonObject f = call("reminders.saveRules", bad);
    EXPECT_FALSE(f.at("ok").as_bool()) << bad;
    EXPECT_EQ(jsonString(f, "error"), i18n::t("settings.badValue")) << bad;
    EXPECT_EQ(readText(kNotifyRulesKey), saved) << bad;
  }
  EXPECT_EQ(call("reminders.rules").at("rules").at("quietFrom"), Json("21:30"));
}

}  // namespace
}  // namespace veldo::settings
