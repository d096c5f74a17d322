#pragma once
// The start-up reminder digest: modules add their reminder sources at wiring time; the
// digest takes, in the sources' order and only for the kinds the notification rules
// leave on, the reminders not yet sent today. What was sent is remembered per day in
// `veldo:notified` (today's entry first and at most 7 other days), so one reminder is
// sent once a day however often the program starts.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/notify_rules.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::settings {

inline constexpr std::string_view kNotifiedKey = "veldo:notified";
// Lines the desktop notification shows; every key is still recorded.
inline constexpr std::size_t kDigestLines = 4;
// Days kept in the notified log besides today.
inline constexpr std::size_t kNotifiedOtherDays = 7;

struct Reminder {
  std::string key;   // "st:Ali:1403/12/28": the same reminder gives the same key every day
  std::string line;  // in the current language
};

struct ReminderSource {
  std::string_view flag;  // a NotifyRules flag; the source runs only while it is on
  int order = 0;          // sources run lowest first
  std::function<std::vector<Reminder>(store::Store&, const NotifyRules&)> build;
};

// Called at wiring time; a source with the flag and order of one already added replaces
// it, so wiring twice (the tests do) keeps one of each.
void addReminderSource(ReminderSource source);

// Every reminder the sources give now (flags on, in order, one per key), sent or not,
// whatever the hour; nothing when a source fails.
std::optional<std::vector<Reminder>> currentReminders(store::Store& store, const NotifyRules& rules);

// The keys already sent on `day` (a stored Jalali date).
std::vector<std::string> sentOn(store::Store& store, std::string_view day);

// What the digest sends now: none in the quiet hours or when a source fails; otherwise
// the current reminders whose keys were not sent today.
std::vector<Reminder> pendingReminders(store::Store& store, int minutesAfterMidnight);
std::vector<Reminder> pendingReminders(store::Store& store);  // the local time now

// The notification body: the first kDigestLines lines joined by line breaks.
std::string digestBody(const std::vector<Reminder>& reminders);

// The notified log with `keys` added to `day`'s entry (put first), keeping the 7 newest
// other days; pure, so the log's rules are tested without a store.
JsonObject withSent(const Json& log, std::string_view day, const std::vector<std::string>& keys);
// Adds the keys to today's entry; false when the write failed.
bool recordSent(store::Store& store, const std::vector<std::string>& keys);

}  // namespace veldo::settings
