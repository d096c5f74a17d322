#include "crm/club_digest.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_stack.hpp"
#include "crm/campaigns_api.hpp"
#include "crm/club_api.hpp"
#include "crm/tools_api.hpp"

namespace veldo::crm {
namespace {

// The club's views keep one pass over the purchase records between calls; whatever
// changes between two calls must show in the second.
class ClubDigestKept : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerClubApi(registry_);
    registerToolsApi(registry_);
    registerCampaignsApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    write("persons", R"([{"name":"Sara","balance":0,"customerNo":100},{"name":"Ali","balance":0,"customerNo":101}])");
    write("products", R"([{"id":"tea","name":"Tea"},{"id":"cake","name":"Cake"}])");
    write("coupons", R"([{"id":"GIFT","kind":"amount","v":5,"active":true}])");
    write("transactions", R"([
      {"id":"t1","kind":"out","person":"Sara","amount":500,"productId":"tea","jalaliDate":"1402/12/01","coupon":"GIFT"},
      {"id":"t2","kind":"out","person":"Sara","amount":300,"productId":"tea","jalaliDate":"1402/12/05"},
      {"id":"t3","kind":"out","person":"Ali","amount":200,"productId":"cake","jalaliDate":"1402/12/02"}])");
  }
  void TearDown() override {
    ctx_.reset();
    StoreTest::TearDown();
  }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  void write(std::string_view name, std::string_view json) {
    ASSERT_TRUE(store().writeJson(key(name), *parseJsonText(json)));
  }
  void put(std::string_view name, std::string_view record) {
    store::Batch b(store());
    b.put(key(name), store::testing::obj(record), store::Place::Front);
    ASSERT_TRUE(b.commit());
  }
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    auto reply = registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
    EXPECT_TRUE(reply.at("ok").as_bool()) << name << " " << toJsonText(reply);
    return reply;
  }

  // What the three views show of Sara and of the coupon.
  struct Seen {
    double total = 0;
    std::string favourite, tag, lastMonth;
    std::int64_t couponUses = 0;
    std::size_t persons = 0;  // the stamp list has a row per person
  };
  Seen seen() {
    Seen s;
    auto view = call("club.view");
    for (const auto& v : view.at("top").as_array())
      if (jsonString(v.as_object(), "name") == "Sara") {
        s.total = v.at("total").to_number<double>();
        s.favourite = jsonString(v.at("favourite").as_object(), "name");
      }
    s.lastMonth = jsonString(view.at("growth").as_array().back().as_object(), "key");
    auto profile = call("crm.autoProfile");
    for (const auto& v : profile.at("rows").as_array())
      if (jsonString(v.as_object(), "person") == "Sara") s.tag = jsonString(v.as_object(), "tag");
    auto coupons = call("crm.coupons");
    for (const auto& v : coupons.at("coupons").as_array())
      if (jsonString(v.as_object(), "code") == "GIFT") s.couponUses = v.at("uses").to_number<std::int64_t>();
    s.persons = call("crm.stamps").at("rows").as_array().size();
    return s;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(ClubDigestKept, EveryChangeBetweenCallsShowsInTheNext) {
  struct Step {
    const char* what;
    std::function<void()> change;
    double total;
    const char* favourite;
    std::int64_t couponUses;
    const char* lastMonth;
    std::size_t persons = 2;
  };
  const Step steps[] = {
      {"as written", [] {}, 800, "Tea", 1, "1402/12"},
      {"a sale with the coupon",
       [&] {
         put("transactions", R"({"id":"t4","kind":"out","person":"Sara","amount":1000,"productId":"cake",)"
                             R"("jalaliDate":"1402/12/10","coupon":"GIFT"})");
       },
       1800, "Tea", 2, "1402/12"},
      {"two more cakes", [&] {
         put("transactions", R"({"id":"t5","kind":"out","person":"Sara","amount":10,"productId":"cake","jalaliDate":"1402/12/10"})");
         put("transactions", R"({"id":"t6","kind":"out","person":"Sara","amount":10,"productId":"cake","jalaliDate":"1402/12/10"})");
       },
       1820, "Cake", 2, "1402/12"},
      {"the product renamed", [&] {
         write("products", R"([{"id":"tea","name":"Tea"},{"id":"cake","name":"Cheesecake"}])");
       },
       1820, "Cheesecake", 2, "1402/12"},
      {"a service sale", [&] { put("service_sales", R"({"id":"s1","person":"Sara","amount":30,"jalaliDate":"1402/12/11"})"); },
       1850, "Cheesecake", 2, "1402/12"},
      {"the couponed sale refunded", [&] {
         put("transactions", R"({"id":"t1","kind":"out","person":"Sara","amount":500,"productId":"tea",)"
                             R"("jalaliDate":"1402/12/01","coupon":"GIFT","refunded":true})");
       },
       1350, "Cheesecake", 1, "1402/12"},
      {"Ali merged into Sara", [&] {
         call("crm.merge", R"({"source":"Ali","target":"Sara","finalName":"Sara","phone":"","customerNo":"",)"
                           R"("note":"","birthDate":""})");
       },
       1550, "Cheesecake", 1, "1402/12", 1},
      {"the merge undone", [&] { ASSERT_TRUE(ctx_->undo->undo().ok); }, 1350, "Cheesecake", 1, "1402/12"},
      {"a person added", [&] {
         write("persons", R"([{"name":"Sara","balance":0,"customerNo":100},{"name":"Ali","balance":0,"customerNo":101},)"
                          R"({"name":"Bahar","balance":0,"customerNo":102}])");
       },
       1350, "Cheesecake", 1, "1402/12", 3},
      {"a new month", [&] { setTime(store::testing::kTestMs + 30LL * 24 * 3600 * 1000); }, 1350, "Cheesecake", 1,
       "1403/01", 3},
      {"a freshly started program", [&] { ctx_ = std::make_unique<api::Context>(api::Context{store(), events_}); },
       1350, "Cheesecake", 1, "1403/01", 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    Seen s = seen();
    EXPECT_EQ(s.total, step.total);
    EXPECT_EQ(s.favourite, step.favourite);
    EXPECT_EQ(s.tag, step.favourite);
    EXPECT_EQ(s.couponUses, step.couponUses);
    EXPECT_EQ(s.lastMonth, step.lastMonth);
    EXPECT_EQ(s.persons, step.persons);
    // Asked again with nothing changed, the kept pass gives the same.
    Seen again = seen();
    EXPECT_EQ(again.total, s.total);
    EXPECT_EQ(again.favourite, s.favourite);
  }
}

// The favourite among equal counts follows the language's order even on a kept pass.
TEST(ClubDigest, TopItemBreaksTiesAsTopItems) {
  const std::map<std::string, int, std::less<>> cases[] = {
      {},
      {{"b", 1}},
      {{"b", 2}, {"a", 2}, {"c", 3}},
      {{"Zebra", 2}, {"apple", 2}, {"Apple", 2}},
      {{"\xD8\xA8", 1}, {"\xD8\xA7", 1}, {"x", 1}},
  };
  for (auto lang : {i18n::Lang::fa, i18n::Lang::en}) {
    i18n::setCurrentLang(lang);
    for (const auto& counts : cases) {
      auto top = topItems(counts, 1);
      EXPECT_EQ(topItemOf(counts, lang), top.empty() ? std::string() : top.front().name);
    }
  }
  i18n::setCurrentLang(i18n::Lang::en);
}

}  // namespace
}  // namespace veldo::crm
