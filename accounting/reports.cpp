/*
 * Works out what parties owe and for how long, and builds the lists and texts drawn from it. One
 * path replays the stored records through movesByPerson and debtAging; the other runs DayAger over
 * per-day sums in cents; both end in reportOf, which makes the rows and totals. Movements are
 * matched to persons by name, and a plus sign means that the party owes more. Dates are ordered as
 * year-first text. The remaining functions pick birthdays, due settlements and listed parties, and
 * write the CSV and the sms link.
 */
#include "accounting/reports.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <set>

#include "accounting/customer_numbers.hpp"
#include "accounting/money.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/jalali.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "sales/csv.hpp"

namespace veldo::accounting {

namespace {

// Trimmed, so that stray spaces around a record's name do not split one person's movements over
// two keys.
std::string personOf(const JsonObject& r) { return std::string(i18n::trimSpace(jsonString(r, "person"))); }

// One dated change of a balance. debtAging uses the same type for its lots, where delta is the
// amount still open.
struct Move {
  std::string date;
  double delta;
};

// Every movement of every person, in receivable terms (+ the party owes more).
std::map<std::string, std::vector<Move>> movesByPerson(const Movements& s, std::string_view today) {
  std::map<std::string, std::vector<Move>> out;
  // Leaves out a change that rounds to nothing. A date that does not read becomes today, so the
  // amount still counts, as fresh debt; the others are normalized because debtAging compares them
  // as text.
  auto add = [&](const JsonObject& r, std::string_view dateField, double delta) {
    double amount = std::fabs(delta);
    if (!(money(amount) > 0)) return;
    std::string date(jsonString(r, dateField));
    if (!i18n::readJalali(date)) date = std::string(today);
    out[personOf(r)].push_back({i18n::normalizeDate(date), money(delta)});
  };
  // The part not paid in cash: amount 100 with cash 30 gives 70, and cash of 130 is held to 100
  // and gives 0. The inner max keeps the upper bound from falling below 0, which std::clamp
  // requires.
  auto credit = [](const JsonObject& r) {
    double amount = moneyOf(r, "amount");
    double cash = std::clamp(moneyOf(r, "cash"), 0.0, std::max(amount, 0.0));
    return subMoney(amount, cash);
  };
  for (const auto& v : s.transactions) {
    if (!v.is_object()) continue;
    const auto& r = v.get_object();
    if (auto* f = r.if_contains("refunded"); f && f->is_bool() && f->get_bool()) continue;
    double c = credit(r);
    // Credit on an "in" is owed to the party and lowers their balance; on other kinds the party
    // owes it. applyStockMoney uses the same signs.
    if (c > 0) add(r, "jalaliDate", jsonString(r, "kind") == "in" ? -c : c);
  }
  for (const auto& v : s.serviceSales)
    if (v.is_object() && credit(v.get_object()) > 0) add(v.get_object(), "jalaliDate", credit(v.get_object()));
  for (const auto& v : s.payments) {
    if (!v.is_object()) continue;
    const auto& r = v.get_object();
    double a = moneyOf(r, "amount");
    // Money paid to the party raises what they owe, money received lowers it, as in
    // recordSettlement.
    if (a > 0) add(r, "jalaliDate", jsonString(r, "direction") == "pay" ? a : -a);
  }
  for (const auto& v : s.debts) {
    if (!v.is_object()) continue;
    const auto& r = v.get_object();
    double a = moneyOf(r, "amount");
    if (a > 0) add(r, "jalaliDate", jsonString(r, "kind") == "payable" ? -a : a);
  }
  for (const auto& v : s.cheques) {
    if (!v.is_object()) continue;
    const auto& r = v.get_object();
    double a = moneyOf(r, "amount");
    if (!(a > 0)) continue;
    // An issued cheque counts like a payment to the party, another kind like money received. A
    // bounce undoes that on the due date; a recovery keeps the undoing and applies the cheque
    // again later. A received cheque of 100 that was recovered gives -100, +100 on dueDate and
    // -100 on recoveredAt, so the debt ages from the bounce until the recovery.
    double sign = jsonString(r, "kind") == "issued" ? 1 : -1;
    add(r, "jalaliDate", sign * a);
    std::string_view status = jsonString(r, "status");
    if (status == "bounced") add(r, "dueDate", -sign * a);
    if (status == "recovered" && !jsonString(r, "recoveredAt").empty()) {
      add(r, "dueDate", -sign * a);
      add(r, "recoveredAt", sign * a);
    }
  }
  for (const auto& v : s.installments) {
    if (!v.is_object()) continue;
    const auto& r = v.get_object();
    // The whole total of the plan enters on the plan's own date, not spread over its instalments.
    double g = moneyOf(r, "grand");
    if (g > 0) add(r, "jalaliDate", jsonString(r, "kind") == "payable" ? -g : g);
  }
  return out;
}

}  // namespace

std::map<std::string, Aging> debtAging(const std::vector<std::pair<std::string, double>>& people,
                                       const Movements& sources, std::string_view today) {
  auto moves = movesByPerson(sources, today);
  std::map<std::string, Aging> out;
  for (const auto& [name, balance] : people) {
    Aging aging;
    aging.balance = money(balance);
    // Folds both directions into one: for a negative balance each delta is flipped, so that plus
    // means "adds to this debt" whoever owes it.
    double sign = balance < 0 ? -1 : 1;
    std::vector<Move> list = moves[name];
    // Oldest first; on one day what adds to the debt comes before what pays it, so that a
    // payment made the same day as the sale settles it instead of finding nothing to use.
    auto adds = [sign](const Move& m) { return m.delta * sign > 0; };
    std::stable_sort(list.begin(), list.end(), [&](const Move& a, const Move& b) {
      if (a.date != b.date) return a.date < b.date;
      return adds(a) && !adds(b);
    });
    std::deque<Move> lots;
    for (const auto& m : list) {
      double d = money(m.delta * sign);
      if (d > 0) {
        lots.push_back({m.date, d});
        continue;
      }
      double left = -d;
      // Lots of 100 and 50 met by a payment of 120: the first is used up and removed, the second
      // drops to 30. A payment that comes before any lot leaves later lots untouched.
      while (left > 0 && !lots.empty()) {
        double take = std::min(left, lots.front().delta);
        lots.front().delta = subMoney(lots.front().delta, take);
        left = subMoney(left, take);
        if (lots.front().delta <= 0) lots.pop_front();
      }
    }
    for (const auto& lot : lots) {
      // A date ahead of today counts as age 0. Day 30 still falls in b0, day 31 in b1 and day 91
      // in b3.
      int days = std::max(0, i18n::daysBetween(lot.date, today).value_or(0));
      double& bucket = days <= 30 ? aging.b0 : days <= 60 ? aging.b1 : days <= 90 ? aging.b2 : aging.b3;
      bucket = addMoney(bucket, lot.delta);
      aging.lots = addMoney(aging.lots, lot.delta);
    }
    out[name] = aging;
  }
  return out;
}

std::map<std::string, std::string, std::less<>> lastActivities(const Movements& s) {
  std::map<std::string, std::string, std::less<>> out;
  for (const JsonArray* list : {&s.transactions, &s.payments, &s.debts})
    for (const auto& v : *list) {
      if (!v.is_object()) continue;
      std::string date(jsonString(v.get_object(), "jalaliDate"));
      if (date.empty()) continue;
      // A new entry starts as empty text, which sorts before any date, so the first date found is
      // stored without a special case.
      auto& last = out[personOf(v.get_object())];
      if (date > last) last = date;
    }
  return out;
}

std::vector<Birthday> birthdaysAhead(const JsonArray& persons, std::string_view today) {
  // The month-and-day texts of the next eight days in both calendars.
  std::vector<std::pair<std::string, std::string>> days;
  // The eight days are worked out once, which leaves plain text comparisons for each person. If a
  // day cannot be worked out from today, the result is empty.
  for (int d = 0; d <= 7; ++d) {
    auto stored = i18n::addDays(today, d);
    if (!stored) return {};
    std::string greg;
    if (auto j = i18n::readJalali(*stored))
      if (auto g = i18n::toGregorian(*j)) {
        // Padded to two digits to match the tail of a birth date: month 3, day 5 becomes "03/05".
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d/%02d", g->month, g->day);
        greg = buf;
      }
    days.emplace_back(stored->substr(5), greg);
  }
  std::vector<Birthday> out;
  for (const auto& v : persons) {
    if (!v.is_object()) continue;
    std::string birth(jsonString(v.get_object(), "birthDate"));
    // Besides asking for a full yyyy/mm/dd, this leaves md at least five characters long, so it
    // cannot equal a Gregorian text left empty by a failed conversion.
    if (birth.size() < 10) continue;
    std::string md = birth.substr(5);
    for (int d = 0; d <= 7; ++d) {
      // The stored birth date does not say which calendar it is in, so both are tried. Stopping at
      // the first match keeps the soonest day and lists the person once, even when both calendars
      // match.
      if (md == days[d].first || md == days[d].second) {
        out.push_back({std::string(jsonString(v.get_object(), "name")), birth, d});
        break;
      }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Birthday& a, const Birthday& b) { return a.inDays < b.inDays; });
  return out;
}

std::vector<DueReminder> dueSettlements(const JsonArray& persons, std::string_view today) {
  std::vector<DueReminder> out;
  for (const auto& v : persons) {
    if (!v.is_object()) continue;
    const auto& p = v.get_object();
    std::string due(jsonString(p, "settleDue"));
    if (due.empty()) continue;
    auto left = i18n::daysBetween(today, due);
    if (!left) continue;
    // Days left turn negative once the date has passed, so overdue settlements stay in. With
    // settleRemind 3, three days left is kept and four is skipped; without it the reminder starts
    // on the due day itself.
    double remind = std::max(0.0, jsonNumberOr(p, "settleRemind", 0));
    if (*left > remind) continue;
    out.push_back({std::string(jsonString(p, "name")), due, *left, moneyOf(p, "balance")});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const DueReminder& a, const DueReminder& b) { return a.settleDue < b.settleDue; });
  return out;
}

