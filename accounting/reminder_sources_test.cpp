/*
 * Checks how the reminder builders turn due settlements, birthdays, cheques and instalments into
 * keys and display lines. Each test sets the language to English first, because the expected lines
 * are put together from the same i18n texts and money format the builders are compared with.
 */
#include "accounting/reminder_sources.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"

namespace veldo::accounting {
namespace {

TEST(ReminderSources, SettlementsBelowTheMinimumDebtEitherWayAreLeftOut) {
  i18n::setCurrentLang(i18n::Lang::en);
  // The balances sit around the limits below: 500 is kept at a minimum of exactly 500, -800 passes
  // by its size, and 499.99 falls one cent short.
  std::vector<DueReminder> due = {{"Ali", "1402/12/11", 0, 500},
                                  {"Sara", "1402/12/12", 1, -800},
                                  {"Reza", "1402/12/13", 2, 499.99}};
  struct Case {
    double minDebt;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {0, {"st:Ali:1402/12/11", "st:Sara:1402/12/12", "st:Reza:1402/12/13"}},
      {500, {"st:Ali:1402/12/11", "st:Sara:1402/12/12"}},
      {800.01, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> keys;
    for (const auto& r : settleReminders(due, c.minDebt)) keys.push_back(r.key);
    EXPECT_EQ(keys, c.keys) << c.minDebt;
  }
  EXPECT_EQ(settleReminders(due, 0).front().line, i18n::t("home.settleTitle") + ": Ali");
}

TEST(ReminderSources, OnlyTodaysBirthdaysRemind) {
  i18n::setCurrentLang(i18n::Lang::en);
  // Sara's birthday is one day ahead, so she must be dropped although she is in the list.
  auto out = birthReminders({{"Ali", "1370/12/11", 0}, {"Sara", "1370/12/12", 1}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key, "bd:Ali");
  EXPECT_EQ(out[0].line, i18n::t("home.birthTitle") + ": Ali");
}

TEST(ReminderSources, ChequesAndInstalmentsCarryTheirIdsAndAmounts) {
  i18n::setCurrentLang(i18n::Lang::en);
  NearDueCheque late{"ch1", "Ali", 1500, "1402/12/01", false, true, -2};
  NearDueCheque soon{"ch2", "Sara", 20, "1402/12/05", true, false, 2};
  auto cheques = chequeReminders({late, soon});
  ASSERT_EQ(cheques.size(), 2u);
  EXPECT_EQ(cheques[0].key, "ch:ch1");
  EXPECT_EQ(cheques[0].line, i18n::t("app.chequeOverdue") + ": Ali — " + i18n::formatMoney(1500));
  EXPECT_EQ(cheques[1].line, i18n::t("home.remsTitle") + ": Sara — " + i18n::formatMoney(20));
  // The id already begins with "in", which shows that the prefix is put before the whole id; the
  // amount has cents to prove they survive.
  auto instalments = instalmentReminders({{"in7", 333.34, "1402/12/03", 1}});
  ASSERT_EQ(instalments.size(), 1u);
  EXPECT_EQ(instalments[0].key, "in:in7");
  EXPECT_EQ(instalments[0].line, i18n::t("accounting.tabsInstalls") + ": " + i18n::formatMoney(333.34));
}

}  // namespace
}  // namespace veldo::accounting
