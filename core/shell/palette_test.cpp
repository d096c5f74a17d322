/*
 * Tests the palette from its list rules up to the operation the page calls. The first tests work
 * on plain JSON. The store tests register the program's modules, write records and read back the
 * labels, ids and seeds found. The access tests go through the registry, so that the role, the
 * locks and the session decide what is visible, and they compare whole result sets. Their steps
 * build on one another: each role or lock is undone before the next is tried, so a change in the
 * results can be put down to one cause.
 */
#include "core/shell/palette.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "host/wiring.hpp"

namespace veldo::shell {
namespace {

using Texts = std::vector<std::string>;

// Parses a literal that must be valid JSON; the result is dereferenced without a check.
Json list(std::string_view text) { return *parseJsonText(text); }

TEST(RecentSearches, RememberPutsTheQueryAtTheHeadOnceAndKeepsFive) {
  EXPECT_EQ(rememberSearch(list(R"(["a"])"), ""), Texts{"a"});
  EXPECT_EQ(rememberSearch(list(R"(["a"])"), "  \t "), Texts{"a"});
  EXPECT_EQ(rememberSearch(nullptr, "  شیر "), Texts{"شیر"});
  // "b" leaves its old place and the others keep their order, so the list does not grow.
  EXPECT_EQ(rememberSearch(list(R"(["a","b","c"])"), "b"), (Texts{"b", "a", "c"}));
  // Repeating the newest query changes nothing.
  EXPECT_EQ(rememberSearch(list(R"(["b","a"])"), "b"), (Texts{"b", "a"}));
  // Five entries are already stored, so the new one pushes out "e", the oldest.
  EXPECT_EQ(rememberSearch(list(R"(["a","b","c","d","e"])"), "f"), (Texts{"f", "a", "b", "c", "d"}));
  // A damaged stored list keeps only its texts.
  EXPECT_EQ(rememberSearch(list(R"([1,"a",null,""])"), "b"), (Texts{"b", "a"}));
  EXPECT_EQ(recentSearches(list(R"(["1","2","3","4","5","6"])")).size(), 5u);
  EXPECT_TRUE(recentSearches(list(R"({"a":1})")).empty());
}

TEST(PaletteMatching, ToleratesPersianLetterVariantsAndSpacing) {
  // Letters that look alike here are different code points on purpose. Normalising these strings
  // in an editor would leave the checks passing without testing anything.
  auto items = list(R"([{"id":"p1","text":"كيك شكلاتي"},{"id":"p2","text":"تنظیمات"},
                        {"id":"p3","text":"می‌خواهم"},{"id":"p4","text":"آب  معدنی"}])")
                   .as_array();
  EXPECT_EQ(matchingIds(items, "کیک"), Texts{"p1"});       // Arabic kaf and yeh in the text
  EXPECT_EQ(matchingIds(items, "تنظيم"), Texts{"p2"});     // Arabic yeh in the query
  EXPECT_EQ(matchingIds(items, "میخواهم"), Texts{"p3"});   // half-space ignored
  EXPECT_EQ(matchingIds(items, "اب معدنی"), Texts{"p4"});  // alef variant, blanks collapsed
  // An empty query matches every item, unlike searchRecords, which returns nothing for it.
  EXPECT_EQ(matchingIds(items, "").size(), 4u);
  EXPECT_TRUE(matchingIds(items, "xyz").empty());
}

// The palette as the program is wired: the stock's and the books' sources.
class PaletteStoreTest : public store::testing::StoreTest {
 protected:
  // The base set-up comes first so that the store is ready before the modules are registered.
  void SetUp() override {
    StoreTest::SetUp();
    host::registerModules(registry_);
  }
  // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
  // test that called it.
  void put(std::string_view storeName, std::string_view records) {
    ASSERT_TRUE(store().writeJson(store::storeKey(store(), storeName), list(records)));
  }
  // Searches all kinds with full access and then filters by kind, so each label list is already
  // cut to its group's limit and keeps the result order.
  Texts labels(std::string_view q, std::string_view kind) {
    Texts out;
    for (const auto& v : searchRecords(store(), q))
      if (jsonString(v.as_object(), "kind") == kind) out.emplace_back(jsonString(v.as_object(), "label"));
    return out;
  }
  api::Registry registry_;
};

TEST_F(PaletteStoreTest, SearchesProductsPersonsAndPricedMovements) {
  put("products", R"([
    {"id":"a","name":"شیر","seller":"پگاه","type":"لبنیات","unit":"لیتر","stock":12},
    {"id":"b","name":"ماست","seller":"","type":"لبنیات","unit":"کیلو","stock":0,"barcode":"6260"},
    {"id":"c","name":"نان","seller":"","type":"نانوایی","unit":"عدد","stock":3}])");
  put("persons", R"([{"name":"علی رضایی","balance":1500000},{"name":"مريم","balance":-20}])");
  // t1 and t2 share person and date, so only the refund can keep t2 out, and t3 lacks an amount.
  // t4 and t5 have no person, which leaves their description to be found by.
  put("transactions", R"([
    {"id":"t1","kind":"out","qty":1,"jalaliDate":"1403/01/05","amount":50000,"person":"علی رضایی"},
    {"id":"t2","kind":"out","qty":1,"jalaliDate":"1403/01/05","amount":70000,"person":"علی رضایی","refunded":true},
    {"id":"t3","kind":"in","qty":2,"jalaliDate":"1403/01/06","person":"علی رضایی"},
    {"id":"t4","kind":"in","qty":2,"jalaliDate":"1403/01/07","amount":10,"description":"لبنیات پگاه"},
    {"id":"t5","kind":"out","qty":1,"jalaliDate":"1403/01/08","amount":10,"description":"نقدی","invoiceNo":"1403-000009-AB"}])");

  EXPECT_TRUE(searchRecords(store(), "  ").empty());
  // Products a and b share this type and c does not. The label of a carries its seller, while b
  // has an empty one and shows the name alone.
  EXPECT_EQ(labels("لبنيات", "product"), (Texts{"شیر — پگاه", "ماست"}));  // type, Arabic yeh
  EXPECT_EQ(labels("6260", "product"), Texts{"ماست"});                    // barcode
  EXPECT_EQ(labels("مریم", "person"), Texts{"مريم"});
  // In t4 this word stands only in the description; the product with the same seller name is
  // filtered out by kind.
  EXPECT_EQ(labels("پگاه", "txn"), Texts{i18n::t("inventory.entryTitle") + " • — • " + i18n::showDate("1403/01/07")});
  // Unpriced and refunded movements are left out.
  auto ali = searchRecords(store(), "علی");
  // One person and one movement: of the three movements with this name, t2 is refunded and t3 has
  // no price.
  ASSERT_EQ(ali.size(), 2u);
  EXPECT_EQ(jsonString(ali[0].as_object(), "kind"), "person");
  EXPECT_EQ(jsonString(ali[1].as_object(), "id"), "txn:t1");
  EXPECT_EQ(jsonString(ali[1].as_object(), "seed"), "علی رضایی");
  // Without a person the history is searched by the invoice number.
  auto cash = searchRecords(store(), "نقدی");
  ASSERT_EQ(cash.size(), 1u);
  EXPECT_EQ(jsonString(cash[0].as_object(), "seed"), "1403-000009-AB");
  // The invoice number and the stored date find a movement too.
  auto byInvoice = searchRecords(store(), "000009");
  ASSERT_EQ(byInvoice.size(), 1u);
  EXPECT_EQ(jsonString(byInvoice[0].as_object(), "id"), "txn:t5");
  auto byDate = searchRecords(store(), "1403/01/05");
  // t1 and t2 both bear this date, and the refunded t2 is dropped, which leaves one.
  ASSERT_EQ(byDate.size(), 1u);
  EXPECT_EQ(jsonString(byDate[0].as_object(), "id"), "txn:t1");
}