namespace {

// The report's rows and totals, given each debtor's aging and the last activities.
template <typename AgingOf>
DebtorsReport reportOf(const JsonArray& persons, AgingOf&& agingOf,
                       const std::map<std::string, std::string, std::less<>>& last) {
  DebtorsReport report;
  for (const auto& v : persons) {
    if (!v.is_object()) continue;
    const auto& p = v.get_object();
    double b = moneyOf(p, "balance");
    if (b == 0) continue;
    DebtorRow row;
    row.name = std::string(jsonString(p, "name"));
    row.customerNo = customerNoOf(p).value_or(0);
    row.balance = b;
    row.receivable = b > 0;
    row.phone = std::string(jsonString(p, "phone"));
    row.note = std::string(jsonString(p, "note"));
    row.settleDue = std::string(jsonString(p, "settleDue"));
    if (p.if_contains("settleRemind")) row.settleRemind = static_cast<int>(jsonNumberOr(p, "settleRemind", 0));
    if (auto it = last.find(row.name); it != last.end()) row.lastActivity = it->second;
    row.aging = agingOf(row.name, b);
    // Rows of parties we owe carry their own buckets but stay out of the totals, which would
    // otherwise mix debts of opposite directions.
    if (b > 0) {
      report.anyOwes = true;
      report.totalReceivable = addMoney(report.totalReceivable, b);
      report.b0 = addMoney(report.b0, row.aging.b0);
      report.b1 = addMoney(report.b1, row.aging.b1);
      report.b2 = addMoney(report.b2, row.aging.b2);
      report.b3 = addMoney(report.b3, row.aging.b3);
    }
    report.rows.push_back(std::move(row));
  }
  // Balances 200, -50, 500 and -900 come out as 500, 200, -900, -50. Equal balances keep the order
  // of the persons.
  std::stable_sort(report.rows.begin(), report.rows.end(), [](const DebtorRow& a, const DebtorRow& b) {
    if (a.receivable != b.receivable) return a.receivable;
    return a.receivable ? a.balance > b.balance : a.balance < b.balance;
  });
  return report;
}

}  // namespace

