/*
 * Builds one flat JSON view of a customer's club standing for a sale. Tier and points follow from
 * the purchase total, the usable points also from the sale amount, and the figures are paired with
 * display texts.
 */
#include "crm/sale_loyalty.hpp"

#include "accounting/money.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"

namespace veldo::crm {

JsonObject saleLoyalty(const JsonObject& person, double purchaseTotal, double amount, const LoyaltySettings& s,
                       std::string_view todayJalali, bool offers) {
  std::string tier = tierOf(purchaseTotal, s);
  double points = availablePoints(purchaseTotal, jsonNumberOr(person, "pointsRedeemed", 0), s);
  auto discount = suggestedDiscount(purchaseTotal, isBirthdayToday(jsonString(person, "birthDate"), todayJalali), s);
  // Needs `points` first: what can be used is bound to this sale's amount and to the points left
  // after earlier redemptions. The worth of those points is rounded as money before it is shown.
  double q = redeemablePoints(amount, points, s);
  double value = accounting::money(q * s.redeemEach);
  double balance = accounting::moneyOf(person, "balance");
  JsonObject view{
      {"known", true},
      {"tier", tier},
      {"tierText", i18n::t(tierLabelKey(tier))},
      {"points", points},
      {"pointsText", i18n::localDigits(points)},
      {"suggestedPct", discount.percent},
      {"suggestedReason", discount.reason},
      {"applyTierText", discount.percent > 0
                            ? i18n::fill(i18n::t("club.applyTier"), {{"p", i18n::localDigits(discount.percent)}})
                            : std::string()},
      {"redeemable", q},
      {"redeemValue", accounting::moneyJson(value)},
      {"redeemText", q > 0 ? i18n::t("club.redeemUse") + ": " + i18n::localDigits(q) + " → " + i18n::formatMoney(value)
                           : std::string()},
      {"balance", accounting::moneyJson(balance)},
      {"balanceText", i18n::formatMoney(balance)}};
  // The full view is built first and the offer fields are erased afterwards, so a caller without
  // offers finds these keys absent, not zero or empty.
  if (!offers) {
    for (auto field : {"suggestedPct", "suggestedReason", "applyTierText", "redeemable", "redeemValue", "redeemText"})
      view.erase(field);
  }
  return view;
}

}  // namespace veldo::crm
