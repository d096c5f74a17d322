#include "core/shell/clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace veldo::shell {
namespace {

// Runs with a fixed time zone (POSIX rule, no zone database needed) and restores it.
class ZoneTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  void zone(const char* tz) {
    if (!saved_ && std::getenv("TZ")) saved_ = std::string(std::getenv("TZ"));
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  std::optional<std::string> saved_;
};

constexpr std::int64_t kMorningUtc = 1709280930123;  // 2024-03-01T08:15:30.123Z
constexpr std::int64_t kLateUtc = 1709326800000;     // 2024-03-01T21:00:00.000Z

TEST_F(ZoneTest, DateInTheLanguagesCalendarAndTimeInItsDigits) {
  zone("UTC0");
  struct Case {
    i18n::Lang lang;
    const char* text;
  } cases[] = {
      {i18n::Lang::fa, "۱۴۰۲/۱۲/۱۱ • ۰۸:۱۵:۳۰"},
      {i18n::Lang::en, "2024/03/01 • 08:15:30"},
      {i18n::Lang::ar, "۲۰۲۴/۰۳/۰۱ • ۰۸:۱۵:۳۰"},
  };
  for (const auto& c : cases) EXPECT_EQ(clockText(c.lang, kMorningUtc), c.text) << static_cast<int>(c.lang);
}

TEST_F(ZoneTest, LocalTimeDecidesTheDay) {
  // 21:00 UTC is already 00:30 of the next day at +03:30; date and time move together.
  zone("IRST-3:30");
  EXPECT_EQ(clockText(i18n::Lang::en, kLateUtc), "2024/03/02 • 00:30:00");
  EXPECT_EQ(clockText(i18n::Lang::fa, kLateUtc), "۱۴۰۲/۱۲/۱۲ • ۰۰:۳۰:۰۰");
  // Nowruz: the Jalali year turns with the local day (1403/01/01 = 2024-03-20).
  zone("UTC0");
  EXPECT_EQ(clockText(i18n::Lang::fa, 1710892800000), "۱۴۰۳/۰۱/۰۱ • ۰۰:۰۰:۰۰");
  EXPECT_EQ(clockText(i18n::Lang::fa, 1710892799000), "۱۴۰۲/۱۲/۲۹ • ۲۳:۵۹:۵۹");
}

}  // namespace
}  // namespace veldo::shell