TEST_F(PaletteStoreTest, CutsEachGroup) {
  std::string products = "[", persons = "[";
  // Seven records of each kind are more than either limit, five for products and four for persons.
  // The comma goes before every item but the first, to keep the JSON valid.
  for (int i = 0; i < 7; ++i) {
    products += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) + R"(","name":"x)" + std::to_string(i) +
                R"(","type":"t","unit":"u","stock":1})";
    persons += (i ? "," : "") + std::string(R"({"name":"x)") + std::to_string(i) + R"(","balance":0})";
  }
  put("products", products + "]");
  put("persons", persons + "]");
  // The exact list shows that the cut keeps the first five in stored order, not just any five.
  EXPECT_EQ(labels("x", "product"), (Texts{"x0", "x1", "x2", "x3", "x4"}));
  EXPECT_EQ(labels("x", "person").size(), 4u);
}

TEST_F(PaletteStoreTest, LatinLettersMatchInEitherCase) {
  put("products", R"([{"id":"g","name":"Green tea","type":"Tea","unit":"box","stock":2}])");
  put("persons", R"([{"name":"ALI Rezaei","balance":0}])");
  EXPECT_EQ(labels("green", "product"), Texts{"Green tea"});
  EXPECT_EQ(labels("GREEN TEA", "product"), Texts{"Green tea"});
  // The query runs across the blank between the two names and stops in the middle of the second.
  EXPECT_EQ(labels("ali rez", "person"), Texts{"ALI Rezaei"});
}

