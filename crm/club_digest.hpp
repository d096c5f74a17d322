#pragma once
// What the club's screens need of the purchase records, from one pass over them: every
// customer's figures (totals, favourites, visits, growth) and the coupon usage. A
// workspace may hold a million transactions and the loyalty club opens several views
// at once, so the pass is made once and kept between calls; it is made again only when
// the transactions, the service sales or the products (which name the favourite items)
// changed, or on a new day (the growth months end at today). A change of some records of
// the transactions or the service sales is heard from the store and taken into the kept
// pass by itself: each changed record's text before is taken out and its text now put in.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/messages.hpp"
#include "core/store/json_text.hpp"
#include "crm/club_figures.hpp"
#include "crm/coupons.hpp"

namespace veldo::api {
struct Context;
}

namespace veldo::crm {

// The months the club card's growth chart shows.
inline constexpr int kClubGrowthMonths = 6;

class ClubDigest {
 public:
  // products name the items; months ("yyyy/mm") are the ones the growth is counted for.
  ClubDigest(const JsonArray& products, std::vector<std::string> months);
  ClubDigest(const ClubDigest&) = delete;  // the figures refer to noPersons_
  ClubDigest& operator=(const ClubDigest&) = delete;

  // One record text of "transactions" or "service_sales"; texts that cannot count are
  // skipped before they are parsed.
  void addText(std::string_view list, std::string_view text);
  // Takes a text given to addText before out again.
  void removeText(std::string_view list, std::string_view text);

  const ClubFigures& figures() const { return figures_; }
  // The coupon figures of every code used, ordered as couponStats gives them.
  const std::vector<CouponUse>& couponUses() const { return couponUses_; }
  // Every customer's most bought item (trimmed name → item), ties as topItems breaks them
  // in the given language; worked out on first use per language and kept.
  const std::map<std::string, std::string, std::less<>>& topItemOfCustomers(i18n::Lang lang) const;

  // Ends the pass, or a round of changes to it: the coupon tallies become their ordered
  // figures and what only the pass needed is freed.
  void finish();

 private:
  JsonArray noPersons_;  // the pass reads no list that names customers by number
  ClubFigures figures_;
  void countText(std::string_view list, std::string_view text, bool in);
  // The coupon uses counted in and those taken out again: the figures are their difference.
  CouponTally tally_;
  std::vector<CouponUse> couponUses_;
  mutable std::map<i18n::Lang, std::map<std::string, std::string, std::less<>>> topItems_;
};

// The digest of the context's workspace, made on first use and kept while what it was
// made from is unchanged (the store's key versions tell).
std::shared_ptr<const ClubDigest> clubDigest(api::Context& ctx);

// The workspace's persons as accounting::loadPersons gives them, kept while the persons
// are unchanged: every club view reads them all. For reading only; a change starts from
// its own copy of the stored list.
std::shared_ptr<const JsonArray> clubPersons(api::Context& ctx);

// What topItems(counts, 1) would give first; empty when there are no counts.
std::string topItemOf(const std::map<std::string, int, std::less<>>& counts, i18n::Lang lang);

}  // namespace veldo::crm
