#pragma once
// The loyalty club's rules: the device-wide settings, tiers, points and the discount a
// sale form suggests. Points are never stored as earned: they come from the purchase
// total each time, and only the points used (`pointsRedeemed`) live on the person.
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::crm {

inline constexpr std::string_view kLoyaltyKey = "veldo:loyaltycfg";

struct LoyaltySettings {
  double silverAt = 5000000, goldAt = 20000000, silverPct = 3, goldPct = 7, pointPer = 10000, redeemEach = 1000,
         maxRedeemPct = 20, inactiveDays = 60, birthdayPct = 10;
};

LoyaltySettings readLoyaltySettings(const Json* stored);  // the read rules; null → defaults
LoyaltySettings loyaltySettings(store::Store& store);     // from the pref veldo:loyaltycfg
// The settings as the stored object (the club settings form and veldo:loyaltycfg).
JsonObject loyaltySettingsJson(const LoyaltySettings& s);

std::string tierOf(double total, const LoyaltySettings&);  // "gold" | "silver" | "bronze"
// The catalog key of a tier's label (club.tierGold, …).
std::string tierLabelKey(std::string_view tier);
double availablePoints(double total, double redeemed, const LoyaltySettings&);

struct DiscountSuggestion {
  double percent = 0;
  std::string reason;  // "birthday" | "tier" | ""
};
DiscountSuggestion suggestedDiscount(double total, bool birthday, const LoyaltySettings&);
// The month and day of the stored birth date (characters from the sixth on) equal those
// of today's Jalali date.
bool isBirthdayToday(std::string_view birthDate, std::string_view todayJalali);
double redeemablePoints(double amount, double available, const LoyaltySettings&);  // 0 when redeemEach is 0
// Adds ⌊points⌋ to the person's pointsRedeemed; false (nothing changes) for an unknown
// person or points ≤ 0.
bool redeemPoints(JsonArray& persons, std::string_view name, double points);

}  // namespace veldo::crm
