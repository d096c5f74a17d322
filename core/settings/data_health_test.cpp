/*
 * Runs the health checks and the two repairs as the modules register them, mostly through registry
 * calls on a test store. The fixture tests write lists with put, call an operation by name and
 * compare the reply, the stored text and the data revision. The label test needs no store: it
 * hands records straight to checkDataHealth and toJson. Expected replies and lists are often
 * compared as whole JSON texts, so key order and number format count as well as the values.
 */
#include "core/settings/data_health.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_stack.hpp"
#include "host/wiring.hpp"

namespace veldo::settings {
namespace {

// The result of the parse is dereferenced unchecked, so the text must be valid JSON.
JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }

class DataHealthTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The expected titles and messages are written out in English, so the language is fixed before
    // anything is called.
    i18n::setCurrentLang(i18n::Lang::en);
    host::registerModules(registry_);  // the checks and repairs come from their modules
  }
  void TearDown() override {
    ctx_.reset();  // its undo stack listens to the store
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    // Made on the first call and kept for the rest of the test, so that a later step can undo what
    // an earlier call did.
    if (!ctx_) ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    return registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
  }
  void put(std::string_view storeName, std::string_view records) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
    // failed but runs on.
    ASSERT_TRUE(store().writeJson(store::storeKey(store(), storeName), list(records)));
  }
  std::string text(std::string_view storeName) { return readText(store::storeKey(store(), storeName)); }
  // A small workspace with one item of each kind.
  void putFixture() {
    // p1 is the negative stock and p3 the product without a price. p2 is a raw product priced 0
    // and must not be reported.
    put("products",
        R"([{"id":"p1","name":"Milk","seller":"Dairy","type":"drink","unit":"box","stock":-2.5,"sellPrice":10,"buyPrice":7},)"
        R"({"id":"p2","name":"Flour","type":"raw","unit":"kg","stock":1,"sellPrice":0,"saleType":"raw"},)"
        R"({"id":"p3","name":"Tea","type":"tea","unit":"cup","stock":2}])");
    // t2 names a product that does not exist, while t1 points at p1 and is sound. The blanks
    // around the description must be gone from the label.
    put("transactions",
        R"([{"id":"t2","productId":"p-gone","description":" Old sale ","amount":50},{"id":"t1","productId":"p1"}])");
    // Only Reza is missing from the persons below, so m2 is the orphan and m1 is not.
    put("memberships",
        R"([{"id":"m1","person":"Ali","serviceName":"Gym"},{"id":"m2","person":"Reza","serviceName":"Gym"}])");
    // Sara gives two findings: she has no customerNo, and a phone of blanks counts as none.
    put("persons",
        R"([{"name":"Ali","customerNo":100,"phone":"0912","balance":5},{"name":"Sara","phone":" ","balance":-3}])");
    put("installments", R"([{"id":"ins1","person":"Ali","kind":"receivable","grand":20,"count":2}])");
    // in1 belongs to the plan above; in9 names a plan that is not there.
    put("installs", R"([{"id":"in1","planId":"ins1","n":1,"dueDate":"1404/02/01","amount":10},)"
                    R"({"id":"in9","planId":"ins-gone","n":3,"dueDate":"1404/02/01","amount":10}])");
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(DataHealthTest, FindsOneItemOfEachKindInOrder) {
  putFixture();
  // The order is that of the checks, not of the stores. A product's key joins name, seller, type
  // and unit, and a missing part stays empty: Tea has no seller, hence Tea||tea|cup. The Jalali
  // due date 1404/02/01 appears as 2025/04/21 in the English label.
  EXPECT_EQ(toJsonText(call("health.check").at("findings")),
            R"j([{"kind":"negStock","severity":"error","title":"Negative stock","count":1,"countText":"1",)j"
            R"j("labels":["Milk (-2.5)"],"items":[{"key":"Milk|Dairy|drink|box","label":"Milk (-2.5)"}]},)j"
            R"j({"kind":"txnNoProduct","severity":"warn","title":"Transaction without a valid product","count":1,)j"
            R"j("countText":"1","labels":["Old sale"],"items":[{"key":"t2","label":"Old sale"}]},)j"
            R"j({"kind":"mbOrphan","severity":"warn","title":"Membership without a person","count":1,"countText":"1",)j"
            R"j("labels":["Gym — Reza"],"items":[{"key":"m2","label":"Gym — Reza"}]},)j"
            R"j({"kind":"installNoPlan","severity":"warn","title":"Installment without its plan","count":1,)j"
            R"j("countText":"1","labels":["3 — 2025/04/21"],"items":[{"key":"in9","label":"3 — 2025/04/21"}]},)j"
            R"j({"kind":"personNoNo","severity":"info","title":"Person without a membership number","count":1,)j"
            R"j("countText":"1","labels":["Sara"],"items":[{"key":"Sara","label":"Sara"}]},)j"
            R"j({"kind":"personNoPhone","severity":"info","title":"Person without a phone","count":1,"countText":"1",)j"
            R"j("labels":["Sara"],"items":[{"key":"Sara","label":"Sara"}]},)j"
            R"j({"kind":"productNoPrice","severity":"info","title":"Product without a sell price","count":1,)j"
            R"j("countText":"1","labels":["Tea"],"items":[{"key":"Tea||tea|cup","label":"Tea"}]}])j");

  // Empty, missing and damaged stores are healthy.
  ASSERT_TRUE(store().writeText(store::storeKey(store(), "products"), "[{"));
  put("transactions", "[]");
  put("memberships", "[]");
  // The installments list stays in place: a plan with no installs is not a finding.
  put("installs", "[]");
  ASSERT_TRUE(store().removeKey(store::storeKey(store(), "persons")));
  EXPECT_EQ(toJsonText(call("health.check").at("findings")), "[]");
}

TEST(DataHealthLabels, FallbacksCutsAndTheRestCount) {
  api::Registry registry;
  // The registry itself is not called here; registering is what adds the checks that healthChecks
  // returns. Tests that ran earlier in the same process may have added them already, and the same
  // kind is then replaced, not doubled.
  host::registerModules(registry);
  HealthRecords data;
  // Three fallbacks for a label: the 70-letter description is cut to 60, t2 has none and shows its
  // date, and t3 has only blanks and no date, so its id is shown. The 7 is no object and is passed
  // over.
  data["transactions"] = list(R"([{"id":"t1","productId":"x","description":")" + std::string(70, 'd') +
                              R"("},{"id":"t2","jalaliDate":"1403/01/05"},{"id":"t3","description":"  "},7])");
  // Neither membership matches a person. m1 has no name to show and gets a dash, and a missing or
  // blank service gets the general word.
  data["memberships"] = list(R"([{"id":"m1"},{"id":"m2","person":"Nima","serviceName":" "}])");
  data["products"] = list(
      R"([{"id":"a","name":"A","stock":-0.0000000001,"sellPrice":"5"},{"id":"b","name":"B","stock":-0.25,"sellPrice":1}])");
  std::string persons = "[";
  // Ten persons numbered 100 to 109, all without a phone: enough to pass the 8 shown items, with
  // no missing number among them.
  for (int i = 0; i < 10; ++i)
    persons += std::string(i ? "," : "") + R"({"name":"p)" + std::to_string(i) + R"(","customerNo":)" +
               std::to_string(100 + i) + "}";
  data["persons"] = list(persons + "]");

  // No stream is given, so checks that scan read their records from data.
  auto findings = checkDataHealth(healthChecks(), data);
  // Of the seven kinds in the fixture test, personNoNo has no items since each person has a
  // number, and installNoPlan has none since there are no installs.
  ASSERT_EQ(findings.size(), 5u);
  auto labels = [&](std::size_t i) {
    std::vector<std::string> out;
    for (const auto& item : findings[i].items) out.push_back(item.label);
    return out;
  };
  // Below zero beyond the quantity tolerance only; a price that is a text is no price.
  EXPECT_EQ(findings[0].kind, "negStock");
  // A's stock of -0.0000000001 lies within the tolerance, so only B is listed.
  EXPECT_EQ(labels(0), std::vector<std::string>{"B (-0.25)"});
  EXPECT_EQ(labels(1), (std::vector<std::string>{std::string(60, 'd'), "1403/01/05", "t3"}));
  EXPECT_EQ(labels(2), (std::vector<std::string>{"اشتراک — —", "اشتراک — Nima"}));
  EXPECT_EQ(findings[3].kind, "personNoPhone");
  EXPECT_EQ(findings[4].kind, "productNoPrice");
  EXPECT_EQ(labels(4), std::vector<std::string>{"A"});

  // Index 3 is personNoPhone: 10 items, 8 shown, so 2 more. Index 0 holds a single item and must
  // carry no such text.
  const JsonObject phones = toJson(findings).at(3).as_object();
  EXPECT_EQ(phones.at("count").to_number<std::int64_t>(), 10);
  EXPECT_EQ(phones.at("labels").as_array().size(), 8u);
  EXPECT_EQ(phones.at("items").as_array().size(), 8u);
  EXPECT_EQ(phones.at("more"), Json("and 2 more…"));
  EXPECT_FALSE(toJson(findings).at(0).as_object().contains("more"));
}

