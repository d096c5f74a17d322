#pragma once
// Every customer's club figures from one pass over the purchase records: the club card
// needs them for all customers at once, and a workspace may hold a million transactions,
// so each record is looked at once and never once per customer.
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"
#include "crm/loyalty.hpp"
#include "crm/purchases.hpp"
#include "crm/visits.hpp"

namespace veldo::crm {

struct CustomerFigures {
  PurchaseTotals totals;  // as purchaseTotals gives them
  std::string first;      // the earliest date of any purchase record, whatever its amount
  std::map<std::string, int, std::less<>> items;  // favourite items counted
  int instore = 0, pos = 0, menu = 0;            // purchases per channel
};

class ClubFigures {
 public:
  // products name the items of transactions; persons name menu orders that carry only a
  // customer number; months ("yyyy/mm") are the months the growth is counted for.
  ClubFigures(const JsonArray& products, const JsonArray& persons, std::vector<std::string> months = {});

  // One record of a list: "transactions", "service_sales" or "menuOrders". Records that
  // are no purchase of that list are ignored.
  void add(std::string_view list, const JsonObject& record);
  // Whether a record text of the list may count (a cheap check before parsing it).
  static bool mayCount(std::string_view list, std::string_view text);

  const std::map<std::string, CustomerFigures, std::less<>>& customers() const { return customers_; }
  const VisitMap& visits() const { return visits_; }

  struct GrowthMonth {
    std::string key;
    int fresh = 0, active = 0;
  };
  std::vector<GrowthMonth> growth() const;

 private:
  void addPurchase(const JsonObject& r, std::string_view channel, std::string_view item);
  void addMenuOrder(const JsonObject& order);

  std::map<std::string, std::string, std::less<>> productNames_;
  std::map<double, std::string> numberNames_;
  const JsonArray& persons_;
  std::vector<std::string> months_;
  std::map<std::string, std::set<std::string>, std::less<>> activeByMonth_;
  std::map<std::string, CustomerFigures, std::less<>> customers_;
  VisitMap visits_;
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
