/*
 * Builds the home screen's data: the cards in the user's order, each with its label, visibility
 * and content, plus a greeting and today's date. The fixed card table decides which cards exist;
 * the stored order and visibility only adjust it, so missing or damaged values still give a full
 * screen.
 */
#include "core/shell/home.hpp"

#include <ctime>

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/shell/home_cards.hpp"
#include "core/store/clock.hpp"
#include "core/store/store.hpp"

namespace veldo::shell {

bool isHomeCard(std::string_view key) {
  for (const auto& card : kHomeCards)
    if (card.key == key) return true;
  return false;
}

// Both ends of each range are included: 11 is still morning and 12 is noon. Night covers 20 to 4
// by being what remains.
std::string_view greetingKey(int hour) {
  if (hour >= 5 && hour <= 11) return "home.morning";
  if (hour >= 12 && hour <= 16) return "home.noon";
  if (hour >= 17 && hour <= 19) return "home.evening";
  return "home.night";
}

// Always returns every known card. Unknown keys, repeats and values that are not text are skipped,
// then the cards not named follow in table order, so a card added to the table later shows up at
// the end of an older stored order.
std::vector<std::string> effectiveHomeOrder(const Json& stored) {
  std::vector<std::string> order;
  auto has = [&](std::string_view key) {
    for (const auto& k : order)
      if (k == key) return true;
    return false;
  };
  if (stored.is_array())
    for (const auto& v : stored.as_array())
      if (v.is_string() && isHomeCard(v.as_string()) && !has(v.as_string())) order.emplace_back(v.as_string());
  for (const auto& card : kHomeCards)
    if (!has(card.key)) order.emplace_back(card.key);
  return order;
}

// Nothing is returned for a bad direction or a key not in the list. A card already at the edge is
// no error: the order comes back unchanged.
std::optional<std::vector<std::string>> moveHomeCard(std::vector<std::string> order, std::string_view key, int dir) {
  if (dir != -1 && dir != 1) return std::nullopt;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] != key) continue;
    bool atEnd = dir < 0 ? i == 0 : i + 1 == order.size();
    // With a, b, c, moving b by -1 gives b, a, c.
    if (!atEnd) std::swap(order[i], order[dir < 0 ? i - 1 : i + 1]);
    return order;
  }
  return std::nullopt;
}

// Only a literal false hides a card. A missing entry, another type or a damaged configuration
// leaves it visible.
bool isCardVisible(const Json& cfg, std::string_view key) {
  if (!cfg.is_object()) return true;
  auto it = cfg.as_object().find(key);
  return it == cfg.as_object().end() || !(it->value().is_bool() && !it->value().as_bool());
}

int localHour() {
  std::time_t secs = static_cast<std::time_t>(clock::nowMs() / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  return local.tm_hour;
}

JsonObject homeView(store::Store& store, int hour) {
  Json cfg = store.readJson(kHomeCfgKey, JsonObject{});
  JsonArray cards;
  for (const auto& key : effectiveHomeOrder(store.readJson(kHomeOrderKey))) {
    std::string_view labelKey;
    for (const auto& card : kHomeCards)
      if (card.key == key) labelKey = card.labelKey;
    // A card without content stays in the list as unavailable and gets no "data" field, so the
    // page can tell it from a card with empty content.
    auto content = homeCardContent(store, key);
    JsonObject card{{"key", key},
                    {"label", i18n::t(labelKey)},
                    {"visible", isCardVisible(cfg, key)},
                    {"available", content.has_value()}};
    if (content) card["data"] = std::move(*content);
    cards.push_back(std::move(card));
  }
  std::string_view greeting = greetingKey(hour);
  return JsonObject{{"greetingKey", greeting},
                    {"greeting", i18n::t(greeting)},
                    {"dateLong", i18n::showDateLong(i18n::todayJalali())},
                    {"cards", std::move(cards)}};
}

}  // namespace veldo::shell
