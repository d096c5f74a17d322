#pragma once
// What the accounting adds to the home page: the near-due cheques, the settlements due and
// the birthdays ahead (all hidden in seller mode), the day badge their rows share, and
// the Accounting menu badge (the near-due cheques while their reminders are on).
#include <string>
#include <vector>

#include "accounting/cheques.hpp"
#include "accounting/reports.hpp"
#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::accounting {

// A due date's badge: {text, tone}: "today" for 0 days, overdue days ("danger"), or days
// left ("neutral"); the days in the language's digits.
JsonObject dayBadge(int daysLeft);

// The card contents, in the shape the home page draws ({count, countText, rows, empty}).
JsonObject settleCard(const std::vector<DueReminder>& due);
JsonObject birthCard(const std::vector<Birthday>& birthdays);
// The first five near-due cheques: a received/issued tag, the party, the due date, the
// amount, the day badge; each row and the card's link open the Cheques tab.
JsonObject remsCard(const std::vector<NearDueCheque>& near);

// The current workspace's settlements due (a pass over the persons, not the records).
std::vector<DueReminder> currentDueSettlements(store::Store& store);

// The near-due cheques the home notices and the menu badge count: none for a seller or
// while the cheque reminders are switched off.
std::vector<NearDueCheque> noticedCheques(store::Store& store);

// The accounting rows of the home notices: the near-due cheques not yet reminded today and
// the settlements due at or above the minimum debt, each while its reminder kind is on;
// none for a seller.
struct AccountingNotices {
  std::size_t cheques = 0, dues = 0;
};
AccountingNotices accountingNotices(store::Store& store);

// Sets the cards' sources and the Accounting menu badge.
void addHomeCards();

}  // namespace veldo::accounting
