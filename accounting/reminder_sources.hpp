#pragma once
// What the accounting adds to the start-up reminder digest: the settlements due ("st:")
// and today's birthdays ("bd:"). Neither is given in seller mode, as on the home page.
#include <vector>

#include "accounting/reports.hpp"
#include "core/settings/reminders.hpp"

namespace veldo::accounting {

// One reminder per due settlement, "st:" + name + ":" + due date; with minDebt above 0
// only persons whose balance, either way, is at least it.
std::vector<settings::Reminder> settleReminders(const std::vector<DueReminder>& due, double minDebt);
// One reminder per birthday today, "bd:" + name.
std::vector<settings::Reminder> birthReminders(const std::vector<Birthday>& birthdays);

// Adds both sources (flags "settle", order 20; "birth", order 40).
void addReminderSources();

}  // namespace veldo::accounting