TEST_F(DataHealthTest, SettingNegativeStockToZeroRechecksFirst) {
  putFixture();
  // The clock moves on a minute, so the updatedAt expected below can only come from the repair.
  setTime(store::testing::kTestMs + 60000);
  // Taken after the fixture is written, so that the difference counts the repair alone.
  auto revision = store().dataRevision();
  auto reply = call("health.fixStock", R"({"key":"Milk|Dairy|drink|box"})");
  ASSERT_TRUE(reply.at("ok").as_bool()) << toJsonText(reply);
  EXPECT_EQ(reply.at("message"), Json("Stock set to zero."));
  EXPECT_EQ(store().dataRevision(), revision + 1);
  // Only the stock changes, stamped; the other products are not rewritten.
  EXPECT_EQ(
      text("products"),
      R"([{"id":"p1","name":"Milk","seller":"Dairy","type":"drink","unit":"box","stock":0,"sellPrice":10,"buyPrice":7,)"
      R"("updatedAt":"2024-03-01T08:16:30.123Z"},)"
      R"({"id":"p2","name":"Flour","type":"raw","unit":"kg","stock":1,"sellPrice":0,"saleType":"raw"},)"
      R"({"id":"p3","name":"Tea","type":"tea","unit":"cup","stock":2}])");

  // The finding is stale now, and an identity that matches nothing is refused the same way.
  const std::string error = i18n::t("common.error");
  EXPECT_EQ(jsonString(call("health.fixStock", R"({"key":"Milk|Dairy|drink|box"})"), "error"), error);
  // Tea is in the store with a stock of 2, so a key that names a real product is still refused
  // when its stock is not negative.
  EXPECT_EQ(jsonString(call("health.fixStock", R"({"key":"Tea||tea|cup"})"), "error"), error);
  // A key that is not a text gets the bad request message instead of the general one.
  EXPECT_EQ(jsonString(call("health.fixStock", R"({"key":7})"), "error"), i18n::t("errors.badRequest"));
  // Still one step up: none of the three refused calls moved the revision.
  EXPECT_EQ(store().dataRevision(), revision + 1);

  // The repair is undoable, under its message.
  ASSERT_EQ(ctx_->undo->labels(), std::vector<std::string>{"Stock set to zero."});
  EXPECT_TRUE(ctx_->undo->undo().ok);
  EXPECT_TRUE(
      text("products")
          .starts_with(R"([{"id":"p1","name":"Milk","seller":"Dairy","type":"drink","unit":"box","stock":-2.5,)"))
      << text("products");
}