DebtorsReport debtorsReport(const JsonArray& persons, const Movements& sources, std::string_view today) {
  std::vector<std::pair<std::string, double>> people;
  for (const auto& v : persons) {
    if (!v.is_object()) continue;
    double b = moneyOf(v.get_object(), "balance");
    if (b != 0) people.emplace_back(std::string(jsonString(v.get_object(), "name")), b);
  }
  // Done for all debtors in one call, because movesByPerson walks every list each time; the
  // callback below then just looks the person up.
  auto aging = debtAging(people, sources, today);
  auto last = lastActivities(sources);
  return reportOf(
      persons, [&](const std::string& name, double) { return aging[name]; }, last);
}

namespace {

// Debt aging over per-day sums, for one today: what it needs of the calendar is worked
// out once per report, not once per person or lot.
class DayAger {
 public:
  // Takes its own copy of today and fixes the three cut-off days. One that cannot be worked out
  // stays empty, and bucketOf then counts days instead.
  explicit DayAger(std::string_view today)
      : today_(today),
        todayDay_(i18n::normalizeDate(today)),
        c30_(i18n::addDays(today, -30)),
        c60_(i18n::addDays(today, -60)),
        c90_(i18n::addDays(today, -90)) {}

  Aging operator()(const std::vector<PartyDay>& given, double balance) const {
    Aging aging;
    aging.balance = money(balance);
    // A balance of 0 is taken as receivable, as in debtAging.
    const bool receivable = balance >= 0;
    auto byDay = [](const PartyDay& a, const PartyDay& b) { return a.day < b.day; };
    // Most come in day order with no undated day: used as they are.
    std::vector<PartyDay> copy;
    bool undated = std::any_of(given.begin(), given.end(), [](const PartyDay& d) { return d.day.empty(); });
    // An empty day would sort before every date and age as the oldest, while undated sums must
    // count as today; so they are dated first and sorted afterwards.
    if (undated || !std::is_sorted(given.begin(), given.end(), byDay)) {
      copy = given;
      for (auto& d : copy)
        if (d.day.empty()) d.day = todayDay_;
      // Order among equal days does not matter, since the loop below adds them up before using
      // them.
      std::sort(copy.begin(), copy.end(), byDay);
    }
    // An empty copy means the given list is used: the branch above is not entered for an empty
    // list, so a copy made there has at least one day.
    const std::vector<PartyDay>& days = copy.empty() ? given : copy;
    // The day is a view into the list being aged, which must stay unchanged while the lots are in
    // use.
    struct Lot {
      std::string_view day;
      std::int64_t cents;
    };
    std::deque<Lot> lots;
    for (std::size_t i = 0; i < days.size();) {
      // One day: everything that adds to the debt opens a lot, then what pays it uses up
      // the oldest lots; what finds none is dropped.
      std::int64_t up = 0, down = 0;
      std::size_t j = i;
      // A day may repeat, so its neighbours are summed first; otherwise a payment standing ahead
      // of the same day's sale would find no lot.
      for (; j < days.size() && days[j].day == days[i].day; ++j) up += days[j].up, down += days[j].down;
      // For a party we owe, the roles swap: down opens lots and up pays them. With a positive
      // balance, up 500 and down 200 on one day leave a lot of 300.
      std::int64_t adds = receivable ? up : down, left = receivable ? down : up;
      if (adds > 0) lots.push_back({days[i].day, adds});
      while (left > 0 && !lots.empty()) {
        std::int64_t take = std::min(left, lots.front().cents);
        lots.front().cents -= take;
        left -= take;
        if (lots.front().cents <= 0) lots.pop_front();
      }
      i = j;
    }
    std::int64_t b[4] = {0, 0, 0, 0}, all = 0;
    for (const auto& lot : lots) {
      b[bucketOf(lot.day)] += lot.cents;
      all += lot.cents;
    }
    // The sums stay whole cents up to here, so no rounding builds up; 1050 cents become 10.50.
    aging.b0 = static_cast<double>(b[0]) / 100;
    aging.b1 = static_cast<double>(b[1]) / 100;
    aging.b2 = static_cast<double>(b[2]) / 100;
    aging.b3 = static_cast<double>(b[3]) / 100;
    aging.lots = static_cast<double>(all) / 100;
    return aging;
  }

