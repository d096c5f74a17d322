#pragma once
// The stores whose records name a person in their `person` field. Merging two customers
// moves their history by renaming that field in every one of these; whatever else needs
// to follow a person's name uses the same list.
//
// Memberships, tickets and timers are not here on purpose: their records keep the name
// they were made under.
#include <array>
#include <string_view>

namespace veldo::crm {

inline constexpr std::array<std::string_view, 9> kPersonStores = {
    "transactions", "payments", "debts", "cheques", "installments", "service_sales", "activities", "leads", "tasks",
};

// Whether the store is one of kPersonStores.
bool namesPerson(std::string_view storeName);

}  // namespace veldo::crm
