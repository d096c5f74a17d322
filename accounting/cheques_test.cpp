/*
 * Checks the rules for cheques and instalment plans on plain JSON lists, with no store or
 * registry. Books holds the lists and wraps the calls; each operation changes the lists in place
 * and returns an empty string on success or the translated error. Most tests are tables: a row
 * gives the starting steps, the action and the expected money, status or error, and runs on fresh
 * Books. Now and today are fixed constants, so stored times and day counts can be compared
 * exactly. Together the tables fix the sign of every balance change, the statuses a cheque may
 * pass through and how a total splits into instalments.
 */
#include <gtest/gtest.h>

#include <functional>

#include "accounting/accounts.hpp"
#include "accounting/cheques.hpp"
#include "accounting/installments.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"

namespace veldo::accounting {
namespace {

// Both constants name the same day: 1404/01/01 fell on 21 March 2025, so 1 April is 1404/01/12.
// Keep them in step, since one is stored as a timestamp and the other is used for day counts.
constexpr std::string_view kNow = "2025-04-01T10:00:00.000Z";
constexpr std::string_view kToday = "1404/01/12";

// The lists a cheque or plan touches, with one account and one party.
struct Books {
  // The account opens at 1000 and Ali at 0. Tests that check absolute balances, such as 1300 or
  // 1333.34, build on these figures.
  JsonArray accounts = parseJsonText(R"([{"id":"a1","name":"Bank","balance":1000}])")->as_array();
  JsonArray persons = parseJsonText(R"([{"name":"Ali","balance":0,"customerNo":100}])")->as_array();
  JsonArray payments, cheques, plans, installs;

  double account() const { return moneyOf(accounts.front().as_object(), "balance"); }
  // A party not in the list reads as 0, so a test can ask for someone's balance before or after a
  // cheque names them.
  double person(std::string_view name = "Ali") const {
    const auto* p = personNamed(persons, name);
    return p ? moneyOf(*p, "balance") : 0;
  }
  // New cheques are put at the front, so index 0 is the latest single cheque. The cheques of one
  // plan stand in instalment order, so index i belongs to instalment i.
  JsonObject& cheque(std::size_t i = 0) { return cheques.at(i).as_object(); }
  std::string chequeId(std::size_t i = 0) { return std::string(jsonString(cheque(i), "id")); }
  JsonObject& install(std::size_t i) { return installs.at(i).as_object(); }

