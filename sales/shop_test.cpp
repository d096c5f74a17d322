/*
 * Checks the shop record both directly and through the registered operations, over a test store.
 * Most cases seed the raw record, act on it, then read it back from the store or with shop.get, so
 * that what was written is tested along with what was answered. The expected English texts depend
 * on the language the fixture sets.
 */
#include "sales/shop.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/locks.hpp"
#include "core/store/store.hpp"
#include "core/store/test_support.hpp"
#include "sales/shop_api.hpp"

namespace veldo::sales {
namespace {

using store::testing::obj;

class ShopRecord : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerShopApi(registry_);
    // Built only now because the context needs the store that StoreTest::SetUp prepares.
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
  }
  void TearDown() override {
    // The context was made over the store, so it goes before the base class tears the store down.
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(ShopRecord, DamagedRecordsReadEmpty) {
  // Three kinds of damage: a bare text, an array, and an object whose every field has the wrong
  // type.
  for (const char* stored : {R"("Corner shop")", R"([1,2])", R"({"name":5,"phone":["x"],"footer":7})"}) {
    ASSERT_TRUE(store().writeJson(shell::kShopKey, *parseJsonText(stored)));
    Shop shop = loadShop(store());
    EXPECT_EQ(shop.name, "") << stored;
    EXPECT_EQ(shop.phone, "") << stored;
    EXPECT_FALSE(shop.footer) << stored;
    EXPECT_EQ(invoiceFooter(shop), i18n::t("shop.footerDefault")) << stored;
  }
}

TEST_F(ShopRecord, FooterIsTheTrimmedTextOrTheDefault) {
  EXPECT_EQ(invoiceFooter(Shop{"", "", "  Thanks  "}), "Thanks");
  // Spaces alone trim to nothing and so give the default, just as a footer never saved does below.
  EXPECT_EQ(invoiceFooter(Shop{"", "", "   "}), "Goods remain in trust until fully settled.");
  EXPECT_EQ(invoiceFooter(Shop{}), "Goods remain in trust until fully settled.");
}

TEST_F(ShopRecord, SaveWritesTheFieldsGivenAndKeepsTheRest) {
  // All the fields are seeded but only the name is sent, so the other three show what a save
  // keeps.
  ASSERT_TRUE(store().writeJson(shell::kShopKey, obj(R"({"name":"Old","phone":"1","footer":"Thanks","logo":"x"})")));
  JsonObject r = call("shop.save", obj(R"({"name":"  Corner shop "})"));
  ASSERT_TRUE(r.at("ok").as_bool()) << toJsonText(r);
  EXPECT_EQ(jsonString(r, "message"), "Shop info saved.");
  JsonObject stored = store().readJson(shell::kShopKey).as_object();
  EXPECT_EQ(jsonString(stored, "name"), "Corner shop");
  EXPECT_EQ(jsonString(stored, "phone"), "1");
  EXPECT_EQ(jsonString(stored, "footer"), "Thanks");
  EXPECT_EQ(jsonString(stored, "logo"), "x");  // fields this program does not know stay
  EXPECT_EQ(shell::shopName(store()), "Corner shop");

  // Persian digits with spaces around them are stored as 021; the empty footer is stored as empty,
  // and only footerShown falls back to the default.
  call("shop.save", obj(R"({"phone":" ۰۲۱ ","footer":""})"));
  JsonObject got = call("shop.get");
  EXPECT_EQ(jsonString(got, "name"), "Corner shop");
  EXPECT_EQ(jsonString(got, "phone"), "021");
  EXPECT_EQ(jsonString(got, "footer"), "");
  EXPECT_EQ(jsonString(got, "footerShown"), "Goods remain in trust until fully settled.");

  // A record never saved from the card gets no footer from a name change.
  ASSERT_TRUE(store().writeJson(shell::kShopKey, obj(R"({"name":"A","phone":""})")));
  call("shop.save", obj(R"({"name":"B"})"));
  EXPECT_FALSE(store().readJson(shell::kShopKey).as_object().contains("footer"));
}

TEST_F(ShopRecord, ViewersAndOverlongTextsAreRefused) {
  ASSERT_TRUE(store().writeJson(shell::kShopKey, obj(R"({"name":"Old","phone":""})")));
  // Forty characters pass the phone's limit of 32, and the refusal comes back as a reply with ok
  // false.
  JsonObject tooLong = call("shop.save", JsonObject{{"phone", std::string(40, '1')}});
  EXPECT_FALSE(tooLong.at("ok").as_bool());
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "viewer"));
  JsonObject r = call("shop.save", obj(R"({"name":"New"})"));
  EXPECT_EQ(jsonString(r, "error"), i18n::t("role.viewerBlock"));
  // Neither refused save reached the record.
  EXPECT_EQ(shell::shopName(store()), "Old");
  // Reading has no role check, so a viewer still gets the shop.
  EXPECT_TRUE(call("shop.get").at("ok").as_bool());
}

}  // namespace
}  // namespace veldo::sales