TEST_F(DataHealthTest, AFailedRepairChangesNothing) {
  putFixture();
  std::string before = text("products");
  auto revision = store().dataRevision();
  // Set only now, since the fixture's own writes must succeed.
  store().failWritesForTest(store::WriteFailure::Error);
  EXPECT_EQ(jsonString(call("health.fixStock", R"({"key":"Milk|Dairy|drink|box"})"), "error"), i18n::t("common.error"));
  EXPECT_EQ(text("products"), before);
  EXPECT_EQ(store().dataRevision(), revision);
}

TEST_F(DataHealthTest, AssigningNumbersGivesEachPersonWithoutOneAFreshNumber) {
  // The highest number in use is 130, so the new ones run from 131 in list order: B 131, C 132, D
  // 133. D's 99 counts as lacking a number, while A keeps 120 as the first to hold it. A and E are
  // unchanged and get no stamp.
  put("persons", R"([{"name":"A","customerNo":120,"balance":4},{"name":"B"},{"name":"C","customerNo":120},)"
                 R"({"name":"D","customerNo":99,"balance":-2},{"name":"E","customerNo":130.0}])");
  setTime(store::testing::kTestMs + 60000);
  auto reply = call("health.fixNos");
  ASSERT_TRUE(reply.at("ok").as_bool()) << toJsonText(reply);
  // B and D lacked one; C's repeat is renumbered as well, but only the lacking are counted.
  EXPECT_EQ(reply.at("message"), Json("2 persons got a customer number."));
  EXPECT_EQ(text("persons"), R"([{"name":"A","customerNo":120,"balance":4},)"
                             R"({"name":"B","customerNo":131,"updatedAt":"2024-03-01T08:16:30.123Z"},)"
                             R"({"name":"C","customerNo":132,"updatedAt":"2024-03-01T08:16:30.123Z"},)"
                             R"({"name":"D","customerNo":133,"balance":-2,"updatedAt":"2024-03-01T08:16:30.123Z"},)"
                             R"({"name":"E","customerNo":130}])");

  // Nothing is left to number after the first run, so a second one is refused.
  EXPECT_EQ(jsonString(call("health.fixNos"), "error"), i18n::t("common.error"));
}

}  // namespace
}  // namespace veldo::settings
