#pragma once
// Every customer's club figures from one pass over given lists of purchase records, menu
// orders included: the figures of a whole list at hand, in memory. The club's views read
// the figures the store keeps instead (crm/club_digest.hpp, crm/club_query.hpp).
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/store/json_text.hpp"
#include "crm/loyalty.hpp"
#include "crm/purchases.hpp"
#include "crm/visits.hpp"

namespace veldo::crm {

struct CustomerFigures {
  PurchaseTotals totals;                          // as purchaseTotals gives them
  std::string first;                              // the earliest date of any purchase record, whatever its amount
  std::map<std::string, int, std::less<>> items;  // favourite items counted
  int instore = 0, pos = 0, menu = 0;             // purchases per channel
  // What a record taken out again needs: the records counted for the customer, and per
  // date the records of any amount and those above 0 (first and last come from them).
  struct DateCount {
    int any = 0, paid = 0;
  };
  int records = 0;
  std::map<std::string, DateCount, std::less<>> dates;
};

class ClubFigures {
 public:
  // products name the items of transactions; persons name menu orders that carry only a
  // customer number; months ("yyyy/mm") are the months the growth is counted for.
  ClubFigures(const JsonArray& products, const JsonArray& persons, std::vector<std::string> months = {});
  ClubFigures(ClubFigures&&) = default;
  ClubFigures(const ClubFigures&) = delete;  // the lookups point into the maps

  // One record of a list: "transactions", "service_sales" or "menuOrders". Records that
  // are no purchase of that list are ignored.
  void add(std::string_view list, const JsonObject& record);
  // Takes a record added before out again: the figures become those of a pass without it.
  // A record never added must not be taken out.
  void remove(std::string_view list, const JsonObject& record);

  const std::map<std::string, CustomerFigures, std::less<>>& customers() const { return customers_; }
  const VisitMap& visits() const { return visits_; }

  struct GrowthMonth {
    std::string key;
    int fresh = 0, active = 0;
  };
  std::vector<GrowthMonth> growth() const;

 private:
  // item: the product's name as held in productNames_, or empty.
  void addPurchase(const JsonObject& r, std::string_view channel, const std::string* item);
  void removePurchase(const JsonObject& r, std::string_view channel, const std::string* item);
  void addMenuOrder(const JsonObject& order);
  void removeMenuOrder(const JsonObject& order);
  // The figures of the list's record as add() counts them: its channel and item.
  void countAs(std::string_view list, const JsonObject& record, bool in);
  std::string menuCustomer(const JsonObject& order) const;
  CustomerFigures& customer(std::string_view name);
  // The customer's figures when there are any; drops the customer once no record counts.
  CustomerFigures* existing(std::string_view name);
  void dropIfEmpty(std::string_view name);
  void takeItem(CustomerFigures& f, std::string_view item);
  std::set<std::string>& visitDates(std::string_view name);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> productNames_;
  std::map<double, std::string> numberNames_;
  const JsonArray& persons_;
  std::vector<std::string> months_;
  // The customers active in each month, as their entries of customers_.
  std::map<std::string, std::unordered_set<const CustomerFigures*>, std::less<>> activeByMonth_;
  std::map<std::string, CustomerFigures, std::less<>> customers_;
  VisitMap visits_;
  // A visit date counted more than once for a customer: how many times more (by the date's
  // place in visits_). Most dates are counted once and need no entry.
  std::unordered_map<const std::string*, int> repeatedVisits_;
  // Hashed lookups into the two maps above (their keys and nodes stay where they are), so
  // that a record costs no walk down a tree of every customer's name.
  std::unordered_map<std::string_view, CustomerFigures*> customerIndex_;
  std::unordered_map<std::string_view, std::set<std::string>*> visitIndex_;
  // A customer's count of a product's name, found by the name's place in productNames_.
  struct ItemKeyHash {
    std::size_t operator()(const std::pair<const CustomerFigures*, const std::string*>& k) const {
      return std::hash<const void*>{}(k.first) * 31 + std::hash<const void*>{}(k.second);
    }
  };
  std::unordered_map<std::pair<const CustomerFigures*, const std::string*>, int*, ItemKeyHash> itemIndex_;
  std::vector<std::string> posTitles_;
};

// The figures over whole lists.
ClubFigures clubFigures(const JsonArray& transactions, const JsonArray& serviceSales, const JsonArray& menuOrders,
                        const JsonArray& products, const JsonArray& persons, std::vector<std::string> months = {});

// "instore", "pos" or "menu": the channel with the most purchases, ties in that order;
// "instore" for a customer without any.
std::string favouriteChannel(const CustomerFigures& figures);
std::string favouriteChannel(std::string_view name, const JsonArray& transactions, const JsonArray& serviceSales,
                             const JsonArray& menuOrders, const JsonArray& persons);
std::string channelLabelKey(std::string_view channel);

struct InactiveCustomer {
  std::string name, last;
  int daysAgo = 0;
};
// Persons whose last purchase is more than inactiveDays whole days before today, the
// longest silence first (then by name).
std::vector<InactiveCustomer> inactiveCustomers(const JsonArray& persons,
                                                const std::map<std::string, CustomerFigures, std::less<>>& figures,
                                                const LoyaltySettings& settings, std::string_view today);
std::vector<InactiveCustomer> inactiveCustomers(const JsonArray& persons, const JsonArray& transactions,
                                                const JsonArray& serviceSales, const LoyaltySettings& settings,
                                                std::string_view today);

// The `count` Jalali months up to the month of today, oldest first ("yyyy/mm").
std::vector<std::string> lastJalaliMonths(std::string_view today, int count);
// For each month: fresh = customers whose first purchase is in it, active = distinct
// customers with a purchase in it; every purchase record counts, whatever its amount.
std::vector<ClubFigures::GrowthMonth> customerGrowth(const JsonArray& transactions, const JsonArray& serviceSales,
                                                     const std::vector<std::string>& months);

}  // namespace veldo::crm
