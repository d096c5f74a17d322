#pragma once
// The loyalty club's running figures, kept by the store beside the purchase records they
// sum (core/store/figures.hpp): the club's views read these tables instead of passing
// over every transaction. Every row is keyed by the list key of the records it sums, so
// workspaces stay apart and a view adds up the rows of its workspace's lists:
//   club_people(list, person, records, paid, cents, pos, first, last)
//       per customer: the purchase records counted, those above 0 (with their sum in
//       cents and how many went through the quick sale), the earliest date of any record
//       and the latest date of a paid one;
//   club_days(list, person, day, any, paid)     per customer and date, for first and last;
//   club_months(list, month, person, n)         per month and customer, for the growth;
//   club_visits(list, person, day, n)           the visit sources' visits per date;
//   club_items(list, person, product, n)        paid sales per product id;
//   club_names(list, product, name)             each product's name (list: the products);
//   club_favourites(list, person, name, n)      the same sales per product name: a rename
//                                               moves the product's counts to its new name,
//                                               and a change of stock writes nothing;
//   club_coupons(list, code, uses, sales, discount)   coupon uses, money in cents.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"
#include "crm/visits.hpp"

namespace veldo::store {
class Store;
}
namespace veldo::records {
struct Transaction;
}

namespace veldo::crm {

inline constexpr std::string_view kClubFiguresKeeper = "crm.club";

// What one record of "transactions" or "service_sales" adds to the club's figures.
struct ClubEntry {
  // The customer purchase: an empty person when the record is none (no name, not a sale,
  // a refunded sale).
  std::string person, day, product;  // product: only for a paid sale with a productId
  bool paid = false;                 // amount above 0
  bool pos = false;                  // sold through the quick sale
  std::int64_t cents = 0;            // the round2 amount in cents, when paid
  // The coupon use of a sale that is not refunded; an empty code when none.
  std::string coupon;
  std::int64_t couponSales = 0, couponDiscount = 0;  // cents
  std::vector<Visit> visits;
  bool operator==(const ClubEntry&) const = default;
};

// The entry of one record of the list; posTitles are the quick sale's titles, trimmed.
ClubEntry clubSaleEntry(const records::Transaction& sale, const std::vector<std::string>& posTitles);
ClubEntry clubEntryOf(std::string_view list, const JsonObject& record, const std::vector<std::string>& posTitles);

// The quick sale's title in every language: a sale with that description went through it.
std::vector<std::string> quickSaleTitles();

// Money in cents and back: round2 amounts only.
std::int64_t toCents(double amount);
double fromCents(std::int64_t cents);

// Has the store keep the club's figures over every workspace's transactions and service
// sales; they are rebuilt from the records when the file holds none of this version.
bool keepClubFigures(store::Store& store);

}  // namespace veldo::crm