  std::string add(std::string kind, double amount, std::string due = "1404/01/20", double remind = 0) {
    // The fields are filled by position: kind, person, amount, due date, reminder days, bank,
    // serial, registration date, description. A reordered struct would still compile here, as most
    // of them are strings.
    ChequeInput in{std::move(kind), "Ali", amount, std::move(due), remind, "", "", "1404/01/01", ""};
    return addCheque(persons, cheques, in, kNow);
  }
  // Acts on the first cheque in the list; to settle another, call settleCheque with its id.
  std::string settle(std::string_view action, std::string_view account = "a1") {
    return settleCheque(accounts, persons, cheques, installs, chequeId(), account, action, kToday, kNow);
  }
  // In ledger mode the party's balance carries the debt; in cheque mode a pending cheque is made
  // for each instalment. The count is a double because the input may hold a fraction.
  std::string plan(std::string kind, double total, double count, std::string mode = "ledger", double markup = 0) {
    PlanInput in;
    in.person = "Ali";
    in.kind = std::move(kind);
    in.total = total;
    in.count = count;
    in.intervalDays = 30;
    in.startDate = "1404/02/01";
    in.markup = markup;
    in.mode = std::move(mode);
    in.date = "1404/01/01";
    return createPlan(persons, plans, installs, cheques, in, kNow);
  }
};

class Cheques : public ::testing::Test {
 protected:
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
};

// Each event's effect on the account and on the party, after what comes before it.
TEST_F(Cheques, MoneyTable) {
  using Step = std::function<std::string(Books&)>;
  auto none = [](Books&) { return std::string(); };
  // The two numbers are the changes made by event_ alone. What the steps in before did to the
  // balances is left out.
  struct Case {
    const char* event;
    Step before, event_;
    double account, person;
  };
  auto received = [](Books& b) { return b.add("received", 500); };
  auto issued = [](Books& b) { return b.add("issued", 500); };
  // Joins two steps and their errors, so a failure in either gives a non-empty string. The steps
  // are captured by value because the ones passed in are temporaries.
  auto then = [](Step a, Step c) {
    return [a, c](Books& b) {
      std::string e = a(b);
      return e + c(b);
    };
  };
  auto act = [](const char* action) { return [action](Books& b) { return b.settle(action); }; };
  auto del = [](Books& b) { return deleteCheque(b.persons, b.cheques, b.installs, b.chequeId()); };
  // A cheque moves the party's balance when registered and the account when cleared, so clearing a
  // pending one leaves the party at 0. A bounce reverses the registration. Collecting after it
  // must therefore move both: for a received 500, the account gains 500 and the party owes 500
  // less.
  const Case cases[] = {
      {"received registered", none, received, 0, -500},
      {"issued registered", none, issued, 0, 500},
      {"received cleared", received, act("done"), 500, 0},
      {"issued passed", issued, act("done"), -500, 0},
      {"received bounced", received, act("bounced"), 0, 500},
      {"issued bounced", issued, act("bounced"), 0, -500},
      {"received collected after bounce", then(received, act("bounced")), act("done"), 500, -500},
      {"issued paid after bounce", then(issued, act("bounced")), act("done"), -500, 500},
      {"pending received deleted", received, del, 0, 500},
      {"pending issued deleted", issued, del, 0, -500},
      {"receivable plan", none, [](Books& b) { return b.plan("receivable", 900, 3); }, 0, 900},
      {"payable plan", none, [](Books& b) { return b.plan("payable", 900, 3); }, 0, -900},
      {"receivable plan of cheques", none, [](Books& b) { return b.plan("receivable", 900, 3, "cheque"); }, 0, 0},
      {"payable plan of cheques", none, [](Books& b) { return b.plan("payable", 900, 3, "cheque"); }, 0, 0},
      {"receivable instalment collected", [](Books& b) { return b.plan("receivable", 900, 3); },
       [](Books& b) {
         return collectInstallment(b.accounts, b.persons, b.payments, b.plans, b.installs,
                                   jsonString(b.install(0), "id"), "a1", "1404/01/12", kNow);
       },
       300, -300},
      {"payable instalment paid", [](Books& b) { return b.plan("payable", 900, 3); },
       [](Books& b) {
         return collectInstallment(b.accounts, b.persons, b.payments, b.plans, b.installs,
                                   jsonString(b.install(0), "id"), "a1", "1404/01/12", kNow);
       },
       -300, 300},
  };
  for (const auto& c : cases) {
    Books b;
    ASSERT_EQ(c.before(b), "") << c.event;
    // Taken after the preparation and before the event, so the differences below belong to the
    // event only.
    double account = b.account(), person = b.person();
    ASSERT_EQ(c.event_(b), "") << c.event;
    // The difference is taken with subMoney, which lets the result be compared exactly with the
    // table instead of within a tolerance.
    EXPECT_EQ(subMoney(b.account(), account), c.account) << c.event;
    EXPECT_EQ(subMoney(b.person(), person), c.person) << c.event;
  }
}

TEST_F(Cheques, RegistrationChecksAndRecord) {
  struct Case {
    ChequeInput in;
    const char* error;
  };
  // Each row is also wrong in fields checked later, so the error shows the order of the checks:
  // person, amount, due date, registration date. 0.004 is refused because it rounds to no cents at
  // all, and 1404/13/01 because there is no month 13.
  const Case cases[] = {
      {{"received", " ", 0, "bad", 0, "", "", "bad", ""}, "errors.needPerson"},
      {{"received", "Ali", 0.004, "bad", 0, "", "", "bad", ""}, "errors.badAmount"},
      {{"received", "Ali", 10, "1404/13/01", 0, "", "", "bad", ""}, "errors.badDue"},
      {{"received", "Ali", 10, "1404/01/20", 0, "", "", "", ""}, "errors.badRegDate"},
  };
  for (const auto& c : cases) {
    Books b;
    EXPECT_EQ(addCheque(b.persons, b.cheques, c.in, kNow), i18n::t(c.error)) << c.error;
    // A refused registration must leave no cheque and no change of balance.
    EXPECT_TRUE(b.cheques.empty());
    EXPECT_EQ(b.person(), 0);
  }
  Books b;
  // Shows how input is cleaned: names are trimmed, 120.456 is rounded to 120.46 and 3.7 reminder
  // days are cut to 3.
  ChequeInput in{"issued", " Sara ", 120.456, "1404/01/20", 3.7, " Melli ", "", "1404/01/01", " "};
  std::string id;
  ASSERT_EQ(addCheque(b.persons, b.cheques, in, kNow, &id), "");
  EXPECT_EQ(b.person("Sara"), 120.46);
  const auto& r = b.cheque();
  EXPECT_EQ(jsonString(r, "id"), id);
  EXPECT_TRUE(id.starts_with("ch_"));
  EXPECT_EQ(jsonString(r, "person"), "Sara");
  EXPECT_EQ(jsonString(r, "status"), "pending");
  EXPECT_EQ(jsonNumberOr(r, "remindDays", -1), 3);
  EXPECT_EQ(jsonString(r, "bank"), "Melli");
  // Empty or blank optional fields are left out of the record altogether, not stored as empty
  // strings.
  EXPECT_FALSE(r.contains("serial"));
  EXPECT_FALSE(r.contains("description"));
  // A negative reminder counts as none.
  in.remindDays = -4;
  ASSERT_EQ(addCheque(b.persons, b.cheques, in, kNow), "");
  // Fetched anew instead of through r: the second cheque was put in front of the first, so the old
  // reference can no longer be relied on.
  EXPECT_EQ(jsonNumberOr(b.cheque(), "remindDays", -1), 0);
}

// Which action each status allows, and where it leads.
TEST_F(Cheques, LifeCycle) {
  struct Case {
    std::vector<const char*> path;  // actions before the one tried
    const char* action;             // "done", "bounced", "edit", "delete"
    const char* error;              // key, or "" when allowed
    const char* status;             // status after, "" when removed
  };
  // Only a pending cheque may be edited, deleted or bounced. Done and recovered are final, and a
  // bounced one can only be collected, which makes it recovered. An unknown action such as cancel
  // is refused and leaves the cheque pending.
  const Case cases[] = {
      {{}, "done", "", "done"},
      {{}, "bounced", "", "bounced"},
      {{}, "edit", "", "pending"},
      {{}, "delete", "", ""},
      {{"done"}, "done", "errors.chequeDone", "done"},
      {{"done"}, "bounced", "errors.chequeDone", "done"},
      {{"done"}, "edit", "errors.chequeDone", "done"},
      {{"done"}, "delete", "errors.chequeDone", "done"},
      {{"bounced"}, "bounced", "errors.chequeDone", "bounced"},
      {{"bounced"}, "edit", "errors.chequeDone", "bounced"},
      {{"bounced"}, "delete", "errors.chequeDone", "bounced"},
      {{"bounced"}, "done", "", "recovered"},
      {{"bounced", "done"}, "done", "errors.chequeDone", "recovered"},
      {{"bounced", "done"}, "bounced", "errors.chequeDone", "recovered"},
      {{}, "cancel", "errors.chequeDone", "pending"},
  };
  for (const auto& c : cases) {
    Books b;
    ASSERT_EQ(b.add("received", 500), "");
    for (const char* a : c.path) ASSERT_EQ(b.settle(a), "");
    // Copies made after the path, so that a refused action can be shown to leave every party and
    // account as it was.
    JsonArray persons = b.persons, accounts = b.accounts;
    std::string e;
    std::string what = std::string(c.action) + " after " + std::to_string(c.path.size());
    if (std::string_view(c.action) == "edit")
      e = editCheque(b.persons, b.cheques, b.chequeId(), {"", "Ali", 600, "1404/01/25", 0, "", "", "1404/01/01", ""},
                     kNow);
    else if (std::string_view(c.action) == "delete")
      e = deleteCheque(b.persons, b.cheques, b.installs, b.chequeId());
    else
      e = b.settle(c.action);
    // An empty error field means the action is allowed, and the operation must then return an
    // empty string.
    EXPECT_EQ(e, *c.error ? i18n::t(c.error) : "") << what;
    if (*c.error) {
      EXPECT_EQ(b.persons, persons) << what;
      EXPECT_EQ(b.accounts, accounts) << what;
    }
    // An empty status stands for a removed cheque. Reading the status in that case would throw, as
    // the list is empty.
    if (*c.status)
      EXPECT_EQ(jsonString(b.cheque(), "status"), c.status) << what;
    else
      EXPECT_TRUE(b.cheques.empty()) << what;
  }
  Books b;
  ASSERT_EQ(b.add("received", 500), "");
  // An unknown account is refused while the cheque is still pending, which is why the bounce and
  // the recovery further down can use the same cheque.
  EXPECT_EQ(b.settle("done", "nope"), i18n::t("errors.pickAccount"));
  EXPECT_EQ(settleCheque(b.accounts, b.persons, b.cheques, b.installs, "ch_x", "a1", "done", kToday, kNow),
            i18n::t("errors.chequeNotFound"));
  EXPECT_EQ(deleteCheque(b.persons, b.cheques, b.installs, "ch_x"), i18n::t("errors.chequeNotFound"));
  ASSERT_EQ(b.settle("bounced"), "");
  ASSERT_EQ(b.settle("done"), "");
  // Recovery stores the Jalali day in recoveredAt and the receiving account in accountId.
  EXPECT_EQ(jsonString(b.cheque(), "recoveredAt"), kToday);
  EXPECT_EQ(jsonString(b.cheque(), "accountId"), "a1");
}

TEST_F(Cheques, EditMovesTheEffectToTheNewParty) {
  Books b;
  ASSERT_EQ(b.add("received", 500, "1404/01/20", 5), "");
  // Differs from the stored cheque in kind, party, amount, date and reminder, to show which of
  // them an edit takes over.
  ChequeInput in{"issued", "Sara", 650, "1404/02/01", 0, "", "S-1", "1404/01/02", "moved"};
  ASSERT_EQ(editCheque(b.persons, b.cheques, b.chequeId(), in, kNow), "");
  // The old effect of -500 is taken off Ali before the new amount is put on Sara, so Ali is back
  // at 0.
  EXPECT_EQ(b.person("Ali"), 0);
  EXPECT_EQ(b.person("Sara"), -650);  // still received: the kind stays
  const auto& r = b.cheque();
  EXPECT_EQ(jsonString(r, "kind"), "received");
  // The reminder also stays: the input says 0, yet the 5 days from registration remain.
  EXPECT_EQ(jsonNumberOr(r, "remindDays", -1), 5);
  EXPECT_EQ(jsonString(r, "dueDate"), "1404/02/01");
  EXPECT_EQ(jsonString(r, "serial"), "S-1");
  EXPECT_EQ(jsonString(r, "description"), "moved");
  EXPECT_EQ(editCheque(b.persons, b.cheques, b.chequeId(), {"", "", 1, "", 0, "", "", "", ""}, kNow),
            i18n::t("errors.needPerson"));
}

TEST_F(Cheques, NearDue) {
  struct Case {
    const char* what;
    const char* cheque;
    bool listed, overdue;
    int daysLeft;
  };
  // A cheque is near due when it is pending, has no account, has a readable date and is no more
  // days away than its reminder; a missing reminder counts as 0. Overdue cheques have negative
  // days: from 1403/12/01 it is 30 days to the new year, as 1403 is a leap year, and 11 more to
  // today, so -41.
  const Case cases[] = {
      {"due today, no reminder", R"({"id":"c","status":"pending","dueDate":"1404/01/12"})", true, false, 0},
      {"due yesterday", R"({"id":"c","status":"pending","dueDate":"1404/01/11","remindDays":0})", true, true, -1},
      {"long overdue", R"({"id":"c","status":"pending","dueDate":"1403/12/01","remindDays":2})", true, true, -41},
      {"in 5 days, remind 3", R"({"id":"c","status":"pending","dueDate":"1404/01/17","remindDays":3})", false, false,
       0},
      {"in 3 days, remind 3", R"({"id":"c","status":"pending","dueDate":"1404/01/15","remindDays":3})", true, false, 3},
      {"cleared", R"({"id":"c","status":"done","dueDate":"1404/01/11","accountId":"a1"})", false, false, 0},
      {"bounced", R"({"id":"c","status":"bounced","dueDate":"1404/01/11"})", false, false, 0},
      {"pending with an account", R"({"id":"c","status":"pending","dueDate":"1404/01/11","accountId":"a1"})", false,
       false, 0},
      {"unreadable due date", R"({"id":"c","status":"pending","dueDate":"soon"})", false, false, 0},
  };
  for (const auto& c : cases) {
    NearDueCheque n;
    EXPECT_EQ(chequeNearDue(parseJsonText(c.cheque)->as_object(), kToday, &n), c.listed) << c.what;
    // For a cheque that is not listed, the other two columns are only fillers and are not
    // compared.
    if (!c.listed) continue;
    EXPECT_EQ(n.overdue, c.overdue) << c.what;
    EXPECT_EQ(n.daysLeft, c.daysLeft) << c.what;
  }
  auto list = parseJsonText(R"([{"id":"a","status":"pending","dueDate":"1404/01/12"},
    {"id":"b","status":"pending","dueDate":"1404/01/02"},{"id":"c","status":"done","dueDate":"1404/01/01"},
    {"id":"d","status":"pending","dueDate":"1404/01/10"}])")->as_array();
  std::string order;
  for (const auto& n : nearDueCheques(list, kToday)) order += n.id;
  // Sorted by due date, earliest first: b is 10 days late, d 2 days late and a is due today. The
  // cleared c is left out although its date is the oldest.
  EXPECT_EQ(order, "bda");
}

// Takes over the English setup and only gives the plan tests a suite name of their own.
class Plans : public Cheques {};

TEST_F(Plans, Split) {
  struct Case {
    double total, count, markup;
    const char* error;
    double grand;
    // first may list just the leading amounts, as all but the last are alike; last holds the one
    // amount that takes up the rounding.
    std::vector<double> first, last;  // first amounts, last amount
  };
  // Each share is rounded to the cent and the last one gets what is left: 1000 in 3 is 333.33
  // twice, then 334.34 less 1.00, that is 333.34. In 360 parts, 359 × 2.78 = 998.02 leaves 1.98.
  // Markup is held between 0 and 100 percent, so 150 still gives 200 on 100. A count of 2.9 is cut
  // to 2, and the count must lie between 2 and 360.
  const Case cases[] = {
      {1000, 3, 0, "", 1000, {333.33, 333.33}, {333.34}},
      {1000, 2, 0, "", 1000, {500}, {500}},
      {1000, 2.9, 0, "", 1000, {500}, {500}},
      {100, 3, 100, "", 200, {66.67, 66.67}, {66.66}},
      {100, 3, 150, "", 200, {66.67}, {66.66}},
      {100, 3, -20, "", 100, {33.33}, {33.34}},
      {1000, 360, 0, "", 1000, {2.78}, {1.98}},
      {1000, 1, 0, "accounting.insBadCount", 0, {}, {}},
      {1000, 361, 0, "accounting.insCountMax", 0, {}, {}},
      {1, 360, 0, "accounting.insTooSmall", 0, {}, {}},
      // 0.01 each would leave the last one below nothing.
      {3, 360, 0, "accounting.insTooSmall", 0, {}, {}},
      {0.004, 3, 0, "errors.badAmount", 0, {}, {}},
  };
  for (const auto& c : cases) {
    Books b;
    std::string what = std::to_string(c.total) + "/" + std::to_string(c.count);
    ASSERT_EQ(b.plan("receivable", c.total, c.count, "ledger", c.markup), *c.error ? i18n::t(c.error) : "") << what;
    if (*c.error) {
      // A refused plan must leave neither a plan nor any of its instalments behind.
      EXPECT_TRUE(b.plans.empty() && b.installs.empty()) << what;
      continue;
    }
    EXPECT_EQ(moneyOf(b.plans.front().as_object(), "grand"), c.grand) << what;
    std::size_t n = b.installs.size();
    EXPECT_EQ(n, static_cast<std::size_t>(c.count)) << what;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(jsonNumberOr(b.install(i), "n", 0), static_cast<double>(i + 1)) << what;
      // Added with addMoney, so the total can be compared exactly with the grand total.
      sum = addMoney(sum, moneyOf(b.install(i), "amount"));
    }
    EXPECT_EQ(sum, c.grand) << what;
    for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(moneyOf(b.install(i), "amount"), c.first[i]) << what;
    EXPECT_EQ(moneyOf(b.install(n - 1), "amount"), c.last.front()) << what;
  }
  // The due dates step by the interval from the start date.
  Books b;
  ASSERT_EQ(b.plan("receivable", 1000, 3), "");
  // The interval is in days, not months: the second month has 31 days, so 30 days after 02/01 is
  // 02/31, and 30 more is 03/30.
  EXPECT_EQ(jsonString(b.install(0), "dueDate"), "1404/02/01");
  EXPECT_EQ(jsonString(b.install(1), "dueDate"), "1404/02/31");
  EXPECT_EQ(jsonString(b.install(2), "dueDate"), "1404/03/30");
  // splitPlan alone: the sum is grand to the cent for awkward totals.
  for (double g : {0.05, 1000.01, 99999.99})
    for (int n : {2, 3, 7, 360}) {
      // Only the sum is checked here. Totals like 0.05 in 360 parts are too small for a usable
      // plan, but the limit on the size of a share is tested through createPlan in the table
      // above.
      double sum = 0;
      for (double a : splitPlan(g, n)) sum = addMoney(sum, a);
      EXPECT_EQ(sum, g) << g << "/" << n;
    }
}

