#pragma once
// What the accounting adds to the start-up reminder digest: the near-due cheques ("ch:"),
// the settlements due ("st:"), the instalments due within three days ("in:") and today's
// birthdays ("bd:"). None is given in seller mode, as on the home page.
#include <vector>

#include "accounting/cheques.hpp"
#include "accounting/installments.hpp"
#include "accounting/reports.hpp"
#include "core/settings/reminders.hpp"

namespace veldo::accounting {

// One reminder per due settlement, "st:" + name + ":" + due date; with minDebt above 0
// only persons whose balance, either way, is at least it.
std::vector<settings::Reminder> settleReminders(const std::vector<DueReminder>& due, double minDebt);
// One reminder per birthday today, "bd:" + name.
std::vector<settings::Reminder> birthReminders(const std::vector<Birthday>& birthdays);

// One reminder per near-due cheque, "ch:" + id: "overdue" or "Cheque reminders", a
// colon, the party, " — " and the amount as money (a plain number would drop the cents).
std::vector<settings::Reminder> chequeReminders(const std::vector<NearDueCheque>& near);
// One reminder per instalment due within three days (overdue ones too), "in:" + id.
std::vector<settings::Reminder> instalmentReminders(const std::vector<DueInstalment>& due);
// Adds the sources (flags "cheques", order 10; "settle", 20; "installs", 30; "birth", 40).
void addReminderSources();

}  // namespace veldo::accounting
