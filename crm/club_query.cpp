/*
 * Answers the club's questions with SQL reads of per-list summary tables and builds the results in
 * memory. Customer, visit and growth figures are read once for the transactions list and once for
 * the service sales list, then merged so that a day or month shared by both lists counts once;
 * item and coupon figures come from the transactions list alone. Single-customer reads trim the
 * name before binding it. Growth needs the customer map as an argument, because new customers are
 * found from the merged first dates there.
 */
#include "crm/club_query.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "crm/club_digest.hpp"

namespace veldo::crm {

namespace {

// The list keys of the current workspace that the figures are kept under.
struct Lists {
  // Both keys are worked out once per call, so that the reads of one answer use the same pair.
  std::string transactions, serviceSales;
  explicit Lists(store::Store& st)
      : transactions(store::storeKey(st, "transactions")), serviceSales(store::storeKey(st, "service_sales")) {}
};

// A query that reads the figures; the SQL is the program's own, so a refusal is a fault.
store::SqliteStatement figuresQuery(store::Store& st, std::string_view sql) {
  store::SqliteStatement q = st.query(sql);
  // Throwing here keeps a refused statement from looking like a customer or month without figures.
  if (!q.valid()) throw std::runtime_error("club figures query refused");
  return q;
}

// addRow reads these columns by position, so their order must change together with it. The text
// ends inside the WHERE clause because clubCustomer appends a further condition.
constexpr const char* kPersonRows =
    "SELECT person, records, paid, cents, pos, first, last FROM club_people WHERE list=?1";

// Adds one list's row of a customer to its figures.
void addRow(CustomerFigures& f, const store::SqliteStatement& q) {
  // Called once per list for the same customer, so counts and money are added up and never
  // assigned.
  f.records += static_cast<int>(q.columnInt(1));
  f.totals.count += static_cast<int>(q.columnInt(2));
  f.totals.total = accounting::addMoney(f.totals.total, fromCents(q.columnInt(3)));
  f.pos += static_cast<int>(q.columnInt(4));
  // Derived from the running totals and not from this row, so it stays right after the second
  // list: 5 paid with 2 pos, then 3 paid with 1 pos, gives 8 - 3 = 5.
  f.instore = f.totals.count - f.pos;
  // An empty text sorts before any date, so an unset first must be tested on its own. The last
  // date needs no such test, since any date is greater than an empty text.
  if (!q.columnIsNull(5) && (f.first.empty() || q.columnText(5) < f.first)) f.first = std::string(q.columnText(5));
  if (!q.columnIsNull(6) && q.columnText(6) > f.totals.last) f.totals.last = std::string(q.columnText(6));
}

}  // namespace

JsonArray clubPersons(store::Store& st) {
  // An empty list also passes the test below and is returned as it is.
  JsonArray stored = st.readList(store::storeKey(st, "persons"));
  // Mostly every record is a person: the list is then taken as it is, not copied.
  bool whole = std::all_of(stored.begin(), stored.end(), [](const Json& v) {
    const Json* name = v.is_object() ? v.get_object().if_contains("name") : nullptr;
    return name && name->is_string();
  });
  if (whole) return stored;
  return accounting::loadPersons(stored);
}

std::map<std::string, CustomerFigures, std::less<>> clubCustomers(store::Store& st) {
  Lists lists(st);
  std::map<std::string, CustomerFigures, std::less<>> out;
  // Each list's rows come in the person's byte order; the service sales mostly add none.
  for (const std::string* list : {&lists.transactions, &lists.serviceSales}) {
    auto q = figuresQuery(st, kPersonRows);
    q.bind(1, *list);
    auto at = out.begin();
    while (q.step()) {
      // The position is only a hint that makes inserting in key order cheap; a wrong one costs a
      // search, not a wrong result. For a customer already added by the first list, try_emplace
      // returns that entry and addRow merges into it.
      at = out.try_emplace(at, std::string(q.columnText(0)));
      addRow(at->second, q);
      ++at;
    }
  }
  return out;
}

CustomerFigures clubCustomer(store::Store& st, std::string_view name) {
  Lists lists(st);
  CustomerFigures f;
  for (const std::string* list : {&lists.transactions, &lists.serviceSales}) {
    auto q = figuresQuery(st, std::string(kPersonRows) + " AND person=?2");
    q.bind(1, *list).bind(2, i18n::trimSpace(name));
    // One row per list is read at most; a list without the customer leaves the figures as they
    // were.
    if (q.step()) addRow(f, q);
  }
  return f;
}

VisitStats clubVisitStats(store::Store& st, std::string_view name) {
  Lists lists(st);
  std::string_view person = i18n::trimSpace(name);
  int visits = 0;
  std::string first, last;
  bool both = true;
  for (const std::string* list : {&lists.transactions, &lists.serviceSales}) {
    auto q = figuresQuery(st, "SELECT count(*), min(day), max(day) FROM club_visits WHERE list=?1 AND person=?2");
    q.bind(1, *list).bind(2, person);
    // An aggregate query returns a row even when nothing matches, with a count of 0 and null
    // dates, so the count decides whether the dates may be used.
    if (!q.step() || q.columnInt(0) == 0) continue;
    // True only when an earlier list already gave visits, which is the one case where days can
    // overlap.
    both = visits > 0;
    visits += static_cast<int>(q.columnInt(0));
    if (first.empty() || q.columnText(1) < first) first = std::string(q.columnText(1));
    if (q.columnText(2) > last) last = std::string(q.columnText(2));
  }
  if (visits > 0 && both) {
    // Visits in both lists: a day counts once.
    std::set<std::string, std::less<>> days;
    // Example: 3 days in one list and 2 in the other with 1 shared add up to 5, while the set
    // holds 4. The first and last dates need no second look, since a shared day changes neither.
    auto q = figuresQuery(st, "SELECT day FROM club_visits WHERE list IN (?1, ?2) AND person=?3");
    q.bind(1, lists.transactions).bind(2, lists.serviceSales).bind(3, person);
    while (q.step()) days.emplace(q.columnText(0));
    visits = static_cast<int>(days.size());
  }
  return visits > 0 ? visitStats(visits, first, last) : VisitStats{};
}

namespace {

constexpr const char* kFavouriteRows = "SELECT name, n FROM club_favourites WHERE list=?1 AND person=?2";
// Appended to kFavouriteRows and uses the same ?1 and ?2, so binding list and person once serves
// both parts. With counts 4, 4 and 1 it leaves the two items tied at 4.
constexpr const char* kLargestCount = " AND n=(SELECT max(n) FROM club_favourites WHERE list=?1 AND person=?2)";

}  // namespace

std::map<std::string, int, std::less<>> clubItemCounts(store::Store& st, std::string_view name) {
  auto q = figuresQuery(st, kFavouriteRows);
  q.bind(1, store::storeKey(st, "transactions")).bind(2, i18n::trimSpace(name));
  std::map<std::string, int, std::less<>> out;
  while (q.step()) out.emplace_hint(out.end(), std::string(q.columnText(0)), static_cast<int>(q.columnInt(1)));
  return out;
}

std::optional<ItemCount> clubFavouriteItem(store::Store& st, std::string_view name, i18n::Lang lang) {
  // Only the items of the largest count can be the favourite.
  auto q = figuresQuery(st, std::string(kFavouriteRows) + kLargestCount);
  q.bind(1, store::storeKey(st, "transactions")).bind(2, i18n::trimSpace(name));
  std::map<std::string, int, std::less<>> tied;
  while (q.step()) tied.emplace(std::string(q.columnText(0)), static_cast<int>(q.columnInt(1)));
  std::string top = topItemOf(tied, lang);
  if (top.empty()) return std::nullopt;
  // The lookup relies on topItemOf returning one of the names it was given; at() throws otherwise.
  return ItemCount{top, tied.at(top)};
}

std::map<std::string, std::string, std::less<>> clubTopItems(store::Store& st, i18n::Lang lang) {
  std::string transactions = store::storeKey(st, "transactions");
  // Per customer only the items of its largest count, found through the count's index.
  auto tied = figuresQuery(st, std::string(kFavouriteRows) + kLargestCount);
  auto people = figuresQuery(st, "SELECT person FROM club_people WHERE list=?1");
  people.bind(1, transactions);
  std::map<std::string, std::string, std::less<>> out;
  std::map<std::string, int, std::less<>> counts;
  CollationKeys keys;  // the same items tie for many customers
  while (people.step()) {
    std::string person(people.columnText(0));
    tied.bind(1, transactions).bind(2, person);
    // The map is shared by all rounds, so items of the previous customer must go before the next
    // ones are read.
    counts.clear();
    while (tied.step()) counts.emplace(std::string(tied.columnText(0)), static_cast<int>(tied.columnInt(1)));
    // SQLite takes new bindings only on a statement that has been reset, so the next round depends
    // on this.
    tied.reset();
    if (std::string top = topItemOf(counts, lang, &keys); !top.empty())
      out.emplace_hint(out.end(), person, std::move(top));
  }
  return out;
}

std::vector<ClubFigures::GrowthMonth> clubGrowth(store::Store& st,
                                                 const std::map<std::string, CustomerFigures, std::less<>>& customers,
                                                 const std::vector<std::string>& months) {
  std::vector<ClubFigures::GrowthMonth> out;
  if (months.empty()) return out;
  Lists lists(st);
  std::map<std::string, ClubFigures::GrowthMonth*, std::less<>> byKey;
  // byKey holds pointers into out; reserving the full size keeps them valid, as growth of the
  // vector would move the entries.
  out.reserve(months.size());
  for (const auto& m : months) byKey.emplace(m, &out.emplace_back(ClubFigures::GrowthMonth{m}));
  // A first date such as "1403/05/12" is cut to "1403/05" and looked up. It is already the
  // earliest over both lists, so a customer is new in one month at most.
  for (const auto& [name, f] : customers)
    if (f.first.size() >= 7)
      if (auto it = byKey.find(std::string_view(f.first).substr(0, 7)); it != byKey.end()) ++it->second->fresh;
  // A customer active in a month through both lists counts once.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> inBoth;
  // The service sales go first because their names are the ones held in memory; the transactions
  // are then only checked against them.
  for (const std::string* list : {&lists.serviceSales, &lists.transactions}) {
    bool second = list == &lists.transactions;
    auto q = figuresQuery(st, "SELECT month, person FROM club_months WHERE list=?1 AND month>=?2 AND month<=?3");
    // The range runs from the first to the last month given, so months must be in ascending order.
    // Months inside the range that were not asked for are skipped below.
    q.bind(1, *list).bind(2, months.front()).bind(3, months.back());
    while (q.step()) {
      auto it = byKey.find(q.columnText(0));
      if (it == byKey.end()) continue;
      if (!second) {
        inBoth[it->first].emplace(q.columnText(1));
        ++it->second->active;
      } else if (auto seen = inBoth.find(it->first); seen == inBoth.end() || !seen->second.contains(q.columnText(1))) {
        ++it->second->active;
      }
    }
  }
  return out;
}

std::vector<CouponUse> clubCouponUses(store::Store& st) {
  auto q = figuresQuery(st, "SELECT code, uses, sales, discount FROM club_coupons WHERE list=?1 AND uses>0");
  q.bind(1, store::storeKey(st, "transactions"));
  std::vector<CouponUse> out;
  while (q.step())
    out.push_back(CouponUse{std::string(q.columnText(0)), static_cast<int>(q.columnInt(1)), fromCents(q.columnInt(2)),
                            fromCents(q.columnInt(3))});
  // The query sets no order, so the ranking comes from here, after the cents are turned into
  // amounts.
  sortCouponUses(out);
  return out;
}

}  // namespace veldo::crm