TEST_F(Plans, Checks) {
  struct Case {
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(PlanInput&);
    const char* error;
  };
  // Half a day is under the smallest interval of one day, and 1404/02/32 fails because the second
  // month ends on the 31st.
  const Case cases[] = {
      {[](PlanInput& p) { p.person = " "; }, "errors.needPerson"},
      {[](PlanInput& p) { p.intervalDays = 0.5; }, "accounting.insBadInterval"},
      {[](PlanInput& p) { p.startDate = "1404/02/32"; }, "errors.badDue"},
      {[](PlanInput& p) { p.date = ""; }, "errors.badRegDate"},
  };
  for (const auto& c : cases) {
    Books b;
    // A valid plan to start from, so each row breaks one field and the error can come from that
    // field alone.
    PlanInput in{"Ali", "receivable", 900, 3, 30, "1404/02/01", 0, "ledger", "1404/01/01", "", "", "", 0};
    c.change(in);
    EXPECT_EQ(createPlan(b.persons, b.plans, b.installs, b.cheques, in, kNow), i18n::t(c.error)) << c.error;
    EXPECT_EQ(b.person(), 0);
  }
}

// A receivable plan of cheques: the party's balance stays, each cleared cheque brings the
// cash and collects its instalment; a bounce makes the party owe again until collected.
TEST_F(Plans, ChequeModeLifeCycle) {
  Books b;
  ASSERT_EQ(b.plan("receivable", 900, 3, "cheque"), "");
  // The plan adds 900 to what Ali owes and the three received cheques take 900 off, so the balance
  // stays at 0.
  EXPECT_EQ(b.person(), 0);
  ASSERT_EQ(b.cheques.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(moneyOf(b.cheque(i), "amount"), 300);
    EXPECT_EQ(jsonString(b.cheque(i), "status"), "pending");
    EXPECT_EQ(jsonString(b.cheque(i), "kind"), "received");
    // chequeId is the link between the two lists; settling a cheque finds its instalment by it.
    // Amounts and due dates must match pair by pair.
    EXPECT_EQ(jsonString(b.install(i), "chequeId"), jsonString(b.cheque(i), "id"));
    EXPECT_EQ(jsonString(b.cheque(i), "dueDate"), jsonString(b.install(i), "dueDate"));
  }
  EXPECT_EQ(jsonString(b.cheque(0), "description"), "Installment 1 of 3");

  // A plan's pending cheque stays: its instalment waits on it.
  EXPECT_EQ(deleteCheque(b.persons, b.cheques, b.installs, b.chequeId(0)), i18n::t("accounting.chPlanLocked"));

  ASSERT_EQ(b.settle("done"), "");
  // The opening 1000 plus the first cheque of 300.
  EXPECT_EQ(b.account(), 1300);
  EXPECT_EQ(jsonString(b.install(0), "status"), "done");
  EXPECT_EQ(jsonString(b.install(0), "doneAt"), kNow);
  EXPECT_EQ(jsonString(b.install(1), "status"), "pending");
  // Ledger collection does not apply to a cheque's instalment once done.
  EXPECT_EQ(collectInstallment(b.accounts, b.persons, b.payments, b.plans, b.installs, jsonString(b.install(0), "id"),
                               "a1", "1404/01/12", kNow),
            i18n::t("errors.noRecord"));

  // Kept as a string of its own, so the same cheque is meant in both calls, whatever happens to
  // the list in between.
  auto second = b.chequeId(1);
  ASSERT_EQ(settleCheque(b.accounts, b.persons, b.cheques, b.installs, second, "a1", "bounced", kToday, kNow), "");
  // The bounce puts 300 back on Ali, while the instalment stays pending and waits for the
  // recovery.
  EXPECT_EQ(b.person(), 300);
  EXPECT_EQ(jsonString(b.install(1), "status"), "pending");
  ASSERT_EQ(settleCheque(b.accounts, b.persons, b.cheques, b.installs, second, "a1", "done", kToday, kNow), "");
  // The recovery takes the 300 off again and brings the cash in: 1300 + 300 = 1600.
  EXPECT_EQ(b.person(), 0);
  EXPECT_EQ(b.account(), 1600);
  EXPECT_EQ(jsonString(b.install(1), "status"), "done");
}

