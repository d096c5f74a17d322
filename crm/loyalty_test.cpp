/*
 * Tests the loyalty rules together with the purchase totals, visit statistics and club figures
 * drawn from the same transaction and service-sale arrays. Most tests build their arrays from JSON
 * text and do not depend on each other; LoyaltyPref is the one that uses a store. The data mixes
 * records that count with ones that must not, such as refunds and stock entries. What counts
 * differs by figure: a zero sale is no visit, yet it does count as a purchase in customer growth.
 */
#include "crm/loyalty.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "core/store/test_support.hpp"
#include "crm/club_figures.hpp"
#include "crm/purchases.hpp"
#include "crm/visits.hpp"

namespace veldo::crm {
namespace {

using store::testing::obj;

// The text must parse as a JSON array, since the result is used unchecked.
JsonArray arr(std::string_view text) { return parseJsonText(text)->as_array(); }

TEST(Loyalty, SettingsReadRules) {
  LoyaltySettings d;
  auto none = readLoyaltySettings(nullptr);
  EXPECT_EQ(none.goldAt, d.goldAt);
  Json notObject = Json("x");
  EXPECT_EQ(readLoyaltySettings(&notObject).pointPer, d.pointPer);

  // One object holds a different sort of value for each rule: negative, text, above 100, zero,
  // null and a plain valid number. A rejected field must not disturb the others.
  Json stored = *parseJsonText(R"({"silverAt":-5,"goldAt":"9","silverPct":150,"goldPct":0,"pointPer":0,"redeemEach":0,)"
                               R"("maxRedeemPct":101,"inactiveDays":30,"birthdayPct":null})");
  auto s = readLoyaltySettings(&stored);
  EXPECT_EQ(s.silverAt, d.silverAt);  // negative → default
  EXPECT_EQ(s.goldAt, d.goldAt);      // not a number → default
  EXPECT_EQ(s.silverPct, 100);        // capped
  EXPECT_EQ(s.goldPct, 0);
  EXPECT_EQ(s.pointPer, 1);  // 0 becomes 1
  EXPECT_EQ(s.redeemEach, 0);
  EXPECT_EQ(s.maxRedeemPct, 100);
  EXPECT_EQ(s.inactiveDays, 30);
  EXPECT_EQ(s.birthdayPct, d.birthdayPct);
}

class LoyaltyPref : public store::testing::StoreTest {};

TEST_F(LoyaltyPref, UnreadableOrMissingGivesDefaults) {
  EXPECT_EQ(loyaltySettings(store()).silverAt, 5000000);
  // Raw text that is not JSON goes in under the same key; the settings must come back as defaults
  // and not as an error.
  store().writeText(std::string(kLoyaltyKey), "{not json");
  EXPECT_EQ(loyaltySettings(store()).goldPct, 7);
  store().writeJson(kLoyaltyKey, *parseJsonText(R"({"goldPct":12})"));
  EXPECT_EQ(loyaltySettings(store()).goldPct, 12);
}

TEST(Loyalty, TiersAtTheirBounds) {
  LoyaltySettings s;
  struct Case {
    double total;
    const char* tier;
  };
  // Both bounds belong to the higher tier: 5000000 is silver, and one hundredth less is still
  // bronze.
  for (auto c : {Case{0, "bronze"}, Case{4999999.99, "bronze"}, Case{5000000, "silver"}, Case{19999999.99, "silver"},
                 Case{20000000, "gold"}, Case{9e9, "gold"}})
    EXPECT_EQ(tierOf(c.total, s), c.tier) << c.total;
  // Gold below silver: gold wins from its own bound.
  LoyaltySettings odd{.silverAt = 100, .goldAt = 50};
  // 60 is past goldAt = 50 though short of silverAt = 100.
  EXPECT_EQ(tierOf(60, odd), "gold");
}

TEST(Loyalty, AvailableAndRedeemablePoints) {
  LoyaltySettings s;
  struct Avail {
    double total, redeemed, points;
  };
  // 125000 earns 12 points at 10000 each. Redeemed 3.9 is floored to 3, giving 9; -4 counts as 0,
  // giving 12; 40 is more than was earned, giving 0 and not a negative balance.
  for (auto c : {Avail{12.5 * 10000, 3, 9}, Avail{125000, 3.9, 9}, Avail{125000, -4, 12}, Avail{125000, 40, 0},
                 Avail{9999, 0, 0}})
    EXPECT_EQ(availablePoints(c.total, c.redeemed, s), c.points) << c.total << " " << c.redeemed;
  LoyaltySettings coarse{.pointPer = 50000};
  EXPECT_EQ(availablePoints(125000, 0, coarse), 2);  // raising pointPer lowers the points

  struct Redeem {
    double amount, available;
    LoyaltySettings settings;
    double points;
  };
  // With the default settings, 20 percent of 100000 at 1000 a point allows 20 points, so 50
  // available gives 20 and 7 gives 7. An amount of 999 allows 0.1998, floored to 0. A redeemEach
  // of 0.5 divides as 1, so the limit is 20000 and the 50 available decide.
  for (const auto& c :
       {Redeem{100000, 50, s, 20}, Redeem{100000, 7, s, 7}, Redeem{100000, 50.8, s, 20}, Redeem{999, 50, s, 0},
        Redeem{-100000, 50, s, 0}, Redeem{100000, 50, {.redeemEach = 0}, 0},  // a point worth nothing is never offered
        Redeem{100000, 50, {.maxRedeemPct = 0}, 0}, Redeem{100000, 50, {.redeemEach = 0.5}, 50}})
    EXPECT_EQ(redeemablePoints(c.amount, c.available, c.settings), c.points) << c.amount << " " << c.available;
}

TEST(Loyalty, SuggestedDiscountBirthdayFirst) {
  LoyaltySettings s;
  struct Case {
    double total;
    bool birthday;
    LoyaltySettings settings;
    double percent;
    const char* reason;
  };
  // The birthday percent replaces the tier percent and is not added to it: a gold customer gets
  // 10, not 17. With birthdayPct 0 the tier's 7 applies, and with goldPct 0 gold gets nothing, not
  // silver's 3.
  for (const auto& c :
       {Case{20000000, true, s, 10, "birthday"}, Case{20000000, false, s, 7, "tier"},
        Case{5000000, false, s, 3, "tier"}, Case{100, false, s, 0, ""}, Case{100, true, s, 10, "birthday"},
        Case{20000000, true, {.birthdayPct = 0}, 7, "tier"}, Case{20000000, false, {.goldPct = 0}, 0, ""}}) {
    auto d = suggestedDiscount(c.total, c.birthday, c.settings);
    EXPECT_EQ(d.percent, c.percent) << c.total << c.birthday;
    EXPECT_EQ(d.reason, c.reason) << c.total << c.birthday;
  }
  EXPECT_TRUE(isBirthdayToday("1370/05/12", "1403/05/12"));
  EXPECT_FALSE(isBirthdayToday("1370/05/13", "1403/05/12"));
  EXPECT_FALSE(isBirthdayToday("", "1403/05/12"));
  EXPECT_FALSE(isBirthdayToday("1370", "1403/05/12"));
}

TEST(Loyalty, RedeemPointsAddsWholePointsToKnownPersons) {
  auto persons = arr(R"([{"name":"Sara","pointsRedeemed":4},{"name":"Ali"}])");
  // The name is trimmed and 2.7 counts as 2, so 4 becomes 6.
  EXPECT_TRUE(redeemPoints(persons, " Sara ", 2.7));
  EXPECT_EQ(toJsonText(persons[0]), R"({"name":"Sara","pointsRedeemed":6})");
  EXPECT_TRUE(redeemPoints(persons, "Ali", 5));
  EXPECT_EQ(toJsonText(persons[1]), R"({"name":"Ali","pointsRedeemed":5})");
  // Refused calls must leave the whole array as it was, hence the copy. 0.9 is refused because it
  // floors to 0.
  auto before = persons;
  EXPECT_FALSE(redeemPoints(persons, "Nobody", 5));
  EXPECT_FALSE(redeemPoints(persons, "Sara", 0.9));
  EXPECT_FALSE(redeemPoints(persons, "Sara", -3));
  EXPECT_EQ(persons, before);
}

// Sara: two sales (one refunded), a zero sale, a service sale; Ali: a stock entry only.
constexpr const char* kTransactions = R"([
  {"id":"t1","kind":"out","person":" Sara ","amount":0.1,"jalaliDate":"1403/01/05","productId":"tea"},
  {"id":"t2","kind":"out","person":"Sara","amount":0.2,"jalaliDate":"1403/03/01","productId":"cake"},
  {"id":"t3","kind":"out","person":"Sara","amount":500,"jalaliDate":"1403/04/01","refunded":true},
  {"id":"t4","kind":"out","person":"Sara","amount":0,"jalaliDate":"1402/12/29","productId":"tea"},
  {"id":"t5","kind":"in","person":"Ali","amount":900,"jalaliDate":"1403/02/01"}])";