 private:
  // A lot's bucket by its age in whole days: for the stored form yyyy/mm/dd, text order is
  // date order, so the days 30, 60 and 90 days back tell it without a calendar sum.
  int bucketOf(std::string_view day) const {
    auto plain = [](std::string_view d) {
      if (d.size() != 10 || d[4] != '/' || d[7] != '/') return false;
      return std::all_of(d.begin(), d.end(), [](char c) { return c == '/' || (c >= '0' && c <= '9'); });
    };
    // Text order equals date order just for fixed-width digits, hence the check. A day after today
    // sorts above the 30-day mark and lands in the first bucket, as age 0 does in the fallback;
    // kOlderDays sorts below all the marks and lands in the last.
    if (c30_ && c60_ && c90_ && plain(day)) return day >= *c30_ ? 0 : day >= *c60_ ? 1 : day >= *c90_ ? 2 : 3;
    int age = std::max(0, i18n::daysBetween(day, today_).value_or(0));
    return age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : 3;
  }

  std::string today_, todayDay_;
  std::optional<std::string> c30_, c60_, c90_;
};

}  // namespace

// Works out the cut-off days for this one call; debtorsReport shares one DayAger over all persons
// instead.
Aging agingOfDays(std::vector<PartyDay> days, double balance, std::string_view today) {
  return DayAger(today)(days, balance);
}

