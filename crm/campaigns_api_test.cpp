/*
 * Drives the stamp card and coupon operations through a registry and a test store, then checks
 * both the replies and the lists left behind. The fixture seeds three persons and offers helpers
 * that send a JSON body, expect success or a given error, and read a list back. One case fills a
 * card and gives its reward, one follows coupons through sales, switching off, deletion and undo,
 * and one checks the role refusals. Steps within a case build on the state left by earlier steps,
 * so their order matters.
 */
#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/locks.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_stack.hpp"
#include "crm/campaigns_api.hpp"
#include "crm/club_digest.hpp"
#include "crm/stamps.hpp"

namespace veldo::crm {
namespace {

// One context serves all calls of a test, so the undo entries reached through `ctx_->undo` add up
// from call to call and can be counted at the end.
class CampaignsApi : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    crm::keepClubFigures(store());
    // The language is fixed because the cases compare literal English text, such as "15%" and the
    // reward message.
    i18n::setCurrentLang(i18n::Lang::en);
    registerCampaignsApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    // Sara is the one person with a phone, written with spaces, which the message link check
    // relies on.
    write("persons", R"([{"name":"Sara","phone":"0912 000 1111","balance":0},{"name":"Ali","balance":0},)"
                     R"({"name":"Bahar","balance":0}])");
  }
  void TearDown() override {
    // The context was built from store(), so it goes before the base fixture takes the store down.
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    // The parse result is dereferenced unchecked, so `body` must be valid JSON text.
    return registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
  }
  // Returns the flag as well as expecting it, so a caller can wrap the call in ASSERT_TRUE and
  // stop at the first failed step; the expectation itself prints the whole reply.
  bool ok(std::string_view name, std::string_view body = "{}") {
    auto r = call(name, body);
    EXPECT_TRUE(r.at("ok").as_bool()) << name << " " << toJsonText(r);
    return r.at("ok").as_bool();
  }
  std::string error(std::string_view name, std::string_view body = "{}") {
    auto r = call(name, body);
    EXPECT_FALSE(r.at("ok").as_bool()) << name;
    return std::string(jsonString(r, "error"));
  }
  JsonArray read(std::string_view s) { return store().readList(store::storeKey(store(), s)); }
  void write(std::string_view s, std::string_view text) {
    // ASSERT_TRUE returns from this helper alone, so a failed write is reported but the test body
    // goes on.
    ASSERT_TRUE(store().writeJson(store::storeKey(store(), s), *parseJsonText(text)));
  }
  std::vector<std::string> names(const JsonObject& view) {
    std::vector<std::string> out;
    for (const auto& r : view.at("rows").as_array()) out.emplace_back(jsonString(r.as_object(), "name"));
    return out;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(CampaignsApi, StampCardsFillToTheGoalAndRewardRestartsThem) {
  // The goal arrives as a Persian digit and must be stored as the number 3.
  ASSERT_TRUE(ok("crm.setStampGoal", R"({"goal":"۳"})"));
  EXPECT_EQ(stampGoal(store()), 3);
  // Three stamps bring the card to 3 of 3, so the fourth, below, is refused.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ok("crm.stampAdd", R"({"name":"Sara"})"));
  EXPECT_EQ(error("crm.stampAdd", R"({"name":"Sara"})"), i18n::t("crm.stampAtGoal"));
  EXPECT_EQ(error("crm.stampAdd", R"({"name":"Stranger"})"), i18n::t("crm.stampUnknown"));
  ASSERT_TRUE(ok("crm.stampAdd", R"({"name":"Bahar"})"));

  auto view = call("crm.stamps");
  // Rows run from most stamps to fewest: Sara 3, Bahar 1, Ali 0. Ali was seeded before Bahar, so
  // the seeding order alone would not give this result.
  EXPECT_EQ(names(view), (std::vector<std::string>{"Sara", "Bahar", "Ali"}));
  EXPECT_TRUE(view.at("rows").as_array()[0].at("full").as_bool());
  // "ah" occurs inside Bahar and in neither of the other names, so the search matches within a
  // name and not just at its start.
  EXPECT_EQ(names(call("crm.stamps", R"({"q":"ah"})")), std::vector<std::string>{"Bahar"});

  auto text = call("crm.stampMsg", R"({"name":"Sara"})");
  EXPECT_EQ(jsonString(text, "text"), "Hi Sara, your stamp card is full! Your reward is on us.");
  // The 16 characters are "sms:" (4), the number without its spaces (11) and the question mark
  // (1); the message part after it is left unchecked.
  EXPECT_EQ(jsonString(text, "link").substr(0, 16), "sms:09120001111?");

  // A message that did not go out changes nothing.
  EXPECT_EQ(error("crm.stampReward", R"({"name":"Sara","sent":"failed"})"), i18n::t("common.error"));
  EXPECT_TRUE(read("activities").empty());
  // A card that is not full gives no reward.
  EXPECT_EQ(error("crm.stampReward", R"({"name":"Bahar","sent":"sms"})"), i18n::t("common.error"));

  // "copied" counts as a message that went out, unlike "failed" above.
  ASSERT_TRUE(ok("crm.stampReward", R"({"name":"Sara","sent":"copied"})"));
  auto acts = read("activities");
  ASSERT_EQ(acts.size(), 1u);
  const auto& a = acts[0].as_object();
  EXPECT_EQ(jsonString(a, "person"), "Sara");
  EXPECT_EQ(jsonString(a, "kind"), "note");
  EXPECT_EQ(jsonString(a, "note"), i18n::t("crm.stampLog"));
  EXPECT_EQ(jsonString(a, "jalaliDate"), i18n::todayJalali());
  EXPECT_TRUE(jsonString(a, "id").starts_with("act_"));
  // The reward leaves the card in the list with a count of 0. Sara was stamped first, so hers is
  // entry 0 and Bahar's is entry 1.
  EXPECT_EQ(toJsonText(read("stamps")[0].at("n")), "0");

  ASSERT_TRUE(ok("crm.stampReset", R"({"name":"Bahar"})"));
  EXPECT_EQ(toJsonText(read("stamps")[1].at("n")), "0");
  EXPECT_EQ(ctx_->undo->pushCount(), 0u) << "stamp changes are not undone";
}

TEST_F(CampaignsApi, CouponsAreListedWithTheirSalesAndUndone) {
  // The code is trimmed, its inner spaces become one hyphen and it is upper-cased, giving
  // SUMMER-SALE. The value comes in Persian digits, and the Gregorian expiry 2026/03/21 is kept as
  // Jalali 1405/01/01.
  ASSERT_TRUE(ok("crm.couponAdd", R"({"code":" summer  sale ","kind":"pct","value":"۱۵","cap":5000,)"
                                  R"("expires":"2026/03/21","note":"n"})"));
  // Codes are compared after that clean-up, so a different kind and value do not make this one
  // new.
  EXPECT_EQ(error("crm.couponAdd", R"({"code":"SUMMER-SALE","kind":"amount","value":1})"), i18n::t("crm.cpDup"));
  ASSERT_TRUE(ok("crm.couponAdd", R"({"code":"gift","kind":"amount","value":20000})"));
  // Just t1 counts for the coupon: t2 is refunded and t3 names no coupon. That gives one use,
  // sales of 90,000 and a discount of 5,000.
  write("transactions",
        R"([{"id":"t1","kind":"out","coupon":"SUMMER-SALE","amount":90000,"discount":5000},)"
        R"({"id":"t2","kind":"out","coupon":"SUMMER-SALE","amount":1000,"discount":150,"refunded":true},)"
        R"({"id":"t3","kind":"out","amount":5}])");

  auto list = call("crm.coupons").at("coupons").as_array();
  ASSERT_EQ(list.size(), 2u);
  const auto& summer = list[0].as_object();
  EXPECT_EQ(jsonString(summer, "code"), "SUMMER-SALE");
  EXPECT_EQ(jsonString(summer, "valueText"), "15%");
  EXPECT_EQ(jsonString(summer, "expires"), "1405/01/01");
  EXPECT_EQ(jsonString(summer, "expiresText"), "2026/03/21");
  EXPECT_EQ(toJsonText(summer.at("uses")), "1");
  EXPECT_NE(jsonString(summer, "salesText").find("90,000"), std::string::npos);
  EXPECT_NE(jsonString(summer, "discountText").find("5,000"), std::string::npos);
  EXPECT_EQ(toJsonText(list[1].at("uses")), "0");
  EXPECT_EQ(jsonString(list[1].as_object(), "capText"), "");

  // Lookups clean the code up too, so "summer sale" finds SUMMER-SALE.
  ASSERT_TRUE(ok("crm.couponActive", R"({"code":"summer sale","active":false})"));
  EXPECT_FALSE(read("coupons")[0].at("active").as_bool());
  EXPECT_EQ(jsonString(call("crm.couponDelete", R"({"code":"summer sale"})"), "message"), i18n::t("common.deleted"));
  EXPECT_EQ(read("coupons").size(), 1u);
  EXPECT_NE(readText("veldo:tombstones").find("SUMMER-SALE"), std::string::npos);
  EXPECT_EQ(error("crm.couponDelete", R"({"code":"summer sale"})"), i18n::t("crm.cpNotFound"));

  // Four entries stand for two adds, one toggle and one delete; the refused duplicate and the
  // refused second delete push none.
  EXPECT_EQ(ctx_->undo->labels(), std::vector<std::string>(4, i18n::t("crm.couponTitle")));
  ASSERT_TRUE(ctx_->undo->undo().ok);  // the delete
  // Undoing the delete puts the coupon back in first place and still switched off, because the
  // toggle has an entry of its own that the next undo takes back.
  ASSERT_EQ(read("coupons").size(), 2u);
  EXPECT_EQ(jsonString(read("coupons")[0].as_object(), "id"), "SUMMER-SALE");
  EXPECT_FALSE(read("coupons")[0].at("active").as_bool());
  ASSERT_TRUE(ctx_->undo->undo().ok);  // the toggle
  EXPECT_TRUE(read("coupons")[0].at("active").as_bool());

  auto code = call("crm.couponCode");
  EXPECT_TRUE(jsonString(code, "code").starts_with("VELDO-"));
}

TEST_F(CampaignsApi, ViewersAndSellersAreRefused) {
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "viewer"));
  // One body carries the fields of all these operations, so a refusal comes from the role and not
  // from a missing field.
  for (auto op : {"crm.stampAdd", "crm.stampReset", "crm.stampReward", "crm.setStampGoal", "crm.couponAdd",
                  "crm.couponActive", "crm.couponDelete", "crm.couponCode"})
    EXPECT_EQ(error(op, R"({"name":"Sara","code":"X","kind":"pct","value":5,"sent":"sms","goal":4})"),
              i18n::t("role.viewerBlock"))
        << op;
  EXPECT_TRUE(read("stamps").empty());
  EXPECT_TRUE(read("coupons").empty());
  EXPECT_TRUE(ok("crm.stamps"));  // viewers still see the cards

  // Sellers are refused reads and changes alike, and with the locked text rather than the viewer
  // text.
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "seller"));
  for (auto op : {"crm.stamps", "crm.coupons", "crm.stampMsg", "crm.stampAdd", "crm.couponAdd"})
    EXPECT_EQ(error(op, R"({"name":"Sara","code":"X","kind":"pct","value":5})"), i18n::t("role.locked")) << op;
}

}  // namespace
}  // namespace veldo::crm