TEST(Purchases, TotalsCountOnlyPaidPurchaseRecords) {
  auto txs = arr(kTransactions);
  auto services = arr(R"([{"id":"s1","person":"Sara","amount":"x","jalaliDate":"1403/05/01"},
                          {"id":"s2","person":"Sara","amount":-0.3,"jalaliDate":"1403/06/01"},
                          {"id":"s3","person":"Sara","amount":1,"jalaliDate":"1403/02/09"}])");
  auto t = purchaseTotals("Sara ", txs, services);
  // 0.1 and 0.2 from the sales and 1 from s3 make 1.3 over three records. The last date is that of
  // t2, since the later t3 is refunded and s1 and s2 have no positive amount.
  EXPECT_DOUBLE_EQ(t.total, 1.3);
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(t.last, "1403/03/01");
  EXPECT_EQ(purchaseTotals("Ali", txs, services).count, 0);
  EXPECT_EQ(purchaseTotals("", txs, services).count, 0);
}

TEST(Purchases, FavouriteItemsTiesGoAlphabetically) {
  auto txs = arr(R"([
    {"kind":"out","person":"Sara","amount":5,"productId":"tea"},
    {"kind":"out","person":"Sara","amount":5,"productId":"cake"},
    {"kind":"out","person":"Sara","amount":5,"productId":"tea"},
    {"kind":"out","person":"Sara","amount":0,"productId":"bun"},
    {"kind":"out","person":"Sara","amount":5,"productId":"bun","refunded":true},
    {"kind":"out","person":"Sara","amount":5,"productId":"gone"}])");
  auto products = arr(R"([{"id":"tea","name":"Tea"},{"id":"cake","name":"Cake"},{"id":"bun","name":"Bun"}])");
  // The lines of an order may be JSON text or a real array; text that does not parse is passed
  // over.
  auto orders = arr(R"([{"customer_name":" Sara","lines":"[{\"name\":\"Apple pie\"},{\"name\":\"Cake\"}]"},
                        {"customer_name":"Sara","lines":"not json"},
                        {"customer_name":"Ali","lines":[{"name":"Tea"}]}])");
  auto fav = favouriteItems("Sara", txs, products, orders, 5);
  // Cake has one sale and one order line, Tea two sales and Apple pie one order line. Bun has only
  // a zero and a refunded sale, and "gone" is no known product, so three items remain under the
  // limit of 5.
  ASSERT_EQ(fav.size(), 3u);
  EXPECT_EQ(fav[0].name, "Cake");  // 2, ahead of Tea with 2 by name
  EXPECT_EQ(fav[0].count, 2);
  EXPECT_EQ(fav[1].name, "Tea");
  EXPECT_EQ(fav[2].name, "Apple pie");
  EXPECT_EQ(favouriteItems("Sara", txs, products, orders, 1).size(), 1u);
}

