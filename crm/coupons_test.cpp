/*
 * Checks the coupon rules on plain JSON arrays: normalising typed codes, adding, applying,
 * switching off and deleting coupons, summing sales per code and drawing random codes. The
 * functions that edit coupons change the caller's array in place and return an empty string or a
 * translated message, which the tests compare with i18n::t of the expected key. The fixture starts
 * each test in Persian, because the current language is shared state that decides how typed dates
 * are read and which message text comes back.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/i18n/messages.hpp"
#include "crm/coupons.hpp"

namespace veldo::crm {
namespace {

// The parse result is used unchecked, so the text must be a valid JSON array.
JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }

class Coupons : public ::testing::Test {
 protected:
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::fa); }
  // The language outlives the test, so English is put back for tests that run later in the same
  // process.
  void TearDown() override { i18n::setCurrentLang(i18n::Lang::en); }
};

TEST_F(Coupons, CodesAreTrimmedJoinedUpperCasedAndCutByCharacters) {
  struct Case {
    const char* typed;
    const char* normal;
  };
  // The cut comes after the joining: A to W is 23 letters, the dash is the 24th character and XYZ
  // falls away, which leaves a trailing dash.
  const Case cases[] = {
      {"  summer  sale ", "SUMMER-SALE"},
      {"a\t\n b\u00a0\u2003c", "A-B-C"},  // any run of white space, Unicode blanks included
      {"Off10", "OFF10"},
      {"   ", ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {"ABCDEFGHIJKLMNOPQRSTUVW XYZ", "ABCDEFGHIJKLMNOPQRSTUVW-"},  // the dash counts as one
      // Persian letters are two bytes each: 24 of them, not 12.
      {"تخفیفتخفیفتخفیفتخفیفتخفیفتخفیف", "تخفیفتخفیفتخفیفتخفیفتخفی"},
      {"ñandú sale", "ñANDú-SALE"},  // only Latin a–z change case
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeCouponCode(c.typed), c.normal) << c.typed;
}

TEST_F(Coupons, AddCouponChecksInOrderAndLeavesTheListOnFailure) {
  const std::string stored = R"([{"id":"SUMMER-SALE","kind":"pct","v":10,"active":true}])";
  struct Case {
    const char* what;
    CouponInput input;
    const char* error;
  };
  // Several rows carry more than one fault, so the message shows which check ran first: code,
  // duplicate, value, percent range, then date. The first row has a blank code, a value of 0 and a
  // bad date, and only the code is reported.
  const Case cases[] = {
      {"empty code", {"  ", "pct", 0, 0, "zz", ""}, "crm.cpNeedCode"},
      {"existing code typed otherwise, before the value", {" summer  sale", "pct", 0, 0, "", ""}, "crm.cpDup"},
      {"zero value", {"NEW", "amount", 0, 0, "", ""}, "crm.cpNeedValue"},
      {"negative value", {"NEW", "amount", -5, 0, "", ""}, "crm.cpNeedValue"},
      {"value that rounds to 0", {"NEW", "pct", 0.004, 0, "", ""}, "crm.cpNeedValue"},
      {"percent above 100, before the date", {"NEW", "pct", 100.01, 0, "zz", ""}, "crm.cpBadPct"},
      {"invalid month", {"NEW", "pct", 10, 0, "1405/13/01", ""}, "errors.badDate"},
      {"not a date", {"NEW", "amount", 10, 0, "soon", ""}, "errors.badDate"},
  };
  for (const auto& c : cases) {
    JsonArray coupons = list(stored);
    EXPECT_EQ(addCoupon(coupons, c.input, "", "T"), i18n::t(c.error)) << c.what;
    EXPECT_EQ(toJsonText(coupons), stored) << c.what;
  }
}

TEST_F(Coupons, AddedCouponsAreNormalisedAndActive) {
  JsonArray coupons;
  // The input fields are code, kind, value, cap, expiry and note. Both numbers are rounded to two
  // decimals (12.345 to 12.35, 5000.004 to 5000), the Persian digits with dashes become a padded
  // date with slashes, and the empty actor leaves no actor key.
  ASSERT_EQ(addCoupon(coupons, {" spring off ", "pct", 12.345, 5000.004, "۱۴۰۵-۱-۵", " first week "}, "", "T"), "");
  EXPECT_EQ(toJsonText(coupons.back()),
            R"({"id":"SPRING-OFF","kind":"pct","v":12.35,"cap":5000,"expires":"1405/01/05","active":true,)"
            R"("note":"first week","createdAt":"T","updatedAt":"T"})");

  // A cap means nothing on a fixed amount; 100 is no limit there; the actor is kept.
  ASSERT_EQ(addCoupon(coupons, {"gift", "amount", 150, 20, "", ""}, "a@b.c", "T"), "");
  EXPECT_EQ(toJsonText(coupons.back()),
            R"({"id":"GIFT","kind":"amount","v":150,"active":true,"createdAt":"T","updatedAt":"T","actor":"a@b.c"})");

  ASSERT_EQ(addCoupon(coupons, {"long", "amount", 1, 0, "", std::string(250, 'n')}, "", "T"), "");
  EXPECT_EQ(jsonString(coupons.back().as_object(), "note").size(), kCouponNoteMax);

  // English and Arabic type dates in the Gregorian calendar; the stored date is Jalali.
  i18n::setCurrentLang(i18n::Lang::en);
  ASSERT_EQ(addCoupon(coupons, {"nowruz", "pct", 5, 0, "2026-03-21", ""}, "", "T"), "");
  EXPECT_EQ(jsonString(coupons.back().as_object(), "expires"), "1405/01/01");
}

TEST_F(Coupons, ApplyCouponTable) {
  // The records are written directly and not through addCoupon, so they can include an unpadded
  // date, a missing active flag and a kind other than pct or amount.
  const JsonArray coupons = list(R"([
    {"id":"P15","kind":"pct","v":15,"cap":5000,"active":true},
    {"id":"P10","kind":"pct","v":10,"active":true},
    {"id":"A50K","kind":"amount","v":50000,"active":true},
    {"id":"TODAY","kind":"amount","v":100,"expires":"1405/02/10","active":true},
    {"id":"YESTERDAY","kind":"amount","v":100,"expires":"1405/02/09","active":true},
    {"id":"OLDFORM","kind":"amount","v":100,"expires":"1405/2/9","active":true},
    {"id":"CLOSED","kind":"pct","v":10,"active":false},
    {"id":"NOFLAG","kind":"pct","v":10},
    {"id":"GIFT","kind":"gift","v":10,"active":true},
    {"id":"ABCDEFGHIJKLMNOPQRSTUVWX","kind":"amount","v":7,"active":true}
  ])");
  const std::string today = "1405/02/10";
  struct Case {
    const char* what;
    const char* code;
    double base;
    const char* error;  // "" when valid
    double discount;
  };
  // 15 percent of 100000 is 15000, held to the cap of 5000, while 15 percent of 20000 is 3000 and
  // stays. The expiry day itself is still valid. As raw text 1405/2/9 would sort after 1405/02/10
  // and look unexpired, so dates have to be brought to one form before they are compared.
  const Case cases[] = {
      {"percent limited by the cap", "P15", 100000, "", 5000},
      {"percent under the cap", "P15", 20000, "", 3000},
      {"percent without a cap", "p10", 100000, "", 10000},
      {"base rounded first", "P10", 100.555, "", 10.06},
      {"amount above the base", "A50K", 30000, "", 30000},
      {"negative base", "A50K", -10, "", 0},
      {"typed loosely", "  a50k ", 60000, "", 50000},
      {"expiring today", "TODAY", 1000, "", 100},
      {"expired yesterday", "YESTERDAY", 1000, "crm.cpExpired", 0},
      {"expired, stored unpadded", "OLDFORM", 1000, "crm.cpExpired", 0},
      {"closed", "CLOSED", 1000, "crm.cpInactive", 0},
      {"never opened", "NOFLAG", 1000, "crm.cpInactive", 0},
      {"unknown", "NOPE", 1000, "crm.cpNotFound", 0},
      {"empty", "", 1000, "crm.cpNotFound", 0},
      {"other kinds are ignored", "GIFT", 1000, "crm.cpNotFound", 0},
      {"typed past 24 characters", "abcdefghijklmnopqrstuvwxyz", 1000, "", 7},
  };
  for (const auto& c : cases) {
    CouponResult r = applyCoupon(coupons, c.code, c.base, today);
    std::string error = *c.error ? i18n::t(c.error) : "";
    EXPECT_EQ(r.ok, error.empty()) << c.what;
    EXPECT_EQ(r.error, error) << c.what;
    EXPECT_DOUBLE_EQ(r.discount, c.discount) << c.what;
    EXPECT_EQ(r.coupon.has_value(), r.ok) << c.what;
  }
  EXPECT_EQ(jsonString(*applyCoupon(coupons, "p15", 1, today).coupon, "id"), "P15");
  // The same date typed in other digits still compares right.
  EXPECT_TRUE(applyCoupon(coupons, "TODAY", 1, "۱۴۰۵/۰۲/۱۰").ok);
  EXPECT_FALSE(applyCoupon(coupons, "TODAY", 1, "1405/02/11").ok);
}

TEST_F(Coupons, ToggleAndDeleteFindTheTypedCode) {
  JsonArray coupons =
      list(R"([{"id":"A","kind":"pct","v":1,"active":true},{"id":"B-C","kind":"amount","v":2,"active":true}])");
  // The typed " b  c " normalises to B-C. The flag changes where it stands, while updatedAt,
  // absent until now, is appended; the text comparison below depends on that key order.
  EXPECT_EQ(setCouponActive(coupons, " b  c ", false, "T2"), "");
  EXPECT_EQ(toJsonText(coupons[1]), R"({"id":"B-C","kind":"amount","v":2,"active":false,"updatedAt":"T2"})");
  EXPECT_EQ(couponValidity(couponNamed(coupons, "B-C"), "1405/01/01"), i18n::t("crm.cpInactive"));
  EXPECT_EQ(setCouponActive(coupons, "zz", true, "T"), i18n::t("crm.cpNotFound"));
  EXPECT_EQ(deleteCoupon(coupons, "a"), "");
  EXPECT_EQ(toJsonText(coupons), R"([{"id":"B-C","kind":"amount","v":2,"active":false,"updatedAt":"T2"}])");
  EXPECT_EQ(deleteCoupon(coupons, "a"), i18n::t("crm.cpNotFound"));
}

TEST_F(Coupons, StatsCountUnrefundedSalesByUsesThenSales) {
  const JsonArray transactions = list(R"([
    {"id":"1","kind":"out","coupon":"A","amount":100,"discount":0.1},
    {"id":"2","kind":"out","coupon":"A","amount":50,"discount":0.2},
    {"id":"3","kind":"out","coupon":"B","amount":200,"discount":5},
    {"id":"4","kind":"out","coupon":"B","amount":100,"discount":5},
    {"id":"5","kind":"out","coupon":"C","amount":10},
    {"id":"6","kind":"out","coupon":"C","amount":10},
    {"id":"7","kind":"out","coupon":"C","amount":10},
    {"id":"8","kind":"out","coupon":"C","amount":999,"refunded":true},
    {"id":"9","kind":"out","coupon":"C","amount":999,"refunded":true},
    {"id":"10","kind":"in","coupon":"D","amount":999},
    {"id":"11","kind":"out","amount":999},
    {"id":"12","kind":"out","coupon":"E","amount":1,"refunded":false}
  ])");
  auto stats = couponStats(transactions);
  // The test stops here on a wrong size, since the lines below index the rows. D appears only on a
  // record of kind "in" and record 11 has no coupon, so neither makes a row.
  ASSERT_EQ(stats.size(), 4u);
  EXPECT_EQ(stats[0].code, "C");
  EXPECT_EQ(stats[0].uses, 3);
  EXPECT_DOUBLE_EQ(stats[0].sales, 30);
  EXPECT_EQ(stats[1].code, "B");  // as many uses as A, larger sales
  EXPECT_DOUBLE_EQ(stats[1].sales, 300);
  EXPECT_DOUBLE_EQ(stats[1].discount, 10);
  EXPECT_EQ(stats[2].code, "A");
  EXPECT_EQ(stats[2].uses, 2);
  // Compared exactly on purpose: adding 0.1 and 0.2 as plain doubles gives 0.30000000000000004,
  // which would fail here.
  EXPECT_EQ(stats[2].discount, 0.3);  // money sums stay whole cents
  EXPECT_EQ(stats[3].code, "E");
}

TEST_F(Coupons, RandomCodesUseEveryCharacterEvenly) {
  // An accepted draw picks the character at draw mod 36 from A–Z followed by 0–9: 0 is A, 25 is Z,
  // 26 is 0, 35 is 9, 36 is A again and 71 is 9. The largest multiple of 36 within 32 bits is 36 ×
  // 119304647 = 0xFFFFFFFC, which is why draws from there on are rejected.
  std::vector<std::uint32_t> draws = {0, 25, 26, 0xFFFFFFFFu, 0xFFFFFFFCu, 35, 36, 71};
  std::size_t at = 0;
  // 0xFFFFFFFC and above would favour the first four characters: they are drawn again.
  EXPECT_EQ(randomCouponCode([&] { return draws[at++]; }), "VELDO-AZ09A9");
  EXPECT_EQ(at, draws.size());
  EXPECT_TRUE(std::regex_match(randomCouponCode(), std::regex("VELDO-[A-Z0-9]{6}")));
}

}  // namespace
}  // namespace veldo::crm
