/*
 * Tests today's figures on hand-made records, then the cards and badges through the fully wired
 * program. The fixture registers every module, and a test fills one workspace with products,
 * movements and persons dated relative to today, then reads the home view and the menu badges as
 * the shell gives them. Expected numbers go through the same formatters as the cards, so the tests
 * check figures rather than the look of digits. The accounting cards for settlements and birthdays
 * are covered too, since they share that view.
 */
#include "stock/home_cards.hpp"

#include <gtest/gtest.h>

#include "accounting/home_cards.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/locks.hpp"
#include "core/shell/home.hpp"
#include "core/shell/menu_badges.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "host/wiring.hpp"

namespace veldo::stock {
namespace {

Json parsed(std::string_view text) { return *parseJsonText(text); }

// Each element is turned back into text because parseTransaction reads a record's text, as it does
// for rows from the store. A record that does not parse has no value to dereference, so the inputs
// must be valid.
std::vector<records::Transaction> records(std::string_view text) {
  std::vector<records::Transaction> out;
  Json all = parsed(text);
  for (const auto& v : all.as_array()) out.push_back(*records::parseTransaction(toJsonText(v)));
  return out;
}

TEST(TodayFigures, SalesSkipRefundsAndProfitTakesEachDispatchAtItsCost) {
  // The cup has no buy price of its own; its cost must come from two units of tea at 100.
  ProductTable products(parsed(R"([
    {"id":"tea","name":"Tea","stock":5,"buyPrice":100},
    {"id":"cup","name":"Cup","saleType":"recipe","recipe":[{"productId":"tea","qty":2}],"stock":0}])")
                            .as_array());
  auto f = todayFigures(records(R"([
    {"id":"1","kind":"out","productId":"tea","qty":2,"amount":500.005},
    {"id":"2","kind":"out","productId":"tea","qty":1,"amount":300,"refunded":true},
    {"id":"3","kind":"in","productId":"tea","qty":9,"amount":900},
    {"id":"4","kind":"out","productId":"cup","qty":1,"amount":150},
    {"id":"5","kind":"out","productId":"gone","qty":0.5,"amount":10}])"),
                        products);
  // 2 + 1 + 1 + 0.5; the entry of 9 is not a dispatch.
  EXPECT_DOUBLE_EQ(f.itemsOut, 4.5);  // a refunded dispatch still went out
  EXPECT_DOUBLE_EQ(f.sales, 660.01);  // 500.01 + 150 + 10: each amount rounded, refunds left out
  // Tea 2 × 100 and the cup's recipe 2 × 100; a product that is gone costs nothing.
  EXPECT_DOUBLE_EQ(f.profit, 260.01);
}

// Late days are shown without their sign: -3 reads as 3 days overdue.
TEST(DayBadge, TodayOverdueAndDaysLeft) {
  struct Case {
    int days;
    std::string tone, text;
  } cases[] = {
      {0, "today", i18n::t("home.dueToday")},
      {-3, "danger", i18n::formatNumber(3) + " " + i18n::t("home.daysOverdue")},
      {12, "neutral", i18n::formatNumber(12) + " " + i18n::t("home.daysLeft")},
  };
  for (const auto& c : cases) {
    auto b = accounting::dayBadge(c.days);
    EXPECT_EQ(jsonString(b, "tone"), c.tone) << c.days;
    EXPECT_EQ(jsonString(b, "text"), c.text) << c.days;
  }
}

// The cards and badges as the program is wired, over one workspace with a day of sales.
class HomeSourcesTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Done before any test writes, so the records put later are stored with the modules' figures
    // already set up.
    host::keepModuleFigures(store());
    host::registerModules(registry_);
    today_ = i18n::todayJalali();
  }
  void put(std::string_view storeName, const std::string& records) {
    // A fatal assertion leaves only this helper, so the calling test runs on even when the write
    // failed.
    ASSERT_TRUE(store().writeJson(store::storeKey(store(), storeName), parsed(records)));
  }
  // Finds a card in a newly requested home view and returns its data. It also expects the card to
  // be available, so a test about hidden cards has to go through the view itself. An unknown key
  // gives an empty object, on which a later at() throws.
  JsonObject card(std::string_view key) {
    JsonObject view = shell::homeView(store(), 10);
    for (const auto& c : view.at("cards").as_array())
      if (jsonString(c.as_object(), "key") == key) {
        EXPECT_TRUE(c.at("available").as_bool()) << key;
        const Json* d = c.as_object().if_contains("data");
        return d && d->is_object() ? d->as_object() : JsonObject{};
      }
    return {};
  }
  // Collects one text field from every entry of a card's list, in order, so that a single
  // comparison checks both content and sequence.
  std::vector<std::string> values(const JsonObject& card, std::string_view list, std::string_view field) {
    std::vector<std::string> out;
    for (const auto& v : card.at(list).as_array()) out.emplace_back(jsonString(v.as_object(), field));
    return out;
  }
  // Milk is under its minimum, Bread is well above it, and Salt is at zero with no minimum. Today
  // has one dispatch and one entry, and the third movement is years old.
  void fillDay() {
    put("products", R"([
      {"id":"a","name":"Milk","unit":"l","stock":2,"minStock":5,"buyPrice":10},
      {"id":"b","name":"Bread","unit":"pc","stock":40,"minStock":5,"buyPrice":1},
      {"id":"c","name":"Salt","unit":"kg","stock":0}])");
    put("transactions", R"([
      {"id":"t1","kind":"out","productId":"a","qty":3,"jalaliDate":")" +
                            today_ + R"(","amount":60,"invoiceNo":"1"},
      {"id":"t2","kind":"in","productId":"b","qty":10,"jalaliDate":")" +
                            today_ + R"(","amount":10},
      {"id":"t3","kind":"out","productId":"b","qty":4,"jalaliDate":"1390/01/01","amount":99}])");
    // The dates are worked out from today so that the cases hold on whatever day the tests run:
    // one inside its reminder period of 3 days, one past due, one far outside.
    auto due = i18n::addDays(today_, 2).value();
    auto overdue = i18n::addDays(today_, -1).value();
    auto far = i18n::addDays(today_, 40).value();
    // Sara's birth date joins an old year to today's month and day, which substr(5) takes from
    // behind the four-digit year and its slash.
    put("persons", R"([
      {"name":"Sara","settleDue":")" +
                       due + R"(","settleRemind":3,"balance":1200,"birthDate":"1370/)" + today_.substr(5) + R"("},
      {"name":"Omid","settleDue":")" +
                       overdue + R"(","balance":50},
      {"name":"Nima","settleDue":")" +
                       far + R"(","settleRemind":3,"balance":5}])");
  }
  api::Registry registry_;
  std::string today_;
};