TEST(Visits, StagesAndAverageGap) {
  struct Case {
    int visits;
    const char* stage;
  };
  // One visit is new, 2 to 4 developing, 5 to 9 loyal, 10 and up super; no visits give an empty
  // stage.
  for (auto c : {Case{0, ""}, Case{1, "new"}, Case{2, "developing"}, Case{4, "developing"}, Case{5, "loyal"},
                 Case{9, "loyal"}, Case{10, "super"}, Case{40, "super"}})
    EXPECT_EQ(visitStage(c.visits), c.stage) << c.visits;

  // Two sales on one day count as one visit; a zero sale and a refund are no visit.
  auto txs = arr(R"([
    {"kind":"out","person":"Sara","amount":5,"jalaliDate":"1403/01/01"},
    {"kind":"out","person":"Sara","amount":5,"jalaliDate":"1403/01/01"},
    {"kind":"out","person":"Sara","amount":0,"jalaliDate":"1403/01/02"},
    {"kind":"out","person":"Sara","amount":5,"jalaliDate":"1403/01/03","refunded":true},
    {"kind":"out","person":"Sara","amount":5,"jalaliDate":"1403/01/06"}])");
  auto services = arr(R"([{"person":" Sara ","amount":1,"jalaliDate":"1403/01/11"}])");
  auto map = visitMap({{"transactions", &txs}, {"service_sales", &services}}, {});
  auto s = visitStats(map, "Sara");
  // The three visit days are 1, 6 and 11 of the first month, the last one from the service sale.
  EXPECT_EQ(s.visits, 3);
  EXPECT_EQ(s.last, "1403/01/11");
  EXPECT_EQ(s.averageGap, 5);  // 10 days over 2 gaps
  EXPECT_EQ(s.stage, "developing");
  EXPECT_EQ(visitStats(map, "Nobody").stage, "");

  // The one-pass figures collect the same visits.
  auto figures = clubFigures(txs, services, {}, {}, {});
  EXPECT_EQ(figures.visits(), map);
}