TEST_F(Plans, RepairAndDue) {
  // One instalment for each case: i1 with a cleared cheque, i2 with a recovered one and a time
  // already set, i3 with a bounced one, i4 with a cheque that is not in the list and i5 with no
  // cheque at all.
  auto installs = parseJsonText(R"([
    {"id":"i1","planId":"p","n":1,"status":"pending","chequeId":"c1","dueDate":"1404/01/10","amount":10},
    {"id":"i2","planId":"p","n":2,"status":"pending","chequeId":"c2","dueDate":"1404/01/15","amount":20,
     "doneAt":"2025-01-01T00:00:00.000Z"},
    {"id":"i3","planId":"p","n":3,"status":"pending","chequeId":"c3","dueDate":"1404/01/16","amount":30},
    {"id":"i4","planId":"p","n":4,"status":"pending","chequeId":"gone","dueDate":"1404/01/12","amount":40},
    {"id":"i5","planId":"q","n":1,"status":"pending","dueDate":"1404/01/14","amount":50}])")->as_array();
  auto cheques = parseJsonText(R"([{"id":"c1","status":"done"},{"id":"c2","status":"recovered"},
    {"id":"c3","status":"bounced"}])")->as_array();
  // Pending instalments are listed up to 3 days ahead, in order of due date. i2 is exactly 3 days
  // away and is included; i1 and i2 still count because the repair has not run yet.
  auto due = dueInstalments(installs, kToday);
  std::string order;
  for (const auto& d : due) order += d.id + " ";
  EXPECT_EQ(order, "i1 i4 i5 i2 ");  // i3 is 4 days away

  // Returns how many instalments it changed: i1 and i2. A bounced or missing cheque leaves its
  // instalment pending.
  EXPECT_EQ(repairInstalls(installs, cheques, kNow), 2u);
  EXPECT_EQ(jsonString(installs[0].as_object(), "status"), "done");
  EXPECT_EQ(jsonString(installs[0].as_object(), "doneAt"), kNow);
  // A time already stored is kept; only a missing one is filled with now.
  EXPECT_EQ(jsonString(installs[1].as_object(), "doneAt"), "2025-01-01T00:00:00.000Z");
  EXPECT_EQ(jsonString(installs[2].as_object(), "status"), "pending");
  EXPECT_EQ(jsonString(installs[3].as_object(), "status"), "pending");
  // A second run finds nothing to change, so the repair can be repeated on every view.
  EXPECT_EQ(repairInstalls(installs, cheques, kNow), 0u);
  order.clear();
  for (const auto& d : dueInstalments(installs, kToday)) order += d.id + " ";
  EXPECT_EQ(order, "i4 i5 ");
}

