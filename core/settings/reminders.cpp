/*
 * Collects reminders from the registered sources, leaves out those already sent today and keeps
 * the per-day log of sent keys. The source list lives for the whole process and starts empty, so
 * sources must be added before a digest is asked for. pendingReminders narrows currentReminders by
 * the quiet hours and by sentOn; once the caller has shown the result, recordSent writes its keys
 * so that later calls that day leave them out.
 */
#include "core/settings/reminders.hpp"

#include <algorithm>
#include <set>

#include "core/i18n/dates.hpp"
#include "core/settings/auto_theme.hpp"
#include "core/store/store.hpp"

namespace veldo::settings {

namespace {

std::vector<ReminderSource>& sources() {
  static std::vector<ReminderSource> list;
  return list;
}

}  // namespace

void addReminderSource(ReminderSource source) {
  auto& list = sources();
  std::erase_if(list, [&](const ReminderSource& s) { return s.flag == source.flag && s.order == source.order; });
  list.push_back(std::move(source));
  // The sort is stable, so sources with equal order but different flags run in the order they were
  // added.
  std::stable_sort(list.begin(), list.end(),
                   [](const ReminderSource& a, const ReminderSource& b) { return a.order < b.order; });
}

std::optional<std::vector<Reminder>> currentReminders(store::Store& store, const NotifyRules& rules) {
  std::vector<Reminder> out;
  std::set<std::string, std::less<>> seen;
  try {
    for (const auto& source : sources()) {
      if (!flagOn(rules, source.flag) || !source.build) continue;
      // The key is copied into `seen` before the reminder is moved, and the first reminder with a
      // key wins. One with an empty key is dropped.
      for (auto& r : source.build(store, rules))
        if (!r.key.empty() && seen.insert(r.key).second) out.push_back(std::move(r));
    }
  } catch (...) {
    // A throwing source discards what earlier ones gave; nullopt lets callers tell this from
    // having no reminders.
    return std::nullopt;
  }
  return out;
}

std::vector<std::string> sentOn(store::Store& store, std::string_view day) {
  std::vector<std::string> out;
  Json log = store.readJson(kNotifiedKey);
  if (!log.is_object()) return out;
  auto it = log.get_object().find(day);
  if (it == log.get_object().end() || !it->value().is_array()) return out;
  for (const auto& k : it->value().get_array())
    if (k.is_string()) out.emplace_back(k.get_string());
  return out;
}

std::vector<Reminder> pendingReminders(store::Store& store, int minutesAfterMidnight) {
  NotifyRules rules = readNotifyRules(store);
  // Checked before the sources, so none of them runs during the quiet hours.
  if (isQuietNow(rules, minutesAfterMidnight)) return {};
  auto current = currentReminders(store, rules);
  if (!current) return {};
  auto sentList = sentOn(store, i18n::todayJalali());
  std::set<std::string, std::less<>> sent(sentList.begin(), sentList.end());
  std::erase_if(*current, [&](const Reminder& r) { return sent.contains(r.key); });
  return std::move(*current);
}

std::vector<Reminder> pendingReminders(store::Store& store) { return pendingReminders(store, localMinutesNow()); }

std::string digestBody(const std::vector<Reminder>& reminders) {
  std::string body;
  for (std::size_t i = 0; i < reminders.size() && i < kDigestLines; ++i) {
    if (i) body += '\n';
    body += reminders[i].line;
  }
  return body;
}

JsonObject withSent(const Json& log, std::string_view day, const std::vector<std::string>& keys) {
  JsonArray today;
  std::set<std::string, std::less<>> have;
  std::vector<std::pair<std::string, JsonArray>> others;
  if (log.is_object())
    for (const auto& [d, list] : log.get_object()) {
      // A day whose value is not an array is left out of the new log.
      if (!list.is_array()) continue;
      if (d == day) {
        for (const auto& k : list.get_array())
          if (k.is_string() && have.insert(std::string(k.get_string())).second) today.push_back(k);
      } else {
        others.emplace_back(std::string(d), list.get_array());
      }
    }
  // `have` already holds the day's stored keys, so recording the same keys again leaves the entry
  // unchanged.
  for (const auto& k : keys)
    if (have.insert(k).second) today.push_back(Json(k));
  // Days are stored yyyy/mm/dd, so the newest sort last as texts.
  std::stable_sort(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (others.size() > kNotifiedOtherDays) others.resize(kNotifiedOtherDays);
  JsonObject out;
  // Boost.JSON objects keep insertion order, which puts this day first and the others after it,
  // newest to oldest.
  out[day] = std::move(today);
  for (auto& [d, list] : others) out[d] = std::move(list);
  return out;
}

bool recordSent(store::Store& store, const std::vector<std::string>& keys) {
  // Reads, merges and rewrites the whole log, so days beyond the limit disappear from the store at
  // this point.
  return store.writeJson(kNotifiedKey, Json(withSent(store.readJson(kNotifiedKey), i18n::todayJalali(), keys)));
}

}  // namespace veldo::settings
