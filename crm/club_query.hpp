#pragma once
// The club's figures of the current workspace, read from the tables the store keeps
// (crm/club_digest.hpp) with Store::query: each read costs the rows it shows, never a pass
// over the purchase records.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/messages.hpp"
#include "core/store/json_text.hpp"
#include "crm/club_figures.hpp"
#include "crm/coupons.hpp"
#include "crm/visits.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::crm {

// The months the club card's growth chart shows.
inline constexpr int kClubGrowthMonths = 6;

// The workspace's persons as accounting::loadPersons gives them.
JsonArray clubPersons(store::Store& store);

// Every customer with a purchase record, by trimmed name (in byte order): totals, first
// date, channels and records counted. Items and dates are left empty.
std::map<std::string, CustomerFigures, std::less<>> clubCustomers(store::Store& store);
// One customer's figures the same way; empty figures when it has none.
CustomerFigures clubCustomer(store::Store& store, std::string_view name);

// One customer's visits as visitStats gives them.
VisitStats clubVisitStats(store::Store& store, std::string_view name);

// One customer's paid sales per item, under the products' names as they are now.
std::map<std::string, int, std::less<>> clubItemCounts(store::Store& store, std::string_view name);
// The item of those the customer bought most, ties as topItems breaks them in that language.
std::optional<ItemCount> clubFavouriteItem(store::Store& store, std::string_view name, i18n::Lang lang);
// Every customer's most bought item (trimmed name → item), ties as topItems breaks them.
std::map<std::string, std::string, std::less<>> clubTopItems(store::Store& store, i18n::Lang lang);

// New and active customers of each month ("yyyy/mm"), as customerGrowth counts them.
// customers: as clubCustomers gives them.
std::vector<ClubFigures::GrowthMonth> clubGrowth(store::Store& store,
                                                 const std::map<std::string, CustomerFigures, std::less<>>& customers,
                                                 const std::vector<std::string>& months);

// The coupon figures of every code used, ordered as couponStats gives them.
std::vector<CouponUse> clubCouponUses(store::Store& store);

}  // namespace veldo::crm
