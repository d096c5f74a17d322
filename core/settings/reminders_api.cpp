#include "core/settings/reminders_api.hpp"

#include <set>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/settings/notify_rules.hpp"
#include "core/settings/reminders.hpp"
#include "core/store/store.hpp"

namespace veldo::settings {

namespace {

// The rules, and the texts the card's fields show, in the language's digits.
Json rulesReply(const NotifyRules& rules) {
  JsonObject fields{{"quietFrom", i18n::localDigits(rules.quietFrom)}, {"quietTo", i18n::localDigits(rules.quietTo)}};
  return api::ok(JsonObject{{"rules", toJson(rules)}, {"fields", std::move(fields)}});
}

Json rulesGet(api::Context& ctx, const JsonObject&) { return rulesReply(readNotifyRules(ctx.store)); }

// The given fields replace the stored ones; every field is checked before anything is
// written. The rules are this device's, like the other preferences of the settings page.
Json rulesSave(api::Context& ctx, const JsonObject& body) {
  NotifyRules rules = readNotifyRules(ctx.store);
  for (const auto& [name, value] : body) {
    if (bool* flag = notifyFlag(rules, name)) {
      if (!value.is_bool()) return api::fail(i18n::t("settings.badValue"));
      *flag = value.get_bool();
    } else if (name == "quietFrom" || name == "quietTo") {
      if (!value.is_string()) return api::fail(i18n::t("settings.badValue"));
      // Typed in the language's digits; kept in ASCII digits, which the quiet rule reads.
      (name == "quietFrom" ? rules.quietFrom : rules.quietTo) = i18n::toLatinDigits(value.get_string());
    } else if (name == "minDebt") {
      auto n = jsonNumber(value);
      if (!n) return api::fail(i18n::t("settings.badValue"));
      rules.minDebt = *n;
    }
  }
  // Read back through the read rule: times cut to 5 characters, minDebt at least 0.
  rules = notifyRulesOf(Json(toJson(rules)));
  if (!saveNotifyRules(ctx.store, rules)) return api::fail(i18n::t("errors.generic"));
  ctx.events.publish("notifyRules", toJson(rules));
  return rulesReply(rules);
}

JsonArray keysJson(const std::vector<Reminder>& list) {
  JsonArray out;
  for (const auto& r : list) out.push_back(Json(r.key));
  return out;
}

Json digest(api::Context& ctx, const JsonObject&) {
  auto pending = pendingReminders(ctx.store);
  return api::ok(JsonObject{{"count", static_cast<std::int64_t>(pending.size())},
                            {"countText", i18n::formatNumber(static_cast<double>(pending.size()))},
                            {"title", i18n::t("app.notifyTitle")},
                            {"body", digestBody(pending)},
                            {"keys", keysJson(pending)}});
}

// Only keys the digest would send now are recorded: the page cannot fill the log with
// anything else.
Json markSent(api::Context& ctx, const JsonObject& body) {
  auto it = body.find("keys");
  if (it == body.end() || !it->value().is_array()) return api::fail(i18n::t("errors.badRequest"));
  std::set<std::string, std::less<>> asked;
  for (const auto& k : it->value().get_array())
    if (k.is_string()) asked.emplace(k.get_string());
  std::vector<std::string> keys;
  for (const auto& r : pendingReminders(ctx.store))
    if (asked.contains(r.key)) keys.push_back(r.key);
  if (!keys.empty() && !recordSent(ctx.store, keys)) return api::fail(i18n::t("errors.generic"));
  return api::ok(JsonObject{{"recorded", static_cast<std::int64_t>(keys.size())}});
}

// Every reminder the notices show now (quiet hours do not hide them there) counts as
// sent today. Low stock has no reminder key, so it stays.
Json dismissShown(api::Context& ctx, const JsonObject&) {
  auto current = currentReminders(ctx.store, readNotifyRules(ctx.store));
  if (!current) return api::fail(i18n::t("errors.generic"));
  std::vector<std::string> keys;
  for (const auto& r : *current) keys.push_back(r.key);
  if (!keys.empty() && !recordSent(ctx.store, keys)) return api::fail(i18n::t("errors.generic"));
  return api::ok(JsonObject{{"recorded", static_cast<std::int64_t>(keys.size())}});
}

}  // namespace

void registerRemindersApi(api::Registry& registry) {
  registry.add("reminders.rules", rulesGet);
  registry.add("reminders.saveRules", rulesSave);
  registry.add("reminders.digest", digest);
  registry.add("reminders.markSent", markSent);
  registry.add("reminders.dismissShown", dismissShown);
}

}  // namespace veldo::settings
