/*
 * Turns the stored notification record into a NotifyRules and back, and decides from it whether a
 * moment is quiet. One table pairs flag names with struct members and drives lookup, reading and
 * writing, so the three agree on the names. Values are repaired in notifyRulesOf, and saving
 * passes through it too. The quiet times stay as text and are parsed only when isQuietNow asks.
 */
#include "core/settings/notify_rules.hpp"

#include <cmath>

#include "core/store/store.hpp"

namespace veldo::settings {

namespace {

struct FlagField {
  std::string_view name;
  bool NotifyRules::*field;
};

// A new flag needs a row here besides its member in NotifyRules; without one it is neither read,
// written nor found by name.
constexpr FlagField kFlagFields[] = {
    {"cheques", &NotifyRules::cheques}, {"settle", &NotifyRules::settle}, {"installs", &NotifyRules::installs},
    {"birth", &NotifyRules::birth},     {"salary", &NotifyRules::salary}, {"followups", &NotifyRules::followups},
    {"rhythm", &NotifyRules::rhythm},   {"tasks", &NotifyRules::tasks},   {"memberships", &NotifyRules::memberships},
    {"timers", &NotifyRules::timers},
};

// A stored text cut to 5 characters (whole UTF-8 characters); anything else is empty.
std::string quietText(const JsonObject& o, std::string_view key) {
  auto it = o.find(key);
  if (it == o.end() || !it->value().is_string()) return {};
  std::string_view s = it->value().get_string();
  std::size_t end = 0;
  // Each pass takes one lead byte and its continuation bytes (10xxxxxx), so no character is split:
  // "۰۷:۰۰ صبح" gives "۰۷:۰۰", 5 characters in 9 bytes.
  for (int n = 0; n < 5 && end < s.size(); ++n) {
    ++end;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(s.substr(0, end));
}

// Gives -1 at the first non-digit and 0 for an empty text; quietMinutes checks the lengths first,
// so at most two characters arrive here.
int digitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

const bool* notifyFlag(const NotifyRules& rules, std::string_view name) {
  for (const auto& f : kFlagFields)
    if (f.name == name) return &(rules.*f.field);
  return nullptr;
}

bool* notifyFlag(NotifyRules& rules, std::string_view name) {
  // Casting const away is allowed because `rules` came in as non-const.
  return const_cast<bool*>(notifyFlag(static_cast<const NotifyRules&>(rules), name));
}

bool flagOn(const NotifyRules& rules, std::string_view name) {
  const bool* f = notifyFlag(rules, name);
  return f && *f;
}

NotifyRules notifyRulesOf(const Json& stored) {
  NotifyRules r;
  if (!stored.is_object()) return r;
  const auto& o = stored.get_object();
  for (const auto& f : kFlagFields) {
    auto it = o.find(f.name);
    r.*f.field = !(it != o.end() && it->value().is_bool() && !it->value().get_bool());
  }
  r.quietFrom = quietText(o, "quietFrom");
  r.quietTo = quietText(o, "quietTo");
  if (auto it = o.find("minDebt"); it != o.end())
    if (auto n = jsonNumber(it->value()); n && std::isfinite(*n) && *n > 0) r.minDebt = *n;
  return r;
}

JsonObject toJson(const NotifyRules& rules) {
  JsonObject o;
  for (const auto& f : kFlagFields) o[f.name] = rules.*f.field;
  o["quietFrom"] = rules.quietFrom;
  o["quietTo"] = rules.quietTo;
  o["minDebt"] = rules.minDebt;
  return o;
}

NotifyRules readNotifyRules(store::Store& store) { return notifyRulesOf(store.readJson(kNotifyRulesKey)); }

bool saveNotifyRules(store::Store& store, const NotifyRules& rules) {
  // The round trip through notifyRulesOf applies the read rule before writing, so a minDebt of -4
  // is stored as 0.
  return store.writeJson(kNotifyRulesKey, Json(toJson(notifyRulesOf(Json(toJson(rules))))));
}

int quietMinutes(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return -1;
  std::string_view h = text.substr(0, colon), m = text.substr(colon + 1);
  if (h.empty() || h.size() > 2 || m.size() != 2) return -1;
  int hours = digitsValue(h), minutes = digitsValue(m);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return -1;
  return hours * 60 + minutes;
}

bool isQuietNow(const NotifyRules& rules, int now) {
  int from = quietMinutes(rules.quietFrom), to = quietMinutes(rules.quietTo);
  if (from < 0 || to < 0 || from == to) return false;
  if (from < to) return from <= now && now < to;
  // 22:00 to 07:00 is 1320 to 420: 23:30 (1410) passes the first test, 6:59 (419) the second, and
  // 7:00 (420) neither.
  return now >= from || now < to;
}

}  // namespace veldo::settings
