/*
 * Turns cheques, instalments, open settlements and birthdays into reminders for the settings
 * module. addReminderSources registers four callbacks; when called, each one reads its data from
 * the store and passes it to a builder above, which does no reading of its own. A reminder is a
 * key, prefixed by its kind so that ids from different sources cannot clash, and a display text.
 */
#include "accounting/reminder_sources.hpp"

#include <cmath>

#include "accounting/cheques_api.hpp"
#include "accounting/home_cards.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/locks/access.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

std::vector<settings::Reminder> settleReminders(const std::vector<DueReminder>& due, double minDebt) {
  std::vector<settings::Reminder> out;
  std::string title = i18n::t("home.settleTitle");
  // The size of the balance counts, not its sign: with minDebt 100, -150 and 100 stay while 99.5
  // is skipped. A minDebt of 0 turns the filter off.
  for (const auto& d : due) {
    // Balances are money: compared with the tolerance the rest of the books use.
    if (minDebt > 0 && std::abs(d.balance) < minDebt - 1e-9) continue;
    // The due date is part of the key, so moving it gives the same person a new key.
    out.push_back({"st:" + d.name + ":" + d.settleDue, title + ": " + d.name});
  }
  return out;
}

std::vector<settings::Reminder> birthReminders(const std::vector<Birthday>& birthdays) {
  std::vector<settings::Reminder> out;
  std::string title = i18n::t("home.birthTitle");
  // The list may also hold birthdays still ahead; those of today alone become reminders.
  for (const auto& b : birthdays)
    if (b.inDays == 0) out.push_back({"bd:" + b.name, title + ": " + b.name});
  return out;
}

std::vector<settings::Reminder> chequeReminders(const std::vector<NearDueCheque>& near) {
  std::vector<settings::Reminder> out;
  // Both titles are looked up once, then chosen per cheque by its overdue flag.
  std::string overdue = i18n::t("app.chequeOverdue"), soon = i18n::t("home.remsTitle");
  for (const auto& c : near)
    out.push_back({"ch:" + c.id, (c.overdue ? overdue : soon) + ": " + c.person + " — " + i18n::formatMoney(c.amount)});
  return out;
}

std::vector<settings::Reminder> instalmentReminders(const std::vector<DueInstalment>& due) {
  std::vector<settings::Reminder> out;
  std::string title = i18n::t("accounting.tabsInstalls");
  for (const auto& i : due) out.push_back({"in:" + i.id, title + ": " + i18n::formatMoney(i.amount)});
  return out;
}

void addReminderSources() {
  settings::addReminderSource({"cheques", 10, [](store::Store& store, const settings::NotifyRules&) {
                                 // The seller test stands before the read in all four sources, so
                                 // a seller gets an empty list without the records being loaded.
                                 if (locks::isSeller(store)) return std::vector<settings::Reminder>{};
                                 return chequeReminders(nearDueChequesOf(store, i18n::todayJalali()));
                               }});
  settings::addReminderSource({"installs", 30, [](store::Store& store, const settings::NotifyRules&) {
                                 if (locks::isSeller(store)) return std::vector<settings::Reminder>{};
                                 auto installs = store.readList(store::storeKey(store, "installs"));
                                 // Today is taken inside the callback, not at registration, so a
                                 // program left running past midnight uses the new day.
                                 return instalmentReminders(dueInstalments(installs, i18n::todayJalali()));
                               }});
  // The one source that uses the notify rules: minDebt decides which settlements are worth a
  // reminder.
  settings::addReminderSource({"settle", 20, [](store::Store& store, const settings::NotifyRules& rules) {
                                 if (locks::isSeller(store)) return std::vector<settings::Reminder>{};
                                 return settleReminders(currentDueSettlements(store), rules.minDebt);
                               }});
  settings::addReminderSource({"birth", 40, [](store::Store& store, const settings::NotifyRules&) {
                                 if (locks::isSeller(store)) return std::vector<settings::Reminder>{};
                                 auto persons = store.readList(store::storeKey(store, "persons"));
                                 return birthReminders(birthdaysAhead(persons, i18n::todayJalali()));
                               }});
}

}  // namespace veldo::accounting