DebtorsReport debtorsReport(const JsonArray& persons, const PartyFigures& figures, std::string_view today) {
  DayAger ager(today);
  const std::vector<PartyDay> none;
  return reportOf(
      persons,
      [&](const std::string& name, double balance) {
        // A person without sums still gets a row with the balance, and all buckets stay 0.
        auto it = figures.days.find(name);
        return ager(it == figures.days.end() ? none : it->second, balance);
      },
      figures.last);
}

namespace {

// The tags of a person as stored (texts only).
template <typename F>
void eachTag(const JsonObject& p, F&& f) {
  if (const auto* t = p.if_contains("tags"); t && t->is_array())
    for (const auto& tag : t->get_array())
      if (tag.is_string()) f(std::string_view(tag.get_string()));
}

}  // namespace

std::vector<const JsonObject*> listedParties(const JsonArray& persons, std::string_view query, std::string_view tag) {
  std::string needle = i18n::searchText(query);
  std::vector<const JsonObject*> out;
  for (const auto& v : persons) {
    if (!v.is_object()) continue;
    const JsonObject& p = v.get_object();
    bool tagged = tag.empty();
    std::string search;
    if (!needle.empty())
      search = std::string(jsonString(p, "name")) + " " + std::string(jsonString(p, "phone")) + " " +
               std::string(jsonString(p, "note")) + " " + i18n::numberText(customerNoOf(p).value_or(0)) + " " +
               std::string(jsonString(p, "region"));
    // One walk over the tags serves both filters: it notes whether the wanted tag is there and
    // adds each tag to the text searched below.
    eachTag(p, [&](std::string_view t) {
      if (t == tag) tagged = true;
      if (!needle.empty()) search.append(" ").append(t);
    });
    if (!tagged) continue;
    if (!needle.empty() && i18n::searchText(search).find(needle) == std::string::npos) continue;
    // These point into persons, so the result holds while that array lives and is not changed.
    out.push_back(&p);
  }
  // Each balance read once, not at every comparison.
  std::vector<std::pair<double, const JsonObject*>> keyed;
  keyed.reserve(out.size());
  for (const JsonObject* p : out) keyed.emplace_back(std::fabs(moneyOf(*p, "balance")), p);
  // Sorted by size without the sign: -800 comes before 500.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) out[i] = keyed[i].second;
  return out;
}

std::vector<std::string> partyTags(const JsonArray& persons) {
  std::set<std::string, std::less<>> tags;
  for (const auto& v : persons)
    if (v.is_object()) eachTag(v.get_object(), [&](std::string_view t) { tags.emplace(t); });
  return {tags.begin(), tags.end()};
}

std::vector<std::pair<std::string, std::string>> settledParties(
    const JsonArray& persons, const std::map<std::string, std::string, std::less<>>& last) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& v : persons) {
    if (!v.is_object()) continue;
    const auto& p = v.get_object();
    if (moneyOf(p, "balance") != 0) continue;
    std::string name(jsonString(p, "name"));
    auto it = last.find(name);
    std::string act = it == last.end() ? "" : it->second;
    if (act.empty() && jsonString(p, "settleDue").empty()) continue;
    // A person kept because of a settleDue alone is returned with an empty activity.
    out.emplace_back(name, act);
  }
  return out;
}

std::string debtorsCsv(const DebtorsReport& report) {
  std::vector<std::vector<sales::CsvCell>> rows;
  // The cells must stay in the order of the header names below; a new column has to be added in
  // both places.
  for (const auto& r : report.rows)
    rows.push_back({r.name, r.receivable ? "receivable" : "payable", r.balance, r.aging.b0, r.aging.b1, r.aging.b2,
                    r.aging.b3, r.lastActivity, r.settleDue});
  return sales::writeCsv({"name", "direction", "balance", "age_0_30", "age_31_60", "age_61_90", "age_90_plus",
                          "last_activity", "due_date"},
                         rows);
}

std::string smsLink(std::string_view phone, std::string_view text, bool appleTouch) {
  std::string digits;
  // "+1 (555) 010" becomes "+1555010". Digits of other scripts are dropped too, as they are not
  // ASCII.
  for (char c : phone)
    if ((c >= '0' && c <= '9') || c == '+') digits += c;
  if (digits.empty()) return {};
  std::string encoded;
  static const char* hex = "0123456789ABCDEF";
  // Goes byte by byte, unsigned so that bytes above 127 give valid indexes into hex: "é" in UTF-8
  // becomes %C3%A9. "&" and "?" are encoded too, so they cannot cut the body short.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
        c == '(' || c == ')')
      encoded += static_cast<char>(c);
    else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return "sms:" + digits + (appleTouch ? "&" : "?") + "body=" + encoded;
}

}  // namespace veldo::accounting