TEST_F(Plans, LedgerCollection) {
  Books b;
  ASSERT_EQ(b.plan("receivable", 1000, 3), "");
  // The last instalment is used because it carries the rounding, 333.34 instead of 333.33.
  std::string id(jsonString(b.install(2), "id"));
  auto collect = [&](std::string_view which, std::string_view account) {
    return collectInstallment(b.accounts, b.persons, b.payments, b.plans, b.installs, which, account, "1404/01/12",
                              kNow);
  };
  // Both refusals come before anything is changed, so the instalment is still pending for the real
  // collection below.
  EXPECT_EQ(collect("in_x", "a1"), i18n::t("errors.noRecord"));
  EXPECT_EQ(collect(id, "nope"), i18n::t("errors.noAccount"));
  EXPECT_EQ(jsonString(b.install(2), "status"), "pending");
  ASSERT_EQ(collect(id, "a1"), "");
  EXPECT_EQ(b.account(), 1333.34);
  // 1000 - 333.34 = 666.66, the same amount the account gained. One payment is recorded, and its
  // text names the instalment's number and the plan's count.
  EXPECT_EQ(b.person(), 666.66);
  ASSERT_EQ(b.payments.size(), 1u);
  EXPECT_EQ(jsonString(b.payments.front().as_object(), "description"), "Installment 3 of 3");
  EXPECT_EQ(jsonString(b.install(2), "status"), "done");
  // Once done, an instalment counts as not found, so it cannot be paid twice.
  EXPECT_EQ(collect(id, "a1"), i18n::t("errors.noRecord"));
  // An instalment whose plan is gone.
  b.plans.clear();
  EXPECT_EQ(collect(jsonString(b.install(0), "id"), "a1"), i18n::t("errors.noRecord"));
}

}  // namespace
}  // namespace veldo::accounting
