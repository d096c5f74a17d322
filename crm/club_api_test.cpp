/*
 * These tests drive the loyalty club's operations by name through an api::Registry, the way a
 * caller would, and check both the JSON replies and what reaches the store. The fixture registers
 * the club figures before it writes any records, so the views are checked against running figures
 * fed by those writes. Small sets of persons, products and sales give each rule a case: a refund,
 * a buyer without a person record, a birthday today. The expected points, percentages and windows
 * all follow from those records and the fixed test day.
 */
#include "crm/club_api.hpp"

#include <gtest/gtest.h>

#include "core/i18n/dates.hpp"

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/locks/locks.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/club_digest.hpp"
#include "crm/loyalty.hpp"

namespace veldo::crm {
namespace {

// The test clock's day, 2024-03-01, is 1402/12/11.
class ClubApi : public store::testing::StoreTest {
 protected:
  // The order matters: the figures are registered before any record is written, so the writes
  // below are the changes they count. English is set because later tests compare window texts such
  // as "26–30 of 30". The undo operations are registered too, as one test takes a save back with
  // undo.run.
  void SetUp() override {
    StoreTest::SetUp();
    crm::keepClubFigures(store());
    i18n::setCurrentLang(i18n::Lang::en);
    registerClubApi(registry_);
    undo::registerUndoApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    // Sara and Ali share the tag vip, so it outranks wholesale in the tag offers. Their numbers
    // 100 and 101 make 102 the next free one.
    store().writeJson(key("persons"), *parseJsonText(R"([
      {"name":"Sara","phone":"0912","balance":150,"customerNo":100,"birthDate":"1370/12/11","pointsRedeemed":5,
       "tags":["vip"]},
      {"name":"Ali","customerNo":101,"noMsg":true,"birthDate":"1360/12/12","tags":["wholesale","vip"]}])"));
    store().writeJson(key("products"), *parseJsonText(R"([{"id":"tea","name":"Tea"}])"));
    // Only t1 and t2 count as purchases: t3 is refunded and t4 is not an "out" record. Ghost buys
    // without having a person record, which tests the unknown-customer path.
    store().writeJson(key("transactions"), *parseJsonText(R"([
      {"id":"t1","kind":"out","person":"Sara","amount":20000000,"jalaliDate":"1402/12/01","productId":"tea"},
      {"id":"t2","kind":"out","person":"Ghost","amount":300,"jalaliDate":"1402/08/01","productId":"tea"},
      {"id":"t3","kind":"out","person":"Ali","amount":900,"jalaliDate":"1402/12/10","refunded":true},
      {"id":"t4","kind":"in","person":"Sara","amount":5,"jalaliDate":"1402/12/10"}])"));
  }
  // The context was built over the store, so it is dropped before the base fixture's teardown
  // runs.
  void TearDown() override {
    ctx_.reset();
    StoreTest::TearDown();
  }
  // The body must be valid JSON, since the parse result is dereferenced unchecked. The reply must
  // be an object, or as_object throws and the test fails.
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    return registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
  }
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(ClubApi, ViewShowsPurchaseNamesWithoutWritingPersons) {
  // The raw text is compared before and after, so even a rewrite that only gave Ghost a customer
  // number would fail the test.
  std::string persons = readText(key("persons"));
  auto view = call("club.view");
  ASSERT_TRUE(view.at("ok").as_bool()) << error(view);
  EXPECT_EQ(readText(key("persons")), persons);

  const auto& top = view.at("top").as_array();
  ASSERT_EQ(top.size(), 2u);  // Ali's only sale was refunded
  const auto& sara = top[0].as_object();
  EXPECT_EQ(jsonString(sara, "name"), "Sara");
  EXPECT_EQ(jsonString(sara, "tier"), "gold");
  EXPECT_EQ(sara.at("points").to_number<double>(), 1995);  // 2000 earned, 5 used
  EXPECT_EQ(jsonString(sara, "customerNo"), "100");
  EXPECT_EQ(jsonString(sara.at("favourite").as_object(), "name"), "Tea");
  const auto& ghost = top[1].as_object();
  EXPECT_FALSE(ghost.at("known").as_bool());
  EXPECT_EQ(jsonString(ghost, "customerNo"), "");
  EXPECT_EQ(ghost.at("balance").to_number<double>(), 0);

  // Sara's birthday is today; Ali's is tomorrow but he takes no messages.
  const auto& birthdays = view.at("birthdays").as_array();
  ASSERT_EQ(birthdays.size(), 1u);
  // The expected text is built from the same catalog entry, so rewording the message does not
  // break the test. The 10 is the birthday percentage, the same one the sale form suggests below.
  EXPECT_EQ(jsonString(birthdays[0].as_object(), "text"),
            i18n::fill(i18n::t("club.birthMsg"), {{"n", "Sara"}, {"p", "10"}}));
  EXPECT_EQ(view.at("birthdaysExcluded").to_number<double>(), 1);

  // Ghost bought 100 days ago but has no person record, so no win-back message.
  EXPECT_EQ(view.at("inactive").as_array().size(), 0u);
  // The six months run from 1402/07 to 1402/12, oldest first. Nobody bought in 1402/07, so
  // growth[0] shows the smallest bar, 2, rather than 0.
  const auto& growth = view.at("growth").as_array();
  ASSERT_EQ(growth.size(), 6u);
  EXPECT_EQ(jsonString(growth[5].as_object(), "key"), "1402/12");
  EXPECT_EQ(growth[0].as_object().at("freshPct").to_number<double>(), 2);  // bars never vanish
  EXPECT_EQ(view.at("groupCounts").as_object().at("gold").to_number<double>(), 1);
  EXPECT_EQ(view.at("groupCounts").as_object().at("all").to_number<double>(), 2);
}

TEST_F(ClubApi, SaveMemberRefusesASeventhTagAndCreatesOnExplicitSave) {
  std::string persons = readText(key("persons"));
  // Seven different tags are one over the limit of six, and the refusal must leave the persons
  // list untouched, without a record for Ghost.
  auto refused = call("club.saveMember", R"({"name":"Ghost","tags":["a","b","c","d","e","f","g"]})");
  EXPECT_EQ(error(refused), i18n::t("club.tagMax"));
  EXPECT_EQ(readText(key("persons")), persons);

  // Seven tags are sent again, but "A" repeats "a" when case is ignored. Six remain, the first
  // spelling is kept, and the save goes through.
  auto saved = call("club.saveMember", R"({"name":"Ghost","phone":"0935","tags":["a","b","A","c","d","e","f"]})");
  ASSERT_TRUE(saved.at("ok").as_bool()) << error(saved);
  EXPECT_EQ(jsonString(saved, "message"), i18n::t("club.saved"));
  auto ghost = store().getRecord(key("persons"), "Ghost");
  ASSERT_TRUE(ghost);
  EXPECT_EQ(toJsonText(ghost->at("tags")), R"(["a","b","c","d","e","f"])");
  EXPECT_EQ(ghost->at("customerNo").to_number<double>(), 102);
  EXPECT_EQ(ghost->at("balance").to_number<double>(), 0);

  // The number arrives as text while Sara's is stored as the number 100, and the two must still
  // clash.
  EXPECT_EQ(error(call("club.saveMember", R"({"name":"Ghost","customerNo":"100"})")), i18n::t("club.dupNo"));
  // The refused save just before must leave no undo step of its own: this undo has to reach the
  // save that created Ghost and remove the whole record.
  EXPECT_TRUE(call("undo.run").at("ok").as_bool());
  EXPECT_FALSE(store().getRecord(key("persons"), "Ghost"));

  // Sara already has vip, so only Ali's other tag is left to offer her.
  auto member = call("club.member", R"({"name":"Sara"})");
  EXPECT_EQ(toJsonText(member.at("otherTags")), R"(["wholesale"])");
}

TEST_F(ClubApi, TagEditorJoinsTagsByTheSaveRule) {
  std::string persons = readText(key("persons"));
  // Each body holds the list being edited and, when a tag is added, the typed text. The name has
  // no person record here, so the editor must work before the member is first saved.
  struct Case {
    const char* body;
    const char* tags;  // the reply's list, or "" when refused with club.tagMax
  };
  std::string long30(30, 'x');
  std::string cut = R"([")" + std::string(24, 'x') + R"("])";
  for (const auto& c : {
           Case{R"({"name":"Ghost","tags":[],"add":"  tea lover "})", R"(["tea lover"])"},
           Case{R"({"name":"Ghost","tags":["VIP"],"add":"vip"})", R"(["VIP"])"},  // a repeat whatever its case
           Case{R"({"name":"Ghost","tags":["a","b","c","d","e","f"],"add":"A"})", R"(["a","b","c","d","e","f"])"},
           Case{R"({"name":"Ghost","tags":["a","b","c","d","e","f"],"add":"g"})", ""},
           Case{R"({"name":"Ghost","tags":["a","b"]})", R"(["a","b"])"},  // a removal only refreshes the offer
       }) {
    auto reply = call("club.tags", c.body);
    // An empty expectation marks a refusal. Of the cases with a full list of six, only the new tag
    // "g" is refused, while "A" repeats "a" and leaves the list as it was.
    if (*c.tags == 0)
      EXPECT_EQ(error(reply), i18n::t("club.tagMax")) << c.body;
    else
      EXPECT_EQ(toJsonText(reply.at("tags")), c.tags) << c.body << " " << error(reply);
  }
  // A tag of 30 letters is accepted but cut to 24, not refused.
  auto longTag = call("club.tags", R"({"name":"Ghost","tags":[],"add":")" + long30 + R"("})");
  EXPECT_EQ(toJsonText(longTag.at("tags")), cut);
  EXPECT_EQ(readText(key("persons")), persons);  // nothing is saved while editing

  // Tags of the other persons not yet on this list, the most used first.
  auto offer = call("club.tags", R"({"name":"Ghost","tags":[]})");
  EXPECT_EQ(toJsonText(offer.at("otherTags")), R"(["vip","wholesale"])");
  // The list sent has only VIP, yet wholesale is not offered either, because it is among Ali's
  // saved tags and no other person uses it.
  offer = call("club.tags", R"({"name":"Ali","tags":["VIP"]})");
  EXPECT_EQ(toJsonText(offer.at("otherTags")), "[]");  // Ali's own tags and a case-repeat are not offered
}

TEST_F(ClubApi, SaleInfoForTheSaleForm) {
  // The name comes with blanks around it, as typed in a form, and must still find Sara.
  auto info = call("club.saleInfo", R"({"person":" Sara ","amount":100000})");
  ASSERT_TRUE(info.at("ok").as_bool()) << error(info);
  EXPECT_TRUE(info.at("known").as_bool());
  EXPECT_EQ(jsonString(info, "tier"), "gold");
  EXPECT_EQ(info.at("suggestedPct").to_number<double>(), 10);  // the birthday beats gold
  EXPECT_EQ(jsonString(info, "suggestedReason"), "birthday");
  // The sale's amount sets the limit here, not her 1995 points: 20 points are worth 20000 at 1000
  // each, a fifth of the 100000 sale.
  EXPECT_EQ(info.at("redeemable").to_number<double>(), 20);
  EXPECT_EQ(info.at("redeemValue").to_number<double>(), 20000);
  EXPECT_EQ(jsonString(info, "redeemText"), i18n::t("club.redeemUse") + ": 20 → " + i18n::formatMoney(20000));
  EXPECT_FALSE(call("club.saleInfo", R"({"person":"Ghost","amount":5})").at("known").as_bool());

  // A point worth nothing must give 0 redeemable points rather than an error or an endless amount.
  store().writeJson(kLoyaltyKey, *parseJsonText(R"({"redeemEach":0})"));
  EXPECT_EQ(call("club.saleInfo", R"({"person":"Sara","amount":100000})").at("redeemable").to_number<double>(), 0);
}

TEST_F(ClubApi, SettingsSaveClampsNegativesAndRolesAreRefused) {
  // Form fields come as text or numbers, and both are read. Values out of range are pulled to the
  // nearest bound instead of being refused: -5 becomes 0, 250 percent becomes 100 and a pointPer
  // of 0 becomes 1.
  auto saved = call("club.saveSettings", R"({"silverAt":"-5","goldPct":"250","pointPer":0,"inactiveDays":"30"})");
  ASSERT_TRUE(saved.at("ok").as_bool()) << error(saved);
  EXPECT_EQ(jsonString(saved, "message"), i18n::t("club.cfgSaved"));
  auto s = loyaltySettings(store());
  EXPECT_EQ(s.silverAt, 0);
  EXPECT_EQ(s.goldPct, 100);
  EXPECT_EQ(s.pointPer, 1);
  EXPECT_EQ(s.inactiveDays, 30);

  // The role is written straight to the store and must take effect on the next call. A viewer may
  // open the club, marked read-only, but can save nothing, while a seller is refused the view and
  // the CSV as well.
  store().writeJson(locks::kTeamRoleKey, Json("viewer"));
  EXPECT_EQ(error(call("club.saveSettings", "{}")), i18n::t("role.viewerBlock"));
  EXPECT_EQ(error(call("club.saveMember", R"({"name":"Sara"})")), i18n::t("role.viewerBlock"));
  EXPECT_TRUE(call("club.view").at("readOnly").as_bool());
  store().writeJson(locks::kTeamRoleKey, Json("seller"));
  EXPECT_EQ(error(call("club.view")), i18n::t("role.locked"));
  EXPECT_EQ(error(call("club.csv")), i18n::t("role.locked"));
}

TEST_F(ClubApi, CsvHasEveryPurchasingCustomer) {
  auto reply = call("club.csv");
  ASSERT_TRUE(reply.at("ok").as_bool()) << error(reply);
  EXPECT_EQ(jsonString(reply, "fileName"), "veldo-loyalty.csv");
  // The text starts with the UTF-8 byte order mark, separates rows with CRLF and has no line end
  // after the last row. Ali is missing because his only sale was refunded. Ghost has blanks for
  // number and phone, and 300 is too little to earn a point.
  EXPECT_EQ(jsonString(reply, "text"),
            "\xEF\xBB\xBFname,customerNo,phone,tier,total,count,average,points,last,balance\r\n"
            "Sara,100,0912,gold,20000000,1,20000000,1995,1402/12/01,150\r\n"
            "Ghost,,,bronze,300,1,300,0,1402/08/01,0");
}

// The club's long lists come a window at a time, ranked and counted over the whole list.
TEST_F(ClubApi, ViewAnswersWindowsOfTheClubLists) {
  std::string today = i18n::todayJalali();
  JsonArray persons, transactions;
  char name[8];
  // C00 spends 1000 and C29 spends 30000, so the ranking is the reverse of the order of writing.
  // The birth date takes its month and day from the test clock, so all 30 have their birthday
  // today, and the sale at the start of the year makes all 30 inactive too.
  for (int i = 0; i < 30; ++i) {
    std::snprintf(name, sizeof name, "C%02d", i);
    persons.push_back(JsonObject{{"name", name},
                                 {"phone", "0912"},
                                 {"customerNo", 100 + i},
                                 {"birthDate", "1370" + today.substr(4)}});
    transactions.push_back(JsonObject{{"id", "t" + std::to_string(i)},
                                      {"kind", "out"},
                                      {"person", name},
                                      {"amount", (i + 1) * 1000},
                                      {"jalaliDate", "1402/01/01"},
                                      {"productId", "tea"}});
  }
  // These writes replace the fixture's records, so the figures must also drop what Sara and Ghost
  // had counted; otherwise the counts of 30 below would be off.
  store().writeJson(key("persons"), persons);
  store().writeJson(key("transactions"), transactions);
  auto n = [](const JsonObject& v, std::string_view f) { return v.at(f).to_number<double>(); };

  auto first = call("club.view");
  ASSERT_TRUE(first.at("ok").as_bool()) << error(first);
  // The counts cover the whole lists, while without a limit in the request the rows stop at 10 for
  // top and 20 for inactive.
  EXPECT_EQ(n(first, "topCount"), 30);
  ASSERT_EQ(first.at("top").as_array().size(), 10u);
  EXPECT_EQ(jsonString(first.at("top").as_array()[0].as_object(), "name"), "C29");
  EXPECT_EQ(n(first, "inactiveCount"), 30);
  EXPECT_EQ(first.at("inactive").as_array().size(), 20u);
  EXPECT_EQ(n(first, "birthdaysCount"), 30);
  EXPECT_EQ(jsonString(first, "birthdaysCountText"), "30");
  EXPECT_EQ(jsonString(first.at("groupCountTexts").as_object(), "all"), "30");

  // Each list has its own offset, and a window running past the end is cut short: from 25 of 30
  // there are 5 rows left, from 20 there are 10, and from 28 only 2 although 5 were asked for.
  auto later = call("club.view", R"({"topOffset":25,"inactiveOffset":20,"birthdaysOffset":28,"birthdaysLimit":5})");
  const auto& top = later.at("top").as_array();
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(jsonString(top[0].as_object(), "rankText"), "26");  // the rank in the whole list
  EXPECT_EQ(jsonString(top[4].as_object(), "name"), "C00");
  EXPECT_EQ(later.at("inactive").as_array().size(), 10u);
  EXPECT_EQ(later.at("birthdays").as_array().size(), 2u);
  EXPECT_EQ(jsonString(later, "topWindowText"), "26–30 of 30");
  EXPECT_EQ(n(later, "customerCount"), 30);
}

}  // namespace

}  // namespace veldo::crm