TEST_F(HomeSourcesTest, CardsShowTodaysFiguresLowStockAndWhatIsDue) {
  fillDay();
  auto stats = card("stats");
  // Three products; 2 + 40 + 0 in stock; 10 in and 3 out today; Milk and Salt low.
  EXPECT_EQ(values(stats, "tiles", "value"),
            (std::vector<std::string>{i18n::formatNumber(3), i18n::formatQty(42), i18n::formatQty(10),
                                      i18n::formatQty(3), i18n::formatNumber(2)}));
  EXPECT_EQ(jsonString(stats.at("tiles").as_array()[4].as_object(), "tone"), "danger");

  // Only today's records: the old dispatch of bread is not in the day.
  auto today = card("today");
  // The 3 milk sold for 60 cost 10 each, which leaves a profit of 30.
  EXPECT_EQ(values(today, "tiles", "value"),
            (std::vector<std::string>{i18n::formatQty(3), i18n::formatMoneyCompact(60), i18n::formatMoneyCompact(30)}));

  auto lows = card("lows");
  EXPECT_EQ(values(lows, "rows", "label"), (std::vector<std::string>{"Milk", "Salt"}));
  EXPECT_EQ(lows.at("count").as_int64(), 2);

  // Overdue first (by due date), the far one not yet.
  auto settle = card("settle");
  // Omid has no reminder period and is listed all the same, being past due.
  EXPECT_EQ(values(settle, "rows", "label"), (std::vector<std::string>{"Omid", "Sara"}));
  EXPECT_EQ(jsonString(settle.at("rows").as_array()[0].at("badge").as_object(), "tone"), "danger");

  auto birth = card("birth");
  EXPECT_EQ(values(birth, "rows", "label"), (std::vector<std::string>{"Sara"}));
  EXPECT_EQ(jsonString(birth.at("rows").as_array()[0].at("badge").as_object(), "tone"), "success");

  // One notice row per kind present: settlements due, products to restock.
  EXPECT_EQ(card("notif").at("rows").as_array().size(), 2u);
}

TEST_F(HomeSourcesTest, EmptyWorkspaceGivesEmptyStatesAndNoBadges) {
  auto lows = card("lows");
  EXPECT_TRUE(lows.at("rows").as_array().empty());
  EXPECT_EQ(jsonString(lows.at("empty").as_object(), "title"), i18n::t("home.lowsEmptyTitle"));
  EXPECT_TRUE(card("notif").at("rows").as_array().empty());
  // With nothing to count, a badge is left out rather than shown as zero.
  EXPECT_TRUE(shell::menuBadges(store()).empty());
}

TEST_F(HomeSourcesTest, BadgesCountProductsToRestockAndNoticeKinds) {
  fillDay();
  auto badges = shell::menuBadges(store());
  // Salt has no minimum: low on the card, but not a product to restock.
  EXPECT_EQ(badges.at("inventory").at("count").as_int64(), 1);
  // Settlements due and products to restock make two kinds, although two persons are due.
  EXPECT_EQ(badges.at("home").at("count").as_int64(), 2);
}

TEST_F(HomeSourcesTest, SellersSeeNeitherMoneyNorParties) {
  fillDay();
  // Set after the day is filled, so the same records are now read as a seller.
  ASSERT_TRUE(locks::writeLocalRole(store(), true));
  // Only the quantity sent out is left; sales and profit are gone.
  EXPECT_EQ(card("today").at("tiles").as_array().size(), 1u);
  JsonObject view = shell::homeView(store(), 10);
  for (std::string_view key : {"settle", "birth"})
    for (const auto& c : view.at("cards").as_array())
      if (jsonString(c.as_object(), "key") == key) {
        EXPECT_FALSE(c.at("available").as_bool()) << key;
      }
  // Only the low stock is a notice for a seller.
  EXPECT_EQ(shell::menuBadges(store()).at("home").at("count").as_int64(), 1);
}

}  // namespace
}  // namespace veldo::stock
