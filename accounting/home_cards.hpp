#pragma once
// What the accounting adds to the home page: the settlements due and the birthdays ahead
// (both hidden in seller mode), and the day badge their rows share.
#include <string>
#include <vector>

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

// The current workspace's settlements due (a pass over the persons, not the records).
std::vector<DueReminder> currentDueSettlements(store::Store& store);

// Sets the cards' sources.
void addHomeCards();

}  // namespace veldo::accounting
