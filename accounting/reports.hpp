#pragma once
// What the books report about the parties: the age of what they owe (debtors report),
// their last activity, birthdays and settlement reminders coming up, and the text
// message link of a reminder.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

// The lists a party's movements are found in.
struct Movements {
  JsonArray transactions, serviceSales, payments, debts, cheques, installments;
};

struct Aging {
  double balance = 0;
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0;  // 0–30, 31–60, 61–90, 90+ days
  double lots = 0;                        // b0 + b1 + b2 + b3
};

// For each (name, balance): the movements of the person in the direction of the balance
// (receivable unless negative) become lots, oldest first; each movement the other way
// uses up the oldest lots first (what it cannot use up is dropped); what remains is put
// in buckets by its age in whole days up to `today` (a stored Jalali date). A date that
// does not read counts as today. The buckets describe the movements found, not the
// stored balance.
std::map<std::string, Aging> debtAging(const std::vector<std::pair<std::string, double>>& people,
                                       const Movements& sources, std::string_view today);

// The latest `jalaliDate` (compared as text) of the person's transactions, payments and
// manual debts; empty when none.
std::map<std::string, std::string, std::less<>> lastActivities(const Movements& sources);

// The running figures the books keep of one workspace (accounting/books_figures.hpp):
// per person, the sums of their movements per day, in cents and receivable terms (`up`
// what adds to what they owe, `down` what takes from it; a day empty for movements whose
// date did not read, which count as today), and their last activity.
struct PartyDay {
  std::string day;
  std::int64_t up = 0, down = 0;
};
// A day before every stored date, that figures may use for the sum of a person's days
// older than the buckets (see readPartyFigures).
inline constexpr std::string_view kOlderDays = "0000/00/00";
struct PartyFigures {
  std::map<std::string, std::vector<PartyDay>, std::less<>> days;  // a day may repeat
  std::map<std::string, std::string, std::less<>> last;
};

// debtAging of one person from those sums: the same buckets, computed over days instead
// of records (on one day what adds to the debt comes first, so a day's sums age as its
// records do).
Aging agingOfDays(std::vector<PartyDay> days, double balance, std::string_view today);

struct Birthday {
  std::string name;
  std::string date;
  int inDays = 0;
};
// Persons whose birth month and day come in the next 0 to 7 days, in the Jalali or the
// Gregorian calendar, soonest first.
std::vector<Birthday> birthdaysAhead(const JsonArray& persons, std::string_view today);

struct DueReminder {
  std::string name;
  std::string settleDue;
  int daysLeft = 0;
  double balance = 0;
};
// Persons with a settleDue whose days left are at most settleRemind, by settleDue.
std::vector<DueReminder> dueSettlements(const JsonArray& persons, std::string_view today);

// The debtors report: every person with a balance other than 0, owed to us largest first,
// then owed by us most negative first.
struct DebtorRow {
  std::string name;
  double customerNo = 0;
  double balance = 0;
  bool receivable = true;
  std::string phone, note, settleDue, lastActivity;
  int settleRemind = -1;  // -1 when not set
  Aging aging;
};
struct DebtorsReport {
  std::vector<DebtorRow> rows;
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0;  // over positive balances only
  double totalReceivable = 0;
  bool anyOwes = false;
};
DebtorsReport debtorsReport(const JsonArray& persons, const Movements& sources, std::string_view today);
// The same report from the running figures.
DebtorsReport debtorsReport(const JsonArray& persons, const PartyFigures& figures, std::string_view today);

// Persons with a balance of exactly 0 that have a last activity or a settleDue.
std::vector<std::pair<std::string, std::string>> settledParties(
    const JsonArray& persons, const std::map<std::string, std::string, std::less<>>& last);

// The parties list as shown: the largest balance (either way) first, keeping the stored
// order among equals; only those whose name, phone, note, customer number, region or a
// tag contains `query` (as i18n::matchesSearch compares) and, when `tag` is not empty,
// that carry that tag.
std::vector<const JsonObject*> listedParties(const JsonArray& persons, std::string_view query, std::string_view tag);

// Every tag the persons carry, each once, in sorted order.
std::vector<std::string> partyTags(const JsonArray& persons);

// The CSV of the debtors report (veldo-debtors.csv).
std::string debtorsCsv(const DebtorsReport& report);

// The sms: link of a message to a phone: only its digits and "+" are kept; empty when
// none are left (the page then shares the text otherwise). `appleTouch` for iPhone, iPad
// and touch Macintosh devices, which want "&" before the body.
std::string smsLink(std::string_view phone, std::string_view text, bool appleTouch);

}  // namespace veldo::accounting
