/*
 * Computes tiers, points and discounts from a customer's purchase total and the club settings.
 * Settings are read field by field from stored JSON, so one bad value falls back to its default
 * alone. The calculations take the settings as an argument and change nothing. availablePoints
 * gives a balance that redeemablePoints limits by the sale amount; redeemPoints then records the
 * points used on the person and does not look at that balance, so its caller must keep within it.
 */
#include "crm/loyalty.hpp"

#include <algorithm>
#include <cmath>

#include "accounting/persons.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/store.hpp"

namespace veldo::crm {

namespace {

// A stored setting: a finite number ≥ 0, else the default; percents capped at 100.
double setting(const JsonObject& o, std::string_view field, double fallback, bool percent) {
  const auto* v = o.if_contains(field);
  if (!v) return fallback;
  auto n = jsonNumber(*v);
  if (!n || !std::isfinite(*n) || *n < 0) return fallback;
  return percent ? std::min(*n, 100.0) : *n;
}

}  // namespace

LoyaltySettings readLoyaltySettings(const Json* stored) {
  LoyaltySettings s;
  if (!stored || !stored->is_object()) return s;
  const auto& o = stored->get_object();
  const LoyaltySettings d;
  s.silverAt = setting(o, "silverAt", d.silverAt, false);
  s.goldAt = setting(o, "goldAt", d.goldAt, false);
  s.silverPct = setting(o, "silverPct", d.silverPct, true);
  s.goldPct = setting(o, "goldPct", d.goldPct, true);
  s.pointPer = setting(o, "pointPer", d.pointPer, false);
  // pointPer is the amount that earns one point and serves as a divisor, so a stored 0 becomes 1
  // and not the default of 10000.
  if (s.pointPer == 0) s.pointPer = 1;
  s.redeemEach = setting(o, "redeemEach", d.redeemEach, false);
  s.maxRedeemPct = setting(o, "maxRedeemPct", d.maxRedeemPct, true);
  s.inactiveDays = setting(o, "inactiveDays", d.inactiveDays, false);
  s.birthdayPct = setting(o, "birthdayPct", d.birthdayPct, true);
  return s;
}

LoyaltySettings loyaltySettings(store::Store& store) {
  // readJson gives null for a missing or unreadable value, and so all defaults.
  Json stored = store.readJson(kLoyaltyKey);
  return readLoyaltySettings(&stored);
}

JsonObject loyaltySettingsJson(const LoyaltySettings& s) {
  // These keys must equal the names read in readLoyaltySettings; a key spelled differently would
  // silently read back as its default.
  return {{"silverAt", s.silverAt},         {"goldAt", s.goldAt},
          {"silverPct", s.silverPct},       {"goldPct", s.goldPct},
          {"pointPer", s.pointPer},         {"redeemEach", s.redeemEach},
          {"maxRedeemPct", s.maxRedeemPct}, {"inactiveDays", s.inactiveDays},
          {"birthdayPct", s.birthdayPct}};
}

std::string tierOf(double total, const LoyaltySettings& s) {
  // Gold is tested first, so when goldAt lies below silverAt a total past goldAt is gold whatever
  // silverAt says.
  if (total >= s.goldAt) return "gold";
  if (total >= s.silverAt) return "silver";
  return "bronze";
}

std::string tierLabelKey(std::string_view tier) {
  if (tier == "gold") return "club.tierGold";
  if (tier == "silver") return "club.tierSilver";
  return "club.tierBronze";
}

double availablePoints(double total, double redeemed, const LoyaltySettings& s) {
  // With the default settings, 125000 / 10000 = 12.5 earns 12 points; 3.9 redeemed counts as 3,
  // leaving 9.
  double earned = std::floor(total / std::max(1.0, s.pointPer));
  double used = std::max(0.0, std::floor(std::isfinite(redeemed) ? redeemed : 0));
  return std::max(0.0, earned - used);
}

DiscountSuggestion suggestedDiscount(double total, bool birthday, const LoyaltySettings& s) {
  if (birthday && s.birthdayPct > 0) return {s.birthdayPct, "birthday"};
  std::string tier = tierOf(total, s);
  // A tier with 0 percent gives nothing; gold does not fall back to the silver percent.
  if (tier == "gold" && s.goldPct > 0) return {s.goldPct, "tier"};
  if (tier == "silver" && s.silverPct > 0) return {s.silverPct, "tier"};
  return {};
}

// The size check keeps substr within the string and stops two dates of five characters from
// matching as equal empty tails.
bool isBirthdayToday(std::string_view birthDate, std::string_view todayJalali) {
  // yyyy/mm/dd: from the sixth character on is mm/dd.
  if (birthDate.size() <= 5 || todayJalali.size() <= 5) return false;
  return birthDate.substr(5) == todayJalali.substr(5);
}

double redeemablePoints(double amount, double available, const LoyaltySettings& s) {
  // A point worth nothing is never offered: using it would burn points for no discount.
  if (!(s.redeemEach > 0) || !std::isfinite(amount) || !std::isfinite(available)) return 0;
  // With the default settings, 20 percent of 100000 is 20000, which at 1000 a point makes a cap of
  // 20 points.
  double cap = std::floor(amount * s.maxRedeemPct / 100 / std::max(1.0, s.redeemEach));
  return std::max(0.0, std::min(std::floor(available), cap));
}

bool redeemPoints(JsonArray& persons, std::string_view name, double points) {
  if (!std::isfinite(points)) return false;
  double add = std::floor(points);
  if (add <= 0) return false;
  auto* p = accounting::personNamed(persons, i18n::trimSpace(name));
  if (!p) return false;
  double used = std::max(0.0, std::floor(jsonNumberOr(*p, "pointsRedeemed", 0)));
  if (!std::isfinite(used)) used = 0;
  (*p)["pointsRedeemed"] = static_cast<std::int64_t>(used + add);
  return true;
}

}  // namespace veldo::crm
