/*
 * Tests dates on three levels: the arithmetic between Jalali, Gregorian and day numbers, the
 * reading, padding and display of date texts, and the local date of a moment. The arithmetic tests
 * pin known days and then walk nearly two centuries one day at a time. The text tests run tables
 * in which a null expectation means the input must be refused. The tests on moments use a fixture,
 * because the TZ variable and the test clock are process-wide state that has to be put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/i18n/dates.hpp"
#include "core/store/clock.hpp"

namespace veldo::i18n {
namespace {

// Each pair is checked in both directions, so an error in one conversion can't be hidden by the
// opposite error in the other. All pairs but 1403/7/5 sit at the turn of a year, where leap days
// show: 1403 starts on 20 March 2024 and has a 30 Esfand, so 1404 starts on 21 March 2025.
TEST(Jalali, KnownNewYearsAndLeapYears) {
  struct Case {
    JalaliDate j;
    GregorianDate g;
  } cases[] = {
      {{1403, 1, 1}, {2024, 3, 20}}, {{1403, 12, 30}, {2025, 3, 20}}, {{1404, 1, 1}, {2025, 3, 21}},
      {{1402, 1, 1}, {2023, 3, 21}}, {{1403, 7, 5}, {2024, 9, 26}},   {{1399, 12, 30}, {2021, 3, 20}},
      {{1354, 1, 1}, {1975, 3, 21}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toGregorian(c.j), c.g) << c.j.year << "/" << c.j.month << "/" << c.j.day;
    EXPECT_EQ(toJalali(c.g), c.j) << c.g.year << "-" << c.g.month << "-" << c.g.day;
  }
  // The optional is compared with a bool so that a missing answer fails too; used as a condition,
  // an optional holding false would count as true. The leap years jump from 1403 to 1408, a
  // five-year gap, so 1407 must come out as a common year.
  for (int y : {1375, 1379, 1383, 1387, 1391, 1395, 1399, 1403, 1408}) EXPECT_EQ(isLeapJalaliYear(y), true) << y;
  for (int y : {1400, 1401, 1402, 1404, 1405, 1406, 1407}) EXPECT_EQ(isLeapJalaliYear(y), false) << y;
  EXPECT_EQ(jalaliMonthLength(1403, 12), 30);
  EXPECT_EQ(jalaliMonthLength(1402, 12), 29);
  EXPECT_EQ(jalaliMonthLength(1402, 6), 31);
  EXPECT_EQ(jalaliMonthLength(1402, 7), 30);
  EXPECT_FALSE(jalaliMonthLength(1402, 13));
}

// Walks 72,999 days on from 1300/1/1 and accepts three kinds of step: the next day, the first of
// the next month, or the first of the next year. The last two need the previous day to be the last
// one by jalaliMonthLength, so the conversion and the month lengths have to agree on each leap
// year passed.
TEST(Jalali, ConsecutiveDaysStayConsecutiveAcrossCenturies) {
  auto n = jalaliToDayNumber({1300, 1, 1});
  ASSERT_TRUE(n);
  JalaliDate prev{1300, 1, 1};
  for (int day = *n + 1; day < *n + 73000; ++day) {
    auto j = dayNumberToJalali(day);
    ASSERT_TRUE(j);
    bool next = (j->year == prev.year && j->month == prev.month && j->day == prev.day + 1) ||
                (j->year == prev.year && j->month == prev.month + 1 && j->day == 1 &&
                 prev.day == *jalaliMonthLength(prev.year, prev.month)) ||
                (j->year == prev.year + 1 && j->month == 1 && j->day == 1 && prev.month == 12 &&
                 prev.day == *jalaliMonthLength(prev.year, 12));
    ASSERT_TRUE(next) << j->year << "/" << j->month << "/" << j->day;
    // The day number must survive the round trip, and the direct way to the Gregorian date must
    // match the way through the Jalali date.
    ASSERT_EQ(jalaliToDayNumber(*j), day);
    ASSERT_EQ(dayNumberToGregorian(day), *toGregorian(*j));
    prev = *j;
  }
}

TEST(Jalali, YearsOutsideTheTableAreReportedErrors) {
  std::string error;
  EXPECT_FALSE(toGregorian({3178, 1, 1}, &error));
  EXPECT_EQ(error, "Invalid Jalaali year 3178");
  EXPECT_FALSE(isLeapJalaliYear(-62, &error));
  EXPECT_EQ(error, "Invalid Jalaali year -62");
  // The last and first supported years; 12/29 exists whether or not 3177 is a leap year.
  EXPECT_TRUE(toGregorian({3177, 12, 29}));
  EXPECT_TRUE(toGregorian({-61, 1, 1}));
  // The message names the Jalali year worked out from the Gregorian one: 5000 - 621 = 4379.
  EXPECT_FALSE(toJalali({5000, 1, 1}, &error));
  EXPECT_EQ(error, "Invalid Jalaali year 4379");
  EXPECT_FALSE(toJalali({2024, 2, 30}));
  EXPECT_FALSE(isValidJalaliDate({1402, 12, 30}));
  EXPECT_FALSE(isValidJalaliDate({1403, 0, 1}));
}

TEST(Dates, ParseJalaliGivesUtcMidnight) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: nothing
  } cases[] = {
      {"۱۴۰۳-۱۲-۳۰", "2025-03-20T00:00:00.000Z"},
      {"1403/01/01", "2024-03-20T00:00:00.000Z"},
      {" 1403/7/5 ", "2024-09-26T00:00:00.000Z"},
      {"١٤٠٣/٠٧/٠٥", "2024-09-26T00:00:00.000Z"},
      {"1402/12/30", nullptr},
      {"1403/13/01", nullptr},
      {"1403/00/10", nullptr},
      {"1403/01/32", nullptr},
      {"3178/01/01", nullptr},
      {"403/01/01", nullptr},
      {"1403/001/01", nullptr},
      {"1403/01/01x", nullptr},
      {"", nullptr},
  };
  // value_or turns a missing result into a readable mismatch. In the other branch *iso is
  // evaluated only when the expectation fails, which is exactly when iso holds a value.
  for (const auto& c : cases) {
    auto iso = parseJalali(c.text);
    if (c.iso)
      EXPECT_EQ(iso.value_or("nothing"), c.iso) << c.text;
    else
      EXPECT_FALSE(iso) << c.text << " gave " << *iso;
  }
}

TEST(Dates, DayArithmeticOnStoredDates) {
  EXPECT_EQ(daysBetween("1403/12/29", "1404/01/01"), 2);  // through the leap day
  EXPECT_EQ(daysBetween("1402/12/29", "1403/01/01"), 1);
  // The count runs from the first date to the second, so going back is negative; it is 366 because
  // 1403 is a leap year.
  EXPECT_EQ(daysBetween("1404/01/01", "1403/01/01"), -366);
  EXPECT_FALSE(daysBetween("1403/01/01", "bad"));
  EXPECT_EQ(addDays("1403/12/29", 1), "1403/12/30");
  EXPECT_EQ(addDays("1403/12/30", 1), "1404/01/01");
  EXPECT_EQ(addDays("1403/07/01", -1), "1403/06/31");
  // Adding zero days still rewrites the date in its padded form.
  EXPECT_EQ(addDays("1403/1/1", 0), "1403/01/01");
  EXPECT_FALSE(addDays("1402/12/30", 1));
}

TEST(Dates, NormalizeDatePadsOnlyDateShapedTexts) {
  EXPECT_EQ(normalizeDate(" ۱۴۰۳-۷-۵ "), "1403/07/05");
  EXPECT_EQ(normalizeDate("1403/13/40"), "1403/13/40");  // shape only, no validity
  EXPECT_EQ(normalizeDate("۵ مهر"), "5 مهر");
  EXPECT_EQ(normalizeDate("2024-03"), "2024/03");
}

TEST(Dates, ShowDateInEachLanguage) {
  EXPECT_EQ(showDate("1403/07/05", Lang::fa), "۱۴۰۳/۰۷/۰۵");
  EXPECT_EQ(showDate("1403/07/05", Lang::en), "2024/09/26");
  EXPECT_EQ(showDate("1403/12/30", Lang::ar), "۲۰۲۵/۰۳/۲۰");
  EXPECT_EQ(showDate("not a date", Lang::en), "not a date");
  // Shaped like a date but not a real day, as Esfand 1402 has 29 days, so the text comes back
  // unchanged.
  EXPECT_EQ(showDate("1402/12/30", Lang::en), "1402/12/30");

  EXPECT_EQ(showDateLong("1403/07/05", Lang::fa), "۵ مهر ۱۴۰۳");
  EXPECT_EQ(showDateLong("1403/12/30", Lang::fa), "۳۰ اسفند ۱۴۰۳");
  EXPECT_EQ(showDateLong("1403/13/05", Lang::fa), "1403/13/05");
  EXPECT_EQ(showDateLong("1403/07/05", Lang::en), "Sep 26, 2024");
  EXPECT_EQ(showDateLong("1403/07/05", Lang::ar), "۲۶ سبتمبر ۲۰۲۴");
  EXPECT_EQ(showDateLong("-", Lang::en), "-");
}

TEST(Dates, TypedDatesAreReadInTheLanguagesCalendar) {
  struct Case {
    const char* typed;
    Lang lang;
    const char* stored;  // nullptr: not a date
  } cases[] = {
      // Persian: Jalali as typed or picked, Persian and Arabic-Indic digits, "-" for "/".
      {"1403/7/5", Lang::fa, "1403/07/05"},
      {"۱۴۰۳-۰۱-۰۱", Lang::fa, "1403/01/01"},
      {"١٤٠٣/٠٧/٠٥", Lang::fa, "1403/07/05"},
      {"1402/12/30", Lang::fa, nullptr},  // 1402 is not a leap year
      {"1403/13/01", Lang::fa, nullptr},
      {"2024/09/26", Lang::fa, nullptr},  // a Gregorian date in a Jalali field
      {"0784/01/01", Lang::fa, nullptr},  // outside the years taken
      {"1500/01/01", Lang::fa, nullptr},
      // English: Gregorian as typed or picked, and the stored Jalali form.
      {"2024/03/20", Lang::en, "1403/01/01"},
      {"2024/9/26 ", Lang::en, "1403/07/05"},
      {"2025/03/21", Lang::en, "1404/01/01"},
      {"1404/01/01", Lang::en, "1404/01/01"},  // the stored form, never the Gregorian year 1404
      {"1402/12/30", Lang::en, nullptr},
      {"2024/02/30", Lang::en, nullptr},
      {"26/09/2024", Lang::en, nullptr},
      {"1899/12/31", Lang::en, nullptr},
      {"2200/01/01", Lang::en, nullptr},
      {"1700/01/01", Lang::en, nullptr},
      // Arabic: Gregorian like English, in any digits.
      {"2024/02/29", Lang::ar, "1402/12/10"},
      {"2023/02/29", Lang::ar, nullptr},
      {"٢٠٢٤-٠٩-٢٦", Lang::ar, "1403/07/05"},
      {"۲۰۲۵/۰۳/۲۰", Lang::ar, "1403/12/30"},
      {"1403/12/30", Lang::ar, "1403/12/30"},
      // Not dates in any language.
      {"", Lang::en, nullptr},
      {"today", Lang::fa, nullptr},
      {"1403/07/05/01", Lang::fa, nullptr},
      {"14030705", Lang::fa, nullptr},
  };
  for (const auto& c : cases) {
    auto stored = toStoredDate(c.typed, c.lang);
    if (c.stored)
      EXPECT_EQ(stored.value_or("nothing"), c.stored) << c.typed;
    else
      EXPECT_FALSE(stored) << c.typed << " read as " << stored.value_or("");
    // The yes-or-no check must agree with the conversion on each row, so that a text accepted in
    // the field can also be stored.
    EXPECT_EQ(isValidInputDate(c.typed, c.lang), c.stored != nullptr) << c.typed;
  }
}

// Dates of moments are local dates: run with a fixed zone.
class LocalZone : public ::testing::Test {
 protected:
  // An unset TZ is kept apart from an empty one, because TearDown has to unset the variable again
  // rather than set it to nothing.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
  }
  // tzset must follow the change of TZ so that the C library takes up the restored zone. The clock
  // function goes too, or the fixed moment would leak into later tests.
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    clock::setForTest(nullptr);
  }
  // Call this before the conversions it should affect; it holds until the next call or TearDown.
  static void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(LocalZone, MomentsAndTodayUseTheLocalDate) {
  zone("UTC0");
  EXPECT_EQ(jalaliOf(std::string_view("2024-03-19T21:00:00.000Z")), "1402/12/29");
  // POSIX zone offsets count westward, so -3:30 means three and a half hours ahead of UTC. 21:00Z
  // on 19 March becomes 00:30 on 20 March, which is why the same moment now gives the next Jalali
  // day.
  zone("<+0330>-3:30");  // Tehran, no daylight saving
  EXPECT_EQ(jalaliOf(std::string_view("2024-03-19T21:00:00.000Z")), "1403/01/01");
  EXPECT_EQ(jalaliOf(std::string_view("2024-03-19T23:59:00+03:30")), "1402/12/29");
  EXPECT_EQ(jalaliOf(std::string_view("2024-03-20T00:10")), "1403/01/01");  // no zone: local time
  EXPECT_EQ(jalaliOf(std::string_view("2024-03-20")), "1403/01/01");        // a date alone: UTC midnight
  EXPECT_FALSE(jalaliOf(std::string_view("yesterday")));
  EXPECT_FALSE(jalaliOf(std::string_view("2024-02-30T00:00:00Z")));

  // The clock counts milliseconds since 1970. This moment is still 19 March in UTC but already 20
  // March in the zone set above, so todayJalali and todayText must give the local day while nowIso
  // stays in UTC.
  clock::setForTest([] { return std::int64_t{1710882000000}; });  // 2024-03-19T21:00:00Z
  EXPECT_EQ(todayJalali(), "1403/01/01");
  EXPECT_EQ(todayText(Lang::fa), "1403/01/01");
  EXPECT_EQ(todayText(Lang::en), "2024/03/20");
  EXPECT_EQ(nowIso(), "2024-03-19T21:00:00.000Z");
}

}  // namespace
}  // namespace veldo::i18n