// palette.search as the page calls it, for the owner, a seller and with the persons
// section (or its page) locked.
class PaletteAccessTest : public PaletteStoreTest {
 protected:
  void SetUp() override {
    PaletteStoreTest::SetUp();
    locks::setPinIterationsForTest(1000);
    // The context stands for one session and is held by pointer so that a test can replace it with
    // a new one.
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    put("persons", R"([{"name":"Sara","balance":1500000}])");
    put("transactions", R"([
      {"id":"s","kind":"out","qty":1,"jalaliDate":"1403/01/05","amount":50000,"person":"Sara"},
      {"id":"b","kind":"in","qty":2,"jalaliDate":"1403/01/06","amount":80000,"person":"Sara"}])");
  }
  // The context was built from the store and events_, so it goes before the base class takes the
  // store down. The iteration setting is not part of the fixture and would otherwise carry over
  // into later tests.
  void TearDown() override {
    ctx_.reset();
    locks::setPinIterationsForTest(0);
    PaletteStoreTest::TearDown();
  }
  // kind:id → hint of every record found for "sara".
  std::map<std::string, std::string> found() {
    std::map<std::string, std::string> out;
    for (const auto& v : records()) out.emplace(jsonString(v.as_object(), "id"), jsonString(v.as_object(), "hint"));
    return out;
  }
  JsonArray records() {
    // Calls the registered operation and not searchRecords, because the operation is what works
    // out the access from the role and the locks.
    auto reply = registry_.call(*ctx_, "palette.search", JsonObject{{"q", "sara"}}).as_object();
    return reply.at("records").as_array();
  }
  // kind:id of the movements found whose invoice is offered.
  std::set<std::string> invoices() {
    // An entry without the canInvoice field, or with false in it, counts as not offered.
    std::set<std::string> out;
    for (const auto& v : records())
      if (const Json* can = v.as_object().if_contains("canInvoice"); can && can->as_bool())
        out.emplace(jsonString(v.as_object(), "id"));
    return out;
  }
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(PaletteAccessTest, SellersAndLockedSectionsSeeNoBalancesOrPurchaseAmounts) {
  const std::string balance = i18n::formatMoneyCompact(1500000.0), sale = i18n::formatMoneyCompact(50000.0),
                    purchase = i18n::formatMoneyCompact(80000.0);
  using Found = std::map<std::string, std::string>;
  // The persons were stored without an id, and their name takes its place in "person:Sara".
  // Comparing maps ignores result order but catches any extra or missing entry.
  const Found owner{{"person:Sara", balance}, {"txn:s", sale}, {"txn:b", purchase}};
  EXPECT_EQ(found(), owner);
  EXPECT_EQ(invoices(), (std::set<std::string>{"txn:s", "txn:b"}));

  // A seller, local or by team role: the person without a balance, the purchase without
  // its amount; the sale keeps its own.
  const Found seller{{"person:Sara", ""}, {"txn:s", sale}, {"txn:b", ""}};
  ASSERT_TRUE(locks::writeLocalRole(store(), true));
  EXPECT_EQ(found(), seller);
  EXPECT_EQ(invoices(), std::set<std::string>{"txn:s"});  // no purchase invoice for a seller
  // The local role is taken back first, so the seller's view that follows can come only from the
  // team role.
  ASSERT_TRUE(locks::writeLocalRole(store(), false));
  ASSERT_TRUE(store().writeJson("veldo:myteamrole", "seller"));
  EXPECT_EQ(found(), seller);
  // Any lasting effect of the seller role would show here, since a member must see all that the
  // owner sees.
  ASSERT_TRUE(store().writeJson("veldo:myteamrole", "member"));
  EXPECT_EQ(found(), owner);

  // The persons tab or the whole Accounting page locked: no person results while closed.
  const Found closed{{"txn:s", sale}, {"txn:b", purchase}};
  // Each round goes through the same states: locked without a PIN, locked with one, opened, and
  // closed again in a new session.
  for (const char* section : {"persons", "accounting"}) {
    ASSERT_TRUE(locks::setLock(store(), section, true));
    EXPECT_EQ(found(), owner) << "no PIN of either kind: the lock closes nothing";
    ASSERT_TRUE(locks::storeSectionPin(store(), "2468"));
    EXPECT_EQ(found(), closed) << section;
    // The section is opened through the same context that found() uses.
    auto opened = registry_.call(*ctx_, "locks.openSection", JsonObject{{"section", section}, {"pin", "2468"}});
    ASSERT_TRUE(opened.at("ok").as_bool()) << toJsonText(opened);
    EXPECT_EQ(found(), owner) << "opened in this session";
    // The store still holds the lock and the PIN, but the opening belonged to the old context, so
    // the section is closed again.
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});  // a new session
    EXPECT_EQ(found(), closed) << section;
    // Both are undone for the next round, which starts by checking that a lock without a PIN
    // closes nothing; a leftover PIN would make that check fail.
    ASSERT_TRUE(locks::clearSectionPin(store()));
    ASSERT_TRUE(locks::setLock(store(), section, false));
  }
  // Another section's lock leaves persons alone.
  ASSERT_TRUE(locks::storeSectionPin(store(), "2468"));
  ASSERT_TRUE(locks::setLock(store(), "products", true));
  EXPECT_EQ(found(), owner);
}

}  // namespace
}  // namespace veldo::shell