TEST(ClubFigures, InactiveCustomersLongestSilenceFirst) {
  auto persons = arr(R"([{"name":"Ali"},{"name":"Sara"},{"name":"Reza"},{"name":"Mina"},{"name":"New"}])");
  auto txs = arr(R"([
    {"kind":"out","person":"Ali","amount":5,"jalaliDate":"1403/01/01"},
    {"kind":"out","person":"Sara","amount":5,"jalaliDate":"1402/10/01"},
    {"kind":"out","person":"Reza","amount":5,"jalaliDate":"1403/03/01"},
    {"kind":"out","person":"Mina","amount":5,"jalaliDate":"1403/01/01"},
    {"kind":"out","person":"Ghost","amount":5,"jalaliDate":"1401/01/01"}])");
  LoyaltySettings s;  // 60 days
  // Ghost is not among the persons, New has no purchase and Reza bought on the day itself, so
  // three are left.
  auto list = inactiveCustomers(persons, txs, {}, s, "1403/03/01");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "Sara");
  EXPECT_EQ(list[1].name, "Ali");  // same silence as Mina: by name
  EXPECT_EQ(list[2].name, "Mina");
  // The first two Jalali months have 31 days each, so 1403/01/01 lies 62 days before 1403/03/01.
  EXPECT_EQ(list[1].daysAgo, 62);
  EXPECT_EQ(list[1].last, "1403/01/01");
  // Exactly inactiveDays is not yet inactive.
  EXPECT_TRUE(inactiveCustomers(persons, txs, {}, {.inactiveDays = 62}, "1403/03/01").size() == 1);
}

TEST(ClubFigures, GrowthOverTheLastSixJalaliMonths) {
  EXPECT_EQ(lastJalaliMonths("1403/02/10", 6),
            (std::vector<std::string>{"1402/09", "1402/10", "1402/11", "1402/12", "1403/01", "1403/02"}));
  EXPECT_TRUE(lastJalaliMonths("garbage", 6).empty());
  auto txs = arr(R"([
    {"kind":"out","person":"Sara","amount":0,"jalaliDate":"1402/08/30"},
    {"kind":"out","person":"Sara","amount":5,"jalaliDate":"1403/01/01"},
    {"kind":"out","person":"Sara","amount":5,"jalaliDate":"1403/01/09"},
    {"kind":"out","person":"Ali","amount":0,"jalaliDate":"1403/01/03"},
    {"kind":"out","person":"Ali","amount":5,"jalaliDate":"1403/02/03","refunded":true},
    {"kind":"in","person":"Reza","amount":5,"jalaliDate":"1403/02/03"}])");
  auto services = arr(R"([{"person":"Reza","amount":1,"jalaliDate":"1403/02/05"}])");
  auto g = customerGrowth(txs, services, lastJalaliMonths("1403/02/10", 6));
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g[0].fresh + g[0].active, 0);  // Sara's first purchase is before the window
  EXPECT_EQ(g[4].key, "1403/01");
  EXPECT_EQ(g[4].fresh, 1);  // Ali, with a zero sale
  // Sara's two sales count once and Ali is the second customer. Sara is active but not fresh,
  // because her zero sale on 1402/08/30 came first.
  EXPECT_EQ(g[4].active, 2);
  EXPECT_EQ(g[5].fresh, 1);  // Reza's service sale; the refund and the stock entry do not count
  EXPECT_EQ(g[5].active, 1);
}

TEST(ClubFigures, FavouriteChannelByPurchasesTiesInOrder) {
  // The title is taken in Arabic, whatever language is current, and is spliced unescaped into the
  // JSON below, so it must contain no quotes or backslashes.
  std::string quick = i18n::t(i18n::Lang::ar, "pos.title");
  auto txs = arr(R"([
    {"kind":"out","person":"Sara","amount":5,"description":" )" +
                 quick + R"( "},
    {"kind":"out","person":"Sara","amount":5},
    {"kind":"out","person":"Ali","amount":5,"description":")" +
                 quick + R"("},
    {"kind":"out","person":"Ali","amount":5,"description":")" +
                 quick + R"("}])");
  auto persons = arr(R"([{"name":"Mina","customerNo":120}])");
  auto orders = arr(R"([{"customer_no":120,"lines":[]},{"customer_name":"Ali"}])");
  EXPECT_EQ(favouriteChannel("Sara", txs, {}, {}, persons), "instore");  // 1 : 1 goes to in-store
  EXPECT_EQ(favouriteChannel("Ali", txs, {}, orders, persons), "pos");
  // The order carries no name, only customer_no 120, which the persons list ties to Mina.
  EXPECT_EQ(favouriteChannel("Mina", txs, {}, orders, persons), "menu");  // named by its number
  // In-store is also the answer for a name without purchases.
  EXPECT_EQ(favouriteChannel("Nobody", txs, {}, orders, persons), "instore");
}

}  // namespace
}  // namespace veldo::crm
