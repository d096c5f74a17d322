#include "accounting/home_cards.hpp"

#include <cstdlib>

#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/access.hpp"
#include "core/shell/home_cards.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

namespace {

// Lists on the home page show their first five rows; the count is of the whole list.
constexpr std::size_t kCardRows = 5;

JsonObject listCard(JsonArray rows, std::size_t count, std::string_view emptyTitle, std::string_view emptyHint) {
  return JsonObject{{"count", static_cast<std::int64_t>(count)},
                    {"countText", i18n::formatNumber(static_cast<double>(count))},
                    {"rows", std::move(rows)},
                    {"empty", JsonObject{{"title", i18n::t(emptyTitle)}, {"hint", i18n::t(emptyHint)}}}};
}

JsonArray currentPersons(store::Store& store) { return store.readList(store::storeKey(store, "persons")); }

}  // namespace

JsonObject dayBadge(int daysLeft) {
  if (daysLeft == 0) return JsonObject{{"text", i18n::t("home.dueToday")}, {"tone", "today"}};
  std::string n = i18n::formatNumber(static_cast<double>(std::abs(daysLeft)));
  if (daysLeft < 0) return JsonObject{{"text", n + " " + i18n::t("home.daysOverdue")}, {"tone", "danger"}};
  return JsonObject{{"text", n + " " + i18n::t("home.daysLeft")}, {"tone", "neutral"}};
}

JsonObject settleCard(const std::vector<DueReminder>& due) {
  JsonArray rows;
  for (std::size_t i = 0; i < due.size() && i < kCardRows; ++i) {
    const auto& d = due[i];
    rows.push_back(JsonObject{{"label", d.name},
                              {"sub", i18n::localDigits(i18n::showDate(d.settleDue))},
                              {"value", i18n::formatMoneyCompact(d.balance)},
                              {"badge", dayBadge(d.daysLeft)},
                              {"go", JsonObject{{"page", "accounting"}, {"person", d.name}}}});
  }
  return listCard(std::move(rows), due.size(), "home.settleEmptyTitle", "home.settleEmptyHint");
}

JsonObject birthCard(const std::vector<Birthday>& birthdays) {
  JsonArray rows;
  for (std::size_t i = 0; i < birthdays.size() && i < kCardRows; ++i) {
    const auto& b = birthdays[i];
    JsonObject badge =
        b.inDays == 0 ? JsonObject{{"text", i18n::t("home.dueToday")}, {"tone", "success"}} : dayBadge(b.inDays);
    rows.push_back(JsonObject{{"label", b.name},
                              {"sub", i18n::localDigits(i18n::showDate(b.date))},
                              {"badge", std::move(badge)},
                              {"go", JsonObject{{"page", "accounting"}, {"person", b.name}}}});
  }
  return listCard(std::move(rows), birthdays.size(), "home.birthEmptyTitle", "home.birthEmptyHint");
}

std::vector<DueReminder> currentDueSettlements(store::Store& store) {
  return dueSettlements(currentPersons(store), i18n::todayJalali());
}

void addHomeCards() {
  shell::setHomeCardSource("settle", [](store::Store& store) -> std::optional<Json> {
    if (locks::isSeller(store)) return std::nullopt;
    return Json(settleCard(currentDueSettlements(store)));
  });
  shell::setHomeCardSource("birth", [](store::Store& store) -> std::optional<Json> {
    if (locks::isSeller(store)) return std::nullopt;
    return Json(birthCard(birthdaysAhead(currentPersons(store), i18n::todayJalali())));
  });
}

}  // namespace veldo::accounting
