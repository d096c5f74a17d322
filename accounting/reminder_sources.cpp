#include "accounting/reminder_sources.hpp"

#include <cmath>

#include "accounting/home_cards.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/access.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

std::vector<settings::Reminder> settleReminders(const std::vector<DueReminder>& due, double minDebt) {
  std::vector<settings::Reminder> out;
  std::string title = i18n::t("home.settleTitle");
  for (const auto& d : due) {
    // Balances are money: compared with the tolerance the rest of the books use.
    if (minDebt > 0 && std::abs(d.balance) < minDebt - 1e-9) continue;
    out.push_back({"st:" + d.name + ":" + d.settleDue, title + ": " + d.name});
  }
  return out;
}

std::vector<settings::Reminder> birthReminders(const std::vector<Birthday>& birthdays) {
  std::vector<settings::Reminder> out;
  std::string title = i18n::t("home.birthTitle");
  for (const auto& b : birthdays)
    if (b.inDays == 0) out.push_back({"bd:" + b.name, title + ": " + b.name});
  return out;
}

void addReminderSources() {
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
