#pragma once
// What a sale form shows of a known customer's club standing: the tier with the points,
// the suggested discount (birthday or tier) and the points usable on the amount being
// sold, with their money value and the texts of the two buttons.
#include <string_view>

#include "core/store/json_text.hpp"
#include "crm/loyalty.hpp"

namespace veldo::crm {

// person: the person record; purchaseTotal: the customer's purchase total; amount: the
// sale's amount so far; todayJalali: the stored form of today's date.
JsonObject saleLoyalty(const JsonObject& person, double purchaseTotal, double amount, const LoyaltySettings& settings,
                       std::string_view todayJalali);

}  // namespace veldo::crm
