/*
 * Builds the accounting's home page cards, notice counts and menu badge from the stored cheques
 * and persons. addHomeCards hands the shell functions that read the store when they are called, so
 * results are not cached here. A card source checks for a seller, computes its entries for today's
 * date and passes them to a card builder. The builders work on the vector they get and the current
 * language, without reading the store.
 */
#include "accounting/home_cards.hpp"

#include <algorithm>
#include <cstdlib>

#include "accounting/cheques_api.hpp"
#include "accounting/reminder_sources.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/access.hpp"
#include "core/settings/notify_rules.hpp"
#include "core/settings/reminders.hpp"
#include "core/shell/home_cards.hpp"
#include "core/shell/menu_badges.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

namespace {

// Lists on the home page show their first five rows; the count is of the whole list.
constexpr std::size_t kCardRows = 5;

// The count is passed apart from the rows because callers cut the rows short. The texts for an
// empty card are sent even when there are rows, which leaves the choice to the page.
JsonObject listCard(JsonArray rows, std::size_t count, std::string_view emptyTitle, std::string_view emptyHint) {
  return JsonObject{{"count", static_cast<std::int64_t>(count)},
                    {"countText", i18n::formatNumber(static_cast<double>(count))},
                    {"rows", std::move(rows)},
                    {"empty", JsonObject{{"title", i18n::t(emptyTitle)}, {"hint", i18n::t(emptyHint)}}}};
}

JsonArray currentPersons(store::Store& store) { return store.readList(store::storeKey(store, "persons")); }

}  // namespace

// Expects the difference from today, negative once the date has passed. The sign shows only in the
// wording and tone, since the number is made absolute: -3 gives 3 with the overdue text and the
// danger tone.
JsonObject dayBadge(int daysLeft) {
  if (daysLeft == 0) return JsonObject{{"text", i18n::t("home.dueToday")}, {"tone", "today"}};
  std::string n = i18n::formatNumber(static_cast<double>(std::abs(daysLeft)));
  if (daysLeft < 0) return JsonObject{{"text", n + " " + i18n::t("home.daysOverdue")}, {"tone", "danger"}};
  return JsonObject{{"text", n + " " + i18n::t("home.daysLeft")}, {"tone", "neutral"}};
}

JsonObject settleCard(const std::vector<DueReminder>& due) {
  JsonArray rows;
  // Takes the first entries as they come, so the order is the caller's. With 8 settlements due,
  // five rows are built while the count says 8.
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
    // A birthday today keeps the shared wording but gets the success tone; the other days use
    // dayBadge unchanged.
    JsonObject badge =
        b.inDays == 0 ? JsonObject{{"text", i18n::t("home.dueToday")}, {"tone", "success"}} : dayBadge(b.inDays);
    rows.push_back(JsonObject{{"label", b.name},
                              {"sub", i18n::localDigits(i18n::showDate(b.date))},
                              {"badge", std::move(badge)},
                              {"go", JsonObject{{"page", "accounting"}, {"person", b.name}}}});
  }
  return listCard(std::move(rows), birthdays.size(), "home.birthEmptyTitle", "home.birthEmptyHint");
}

JsonObject remsCard(const std::vector<NearDueCheque>& near) {
  JsonArray rows;
  // The target shared by the rows and the card's link. Each row copies it while it has no label.
  JsonObject cheques{{"page", "accounting"}, {"tab", "cheques"}};
  for (std::size_t i = 0; i < near.size() && i < kCardRows; ++i) {
    const auto& c = near[i];
    rows.push_back(JsonObject{{"tag", JsonObject{{"text", i18n::t(c.issued ? "home.issued" : "home.received")},
                                                 {"tone", c.issued ? "warning" : "success"}}},
                              {"label", c.person},
                              {"sub", i18n::localDigits(i18n::showDate(c.dueDate))},
                              {"value", i18n::formatMoneyCompact(c.amount)},
                              {"badge", dayBadge(c.daysLeft)},
                              {"go", cheques}});
  }
  JsonObject card = listCard(std::move(rows), near.size(), "home.remsEmptyTitle", "home.remsEmptyHint");
  // Added only after the loop, so the label belongs to the link and not to the rows' targets.
  cheques["label"] = i18n::t("home.manageCheques");
  card["link"] = std::move(cheques);
  return card;
}

// Differs from the cheque card, which goes on showing near-due cheques while their reminders are
// off.
std::vector<NearDueCheque> noticedCheques(store::Store& store) {
  if (locks::isSeller(store) || !settings::readNotifyRules(store).cheques) return {};
  return nearDueChequesOf(store, i18n::todayJalali());
}

AccountingNotices accountingNotices(store::Store& store) {
  AccountingNotices n;
  // Both counts are still zero at this point, which is the answer for a seller.
  if (locks::isSeller(store)) return n;
  auto rules = settings::readNotifyRules(store);
  // Read once, so the reminders already sent and the cheques near due are judged against the same
  // day even around midnight.
  std::string today = i18n::todayJalali();
  if (rules.cheques) {
    // Cheques already reminded today are recorded as "ch:" followed by the id, so a cheque with id
    // ch7 is looked up as ch:ch7 and left out of the count when found.
    auto sent = settings::sentOn(store, today);
    for (const auto& c : nearDueChequesOf(store, today))
      if (std::find(sent.begin(), sent.end(), "ch:" + c.id) == sent.end()) ++n.cheques;
  }
  // Filtered by the minimum debt but not by what was already sent today, unlike the cheques above.
  if (rules.settle) n.dues = settleReminders(currentDueSettlements(store), rules.minDebt).size();
  return n;
}

// Applies no minimum debt, so the settlement card can list amounts that the notice count leaves
// out.
std::vector<DueReminder> currentDueSettlements(store::Store& store) {
  return dueSettlements(currentPersons(store), i18n::todayJalali());
}

void addHomeCards() {
  shell::setHomeCardSource("rems", [](store::Store& store) -> std::optional<Json> {
    // An empty optional means no card at all, as opposed to a card with no rows.
    if (locks::isSeller(store)) return std::nullopt;
    return Json(remsCard(nearDueChequesOf(store, i18n::todayJalali())));
  });
  // Needs no seller check of its own: noticedCheques returns an empty list for a seller, which
  // makes the badge 0.
  shell::addBadgeSource(
      {"accounting", [](store::Store& store) { return static_cast<int>(noticedCheques(store).size()); }});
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
