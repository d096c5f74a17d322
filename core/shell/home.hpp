#pragma once
// The home dashboard's rules: the greeting by the hour, the card order and visibility,
// and the view the page draws.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::shell {

inline constexpr std::string_view kHomeOrderKey = "veldo:ui:homeOrder";
inline constexpr std::string_view kHomeCfgKey = "veldo:ui:homeCfg";

struct HomeCardInfo {
  std::string_view key;
  std::string_view labelKey;
};

// Every home card in its default order, with the catalog key of its title.
inline constexpr std::array<HomeCardInfo, 12> kHomeCards = {{
    {"stats", "inventory.statsProducts"},
    {"today", "home.todayTitle"},
    {"notif", "home.notifTitle"},
    {"chart", "home.chartTitle"},
    {"rems", "home.remsTitle"},
    {"settle", "home.settleTitle"},
    {"leads", "crm.homeTitle"},
    {"rhythm", "crm.rhythmHome"},
    {"tasks", "tasks.homeTitle"},
    {"birth", "home.birthTitle"},
    {"salary", "accounting.tabsStaff"},
    {"lows", "home.lowsTitle"},
}};

bool isHomeCard(std::string_view key);

// 05–11 morning, 12–16 noon, 17–19 evening, otherwise night (hour 0–23).
std::string_view greetingKey(int hour);

// The stored order restricted to known keys (each once), followed by the known keys it
// misses, in default order. Anything that is not a list counts as an empty list.
std::vector<std::string> effectiveHomeOrder(const Json& stored);

// Swaps the card with its neighbour (dir -1: earlier, 1: later); at either end the order
// stays as it is. Nothing for an unknown key or another direction.
std::optional<std::vector<std::string>> moveHomeCard(std::vector<std::string> order, std::string_view key, int dir);

// A card is hidden when the config holds false for its key.
bool isCardVisible(const Json& cfg, std::string_view key);

// The local hour of the program's clock.
int localHour();

// {greetingKey, greeting, dateLong, cards: [{key, label, visible, available, data?}]},
// the cards in effective order.
JsonObject homeView(store::Store& store, int hour);

}  // namespace veldo::shell
