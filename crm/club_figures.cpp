/*
 * Counts purchases, visits and menu orders for each customer and can take a record out again
 * without recounting the rest. A record enters through add or remove, countAs decides by its list
 * how it counts, and the visit dates are kept separately. The main maps own the figures, while the
 * index maps hold pointers and string views into them to save lookups, so an index entry must go
 * before the thing it points to. The functions after the class count whole lists through it and
 * derive growth, the favourite channel and the customers who stayed away.
 */
#include "crm/club_figures.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "accounting/customer_numbers.hpp"
#include "accounting/money.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/utf8.hpp"
#include "crm/club_digest.hpp"

namespace veldo::crm {

namespace {

constexpr std::string_view kMenuOrders = "menuOrders";

// Gives the 1402/12 of 1402/12/05 and an empty view for anything shorter than seven characters.
// The result points into the date passed in.
std::string_view monthOf(std::string_view date) { return date.size() >= 7 ? date.substr(0, 7) : std::string_view(); }

}  // namespace

ClubFigures::ClubFigures(const JsonArray& products, const JsonArray& persons, std::vector<std::string> months)
    : persons_(persons), months_(std::move(months)), posTitles_(quickSaleTitles()) {
  // If an id occurs twice the later name wins.
  for (const auto& v : products)
    if (v.is_object())
      productNames_[std::string(jsonString(v.get_object(), "id"))] = jsonString(v.get_object(), "name");
  // Here emplace keeps the first person found with a number, so a later one with the same number
  // is ignored.
  for (const auto& v : persons)
    if (v.is_object())
      if (auto no = accounting::customerNoOf(v.get_object()))
        numberNames_.emplace(*no, i18n::trimSpace(jsonString(v.get_object(), "name")));
  // Gives each month an empty set right away. Counting ignores months without one, and growth
  // relies on at() finding all of them.
  for (const auto& m : months_) activeByMonth_[m];
}

// Finds or creates the customer. The index key is a view of the map's own key and the value points
// at the map's entry; both stay valid while other customers come and go, and only erasing this
// customer breaks them.
CustomerFigures& ClubFigures::customer(std::string_view name) {
  if (auto it = customerIndex_.find(name); it != customerIndex_.end()) return *it->second;
  auto& [key, f] = *customers_.try_emplace(std::string(name)).first;
  customerIndex_.emplace(std::string_view(key), &f);
  return f;
}

std::set<std::string>& ClubFigures::visitDates(std::string_view name) {
  if (auto it = visitIndex_.find(name); it != visitIndex_.end()) return *it->second;
  auto& [key, dates] = *visits_.try_emplace(std::string(name)).first;
  visitIndex_.emplace(std::string_view(key), &dates);
  return dates;
}

// Unlike customer(), this never creates an entry, so removing an unknown record leaves no empty
// customer behind.
CustomerFigures* ClubFigures::existing(std::string_view name) {
  if (auto it = customerIndex_.find(name); it != customerIndex_.end()) return it->second;
  auto it = customers_.find(name);
  return it == customers_.end() ? nullptr : &it->second;
}

void ClubFigures::dropIfEmpty(std::string_view name) {
  auto it = customers_.find(name);
  if (it == customers_.end() || it->second.records > 0) return;
  // Its months were left as its dates went; the item lookups may point into it.
  customerIndex_.erase(name);
  itemIndex_ = {};
  customers_.erase(it);
}

void ClubFigures::takeItem(CustomerFigures& f, std::string_view item) {
  auto it = f.items.find(item);
  if (it == f.items.end()) return;
  // An item that reaches 0 is erased rather than kept, so the counts look as if it had never been
  // bought.
  if (--it->second > 0) return;
  itemIndex_ = {};  // a lookup may point at the count
  f.items.erase(it);
}

// A record with a name always raises records, and a date counts whatever the amount. Totals, item
// and channel are only for paid records: a free one can make a customer new or active in a month
// but adds no purchase.
void ClubFigures::addPurchase(const JsonObject& r, std::string_view channel, const std::string* item) {
  std::string_view name = purchaserOf(r);
  if (name.empty()) return;
  auto& f = customer(name);
  ++f.records;
  std::string_view date = jsonString(r, "jalaliDate");
  double a = purchaseAmount(r);
  bool paid = a > 0;
  // Growth counts every purchase record, whatever its amount.
  if (!date.empty()) {
    // Stored transactions come newest first, so a date mostly goes to the front.
    auto& count = f.dates.try_emplace(f.dates.begin(), std::string(date))->second;
    ++count.any;
    if (paid) ++count.paid;
    // Dates compare as text, which gives their true order as long as year, month and day have
    // fixed widths.
    if (f.first.empty() || date < f.first) f.first = std::string(date);
    if (auto it = activeByMonth_.find(monthOf(date)); it != activeByMonth_.end()) it->second.insert(&f);
  }
  if (!paid) return;
  f.totals.total = accounting::addMoney(f.totals.total, a);
  ++f.totals.count;
  if (date > f.totals.last) f.totals.last = std::string(date);
  if (item && !item->empty()) {
    // Keyed by the address of the product's name, not by its text. Two products with the same name
    // get two entries here, but try_emplace leads both to the same count.
    int*& count = itemIndex_[{&f, item}];
    if (!count) count = &f.items.try_emplace(*item, 0).first->second;
    ++*count;
  }
  if (channel == "pos")
    ++f.pos;
  else
    ++f.instore;
}

// Undoes addPurchase and must be given the same record, channel and item. What cannot be reversed
// by subtraction, such as the first and last date, is found again from the dates that remain.
void ClubFigures::removePurchase(const JsonObject& r, std::string_view channel, const std::string* item) {
  std::string_view name = purchaserOf(r);
  if (name.empty()) return;
  CustomerFigures* found = existing(name);
  if (!found) return;
  auto& f = *found;
  --f.records;
  std::string_view date = jsonString(r, "jalaliDate");
  double a = purchaseAmount(r);
  bool paid = a > 0;
  if (!date.empty())
    if (auto it = f.dates.find(date); it != f.dates.end()) {
      --it->second.any;
      if (paid) --it->second.paid;
      if (it->second.any <= 0) {
        f.dates.erase(it);
        if (date == f.first) f.first = f.dates.empty() ? std::string() : f.dates.begin()->first;
        // Still active in the month while another of its dates falls in it.
        std::string_view month = monthOf(date);
        if (auto m = activeByMonth_.find(month); m != activeByMonth_.end()) {
          // The month sorts before its own days, so this finds the earliest date left in it. With
          // 1402/12/20 still there the customer stays active in 1402/12; if the next date is
          // 1403/01/02 the customer is taken out.
          auto next = f.dates.lower_bound(month);
          if (next == f.dates.end() || monthOf(next->first) != month) m->second.erase(&f);
        }
      }
    }
  if (paid) {
    // With the last paid record gone the total is set to 0 instead of subtracted, so no rounding
    // remainder can stay.
    if (--f.totals.count <= 0) {
      f.totals.count = 0;
      f.totals.total = 0;
    } else {
      f.totals.total = accounting::addMoney(f.totals.total, -a);
    }
    // Walks back from the newest date to the first with a paid record, passing dates that only
    // have free ones. If another paid record shares the removed one's date, the walk ends on that
    // same date.
    if (!date.empty() && date == f.totals.last) {
      f.totals.last.clear();
      for (auto it = f.dates.rbegin(); it != f.dates.rend(); ++it)
        if (it->second.paid > 0) {
          f.totals.last = it->first;
          break;
        }
    }
    if (item && !item->empty()) takeItem(f, *item);
    if (channel == "pos")
      --f.pos;
    else
      --f.instore;
  }
  // Must come last, as it may erase the customer that f refers to.
  dropIfEmpty(name);
}

// A name on the order wins over the number. The number is looked up only when the name is blank,
// and it must be above 0 and belong to a person given to the constructor; otherwise the order
// counts for nobody.
std::string ClubFigures::menuCustomer(const JsonObject& order) const {
  std::string name(i18n::trimSpace(jsonString(order, "customer_name")));
  if (name.empty())
    if (auto no = jsonNumber(order.contains("customer_no") ? order.at("customer_no") : Json(nullptr)); no && *no > 0)
      if (auto it = numberNames_.find(*no); it != numberNames_.end()) name = it->second;
  return name;
}

// A menu order adds neither date nor money, so it never affects growth or the last purchase. Each
// named line counts as one of its item.
void ClubFigures::addMenuOrder(const JsonObject& order) {
  std::string name = menuCustomer(order);
  if (name.empty()) return;
  auto& f = customer(name);
  ++f.records;
  ++f.menu;
  for (const auto& line : menuOrderLines(order))
    if (line.is_object())
      if (std::string_view item = i18n::trimSpace(jsonString(line.get_object(), "name")); !item.empty())
        ++f.items[std::string(item)];
}

void ClubFigures::removeMenuOrder(const JsonObject& order) {
  std::string name = menuCustomer(order);
  if (name.empty()) return;
  CustomerFigures* f = existing(name);
  if (!f) return;
  --f->records;
  --f->menu;
  for (const auto& line : menuOrderLines(order))
    if (line.is_object())
      if (std::string_view item = i18n::trimSpace(jsonString(line.get_object(), "name")); !item.empty())
        takeItem(*f, item);
  dropIfEmpty(name);
}

// Adding and removing share this choice of item and channel, so a record leaves by the way it came
// in. A transaction is a pos sale when its trimmed description equals one of the quick sale
// titles. Lists not named here are ignored.
void ClubFigures::countAs(std::string_view list, const JsonObject& record, bool in) {
  if (list == "transactions") {
    if (!isPurchaseTransaction(record)) return;
    const std::string* item = nullptr;
    if (auto it = productNames_.find(jsonString(record, "productId")); it != productNames_.end()) item = &it->second;
    std::string_view desc = i18n::trimSpace(jsonString(record, "description"));
    bool pos = !desc.empty() && std::find(posTitles_.begin(), posTitles_.end(), desc) != posTitles_.end();
    if (in)
      addPurchase(record, pos ? "pos" : "instore", item);
    else
      removePurchase(record, pos ? "pos" : "instore", item);
  } else if (list == "service_sales") {
    if (in)
      addPurchase(record, "instore", nullptr);
    else
      removePurchase(record, "instore", nullptr);
  } else if (list == kMenuOrders) {
    if (in)
      addMenuOrder(record);
    else
      removeMenuOrder(record);
  }
}

void ClubFigures::add(std::string_view list, const JsonObject& record) {
  countAs(list, record, true);
  // As addVisits does, with the dates found through the hashed lookup.
  for (const auto& source : visitSources()) {
    if (source.list != list) continue;
    if (auto v = source.visitOf(record, persons_)) {
      // Stored transactions come newest first, so a new date mostly goes to the front.
      auto& dates = visitDates(v->name);
      // An unchanged size means the date was already there. The set holds it once and
      // repeatedVisits_ counts the extra visits under the element's address: three visits on one
      // day give one date and a count of 2.
      auto before = dates.size();
      auto it = dates.insert(dates.begin(), std::move(v->date));
      if (dates.size() == before) ++repeatedVisits_[&*it];
    }
  }
}

void ClubFigures::remove(std::string_view list, const JsonObject& record) {
  countAs(list, record, false);
  for (const auto& source : visitSources()) {
    if (source.list != list) continue;
    auto v = source.visitOf(record, persons_);
    if (!v) continue;
    // Looked up directly, because visitDates would create an empty entry for a name not seen
    // before.
    auto named = visits_.find(v->name);
    if (named == visits_.end()) continue;
    auto it = named->second.find(v->date);
    if (it == named->second.end()) continue;
    // Extra visits are used up first; the date itself goes only when its last visit is removed.
    if (auto more = repeatedVisits_.find(&*it); more != repeatedVisits_.end()) {
      if (--more->second <= 0) repeatedVisits_.erase(more);
      continue;
    }
    named->second.erase(it);
    if (named->second.empty()) {
      visitIndex_.erase(named->first);
      visits_.erase(named);
    }
  }
}

// A customer is new in the month of their first date and in no other. One whose first date lies
// before the given months can therefore be active in them without being new in any.
std::vector<ClubFigures::GrowthMonth> ClubFigures::growth() const {
  std::map<std::string, int, std::less<>> fresh;
  for (const auto& [name, f] : customers_)
    if (!f.first.empty()) ++fresh[std::string(monthOf(f.first))];
  std::vector<GrowthMonth> out;
  for (const auto& m : months_) {
    auto it = fresh.find(m);
    out.push_back({m, it == fresh.end() ? 0 : it->second, static_cast<int>(activeByMonth_.at(m).size())});
  }
  return out;
}

ClubFigures clubFigures(const JsonArray& transactions, const JsonArray& serviceSales, const JsonArray& menuOrders,
                        const JsonArray& products, const JsonArray& persons, std::vector<std::string> months) {
  ClubFigures figures(products, persons, std::move(months));
  for (const auto& v : transactions)
    if (v.is_object()) figures.add("transactions", v.get_object());
  for (const auto& v : serviceSales)
    if (v.is_object()) figures.add("service_sales", v.get_object());
  for (const auto& v : menuOrders)
    if (v.is_object()) figures.add(kMenuOrders, v.get_object());
  return figures;
}

// Ties go to instore first and then to pos. With pos 2, menu 2 and instore 1 the answer is pos;
// with menu 3 and instore 3, or with no purchases at all, it is instore.
std::string favouriteChannel(const CustomerFigures& f) {
  if (f.pos > f.instore && f.pos >= f.menu) return "pos";
  if (f.menu > f.instore && f.menu > f.pos) return "menu";
  return "instore";
}

// Counts all the lists to answer for one customer, so for many customers it is cheaper to build
// the figures once and use the overload above. Products are left out because the channel does not
// depend on items.
std::string favouriteChannel(std::string_view name, const JsonArray& transactions, const JsonArray& serviceSales,
                             const JsonArray& menuOrders, const JsonArray& persons) {
  auto figures = clubFigures(transactions, serviceSales, menuOrders, {}, persons);
  auto it = figures.customers().find(i18n::trimSpace(name));
  return it == figures.customers().end() ? std::string("instore") : favouriteChannel(it->second);
}

std::string channelLabelKey(std::string_view channel) {
  if (channel == "pos") return "crm.chPos";
  if (channel == "menu") return "crm.chMenu";
  return "crm.chInstore";
}

std::vector<InactiveCustomer> inactiveCustomers(const JsonArray& persons,
                                                const std::map<std::string, CustomerFigures, std::less<>>& figures,
                                                const LoyaltySettings& settings, std::string_view today) {
  std::vector<InactiveCustomer> out;
  // Most customers share a few recent last dates: each date is counted once.
  std::map<std::string_view, std::optional<int>> daysTo;
  // Persons without figures, or without a dated paid purchase, are left out: there is no day to
  // count from.
  for (const auto& v : persons) {
    if (!v.is_object()) continue;
    std::string_view name = i18n::trimSpace(jsonString(v.get_object(), "name"));
    auto it = figures.find(name);
    if (it == figures.end() || it->second.totals.last.empty()) continue;
    std::string_view last = it->second.totals.last;
    auto known = daysTo.find(last);
    // The empty result for a date that cannot be read is stored too, so it is tried only once. The
    // keys are views into figures, which outlives this map.
    if (known == daysTo.end()) known = daysTo.emplace(last, i18n::daysBetween(last, today)).first;
    const auto& days = known->second;
    // The limit itself does not count as inactive: with inactiveDays at 30, a customer 30 days
    // away is left out and one 31 days away is listed.
    if (!days || *days <= settings.inactiveDays) continue;
    out.push_back({std::string(name), it->second.totals.last, *days});
  }
  // Longest absence first, then by name. Entries equal in both keep the order of the persons list.
  std::stable_sort(out.begin(), out.end(), [](const InactiveCustomer& a, const InactiveCustomer& b) {
    if (a.daysAgo != b.daysAgo) return a.daysAgo > b.daysAgo;
    return a.name < b.name;
  });
  return out;
}

std::vector<InactiveCustomer> inactiveCustomers(const JsonArray& persons, const JsonArray& transactions,
                                                const JsonArray& serviceSales, const LoyaltySettings& settings,
                                                std::string_view today) {
  auto figures = clubFigures(transactions, serviceSales, {}, {}, persons);
  return inactiveCustomers(persons, figures.customers(), settings, today);
}

// Fills the result from the end while stepping back, so the oldest month comes first: a day in
// 1403/01 with a count of 3 gives 1402/11, 1402/12, 1403/01. An unreadable date or a count of 0 or
// less gives an empty list.
std::vector<std::string> lastJalaliMonths(std::string_view today, int count) {
  auto d = i18n::readJalali(today);
  if (!d || count <= 0) return {};
  int y = d->year, m = d->month;
  std::vector<std::string> out(static_cast<std::size_t>(count));
  for (int i = count - 1; i >= 0; --i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d", y, m);
    out[static_cast<std::size_t>(i)] = buf;
    if (--m == 0) m = 12, --y;
  }
  return out;
}

// Menu orders can be left out without changing the result, because they carry no date into the
// figures.
std::vector<ClubFigures::GrowthMonth> customerGrowth(const JsonArray& transactions, const JsonArray& serviceSales,
                                                     const std::vector<std::string>& months) {
  return clubFigures(transactions, serviceSales, {}, {}, {}, months).growth();
}

}  // namespace veldo::crm
