#pragma once
// What a sale form shows of a known customer's club standing: the tier with the points,
// the suggested discount (birthday or tier) and the points usable on the amount being
// sold, with their money value and the texts of the two buttons.
#include <string_view>

#include "core/store/json_text.hpp"
#include "crm/loyalty.hpp"

namespace veldo::crm {

// person: the person record; purchaseTotal: the customer's purchase total; amount: the
// sale's amount so far; todayJalali: the stored form of today's date; offers: whether the
// user may apply a discount (not a team viewer): without it the view has the debt, the
// tier and the points but neither button nor the points it would use.
JsonObject saleLoyalty(const JsonObject& person, double purchaseTotal, double amount, const LoyaltySettings& settings,
                       std::string_view todayJalali, bool offers = true);

}  // namespace veldo::crm
