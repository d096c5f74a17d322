#pragma once
// The notification rules (`veldo:notifcfg`): which kinds of reminder the start-up digest
// and the home notices show, the quiet hours and the smallest debt worth a settlement
// reminder. A missing or damaged record, or a damaged field, reads as the defaults.
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::settings {

inline constexpr std::string_view kNotifyRulesKey = "veldo:notifcfg";

struct NotifyRules {
  bool cheques = true;
  bool settle = true;
  bool installs = true;
  bool birth = true;
  bool salary = true;
  bool followups = true;
  bool rhythm = true;
  bool tasks = true;
  bool memberships = true;
  bool timers = true;
  std::string quietFrom;  // "22:00"; at most 5 characters, empty = none
  std::string quietTo;
  double minDebt = 0;  // above 0, else 0
};

// The flags' names, in the order the settings card shows them.
inline constexpr std::string_view kNotifyFlags[] = {"cheques",   "settle", "installs", "birth",       "salary",
                                                    "followups", "rhythm", "tasks",    "memberships", "timers"};

// The flag by name; nullptr for a name that is not a flag.
const bool* notifyFlag(const NotifyRules& rules, std::string_view name);
bool* notifyFlag(NotifyRules& rules, std::string_view name);
// On when the flag is on; an unknown name is off.
bool flagOn(const NotifyRules& rules, std::string_view name);

// Each field by its read rule: a flag is on unless stored exactly false; the quiet times
// are texts cut to 5 characters; minDebt a number above 0, else 0.
NotifyRules notifyRulesOf(const Json& stored);
JsonObject toJson(const NotifyRules& rules);

NotifyRules readNotifyRules(store::Store& store);
// Writes the record whole; false when the write failed.
bool saveNotifyRules(store::Store& store, const NotifyRules& rules);

// "H:MM" or "HH:MM" (hours 0-23, minutes 00-59) as minutes after midnight; -1 otherwise.
int quietMinutes(std::string_view text);
// Whether the moment (local minutes after midnight) falls in the quiet hours. Either time
// unreadable, or both equal: never quiet. Over midnight (from after to) quiet from `from`
// until `to` the next morning.
bool isQuietNow(const NotifyRules& rules, int minutesAfterMidnight);

}  // namespace veldo::settings
