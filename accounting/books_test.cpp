/*
 * Checks the bookkeeping functions on two levels. The Books tests call them directly on JSON built
 * from literals and compare the result as serialized text, so key order and number formatting are
 * part of what is expected. The BooksApi tests send JSON bodies through the operation registry to
 * a real store, then read the store, the undo stack and the event hub to see what an operation
 * left behind. Functions that can refuse return a translated message, with the empty string for
 * success, so the current language must be set before a call and its expected text are compared.
 */
#include <gtest/gtest.h>

#include "accounting/accounting_api.hpp"
#include "accounting/accounts.hpp"
#include "accounting/books_figures.hpp"
#include "accounting/persons.hpp"
#include "accounting/reports.hpp"
#include "accounting/saved_views.hpp"
#include "accounting/settlements.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/locks.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::accounting {
namespace {

// The parse result is dereferenced without a check, so a literal passed here has to be valid JSON
// with an array at its root.
JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }
std::string text(const JsonArray& a) { return toJsonText(a); }

// Fixture for the tests that need no store: their whole state is the JSON values they build
// themselves.
class Books : public ::testing::Test {
 protected:
  // The language is set through a free function and outlives a test. Some tests here switch to
  // Persian, so English is set again before each one.
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
};

// A sale puts its cash into the account and the unpaid rest on the party's balance; a purchase
// does the same with the signs turned. For a purchase of 300 with 100 in cash, Cash goes from 100
// to 0 and Ali from 50 to 50 - 200 = -150.
TEST_F(Books, StockMoneyTable) {
  const std::string accounts = R"([{"id":"a1","name":"Cash","balance":100}])";
  const std::string persons = R"([{"name":"Ali","balance":50,"customerNo":104}])";
  // One row of the table. A nullptr in accountsAfter or personsAfter means that list must still
  // equal its starting text, so the rows with an error also prove that a refusal touches neither
  // list.
  struct Case {
    const char* what;
    const char* kind;
    double amount, cash;
    const char* account;
    const char* person;
    const char* error;  // key, or "" for success
    const char* accountsAfter;
    const char* personsAfter;
  };
  // Sara is unknown and gets 105, one above the highest number in use. Cash is held between 0 and
  // the amount: -5 counts as 0, so the whole 80 becomes credit and Ali reaches 130, while 500
  // counts as 80 and leaves no credit, so no party is needed. An amount of 0.004 rounds to zero
  // and succeeds before the account is looked up.
  const Case cases[] = {
      {"sale to a new party", "out", 1000, 400, "a1", "Sara", "", R"([{"id":"a1","name":"Cash","balance":500}])",
       R"([{"name":"Ali","balance":50,"customerNo":104},{"name":"Sara","balance":600,"customerNo":105}])"},
      {"sale to a known party, trimmed", "out", 10.5, 0.25, "a1", " Ali ", "",
       R"([{"id":"a1","name":"Cash","balance":100.25}])", R"([{"name":"Ali","balance":60.25,"customerNo":104}])"},
      {"purchase on credit", "in", 300, 100, "a1", "Ali", "", R"([{"id":"a1","name":"Cash","balance":0}])",
       R"([{"name":"Ali","balance":-150,"customerNo":104}])"},
      {"purchase in cash needs no party", "in", 1000, 1000, "a1", "", "",
       R"([{"id":"a1","name":"Cash","balance":-900}])", nullptr},
      {"negative cash counts as 0", "out", 80, -5, "a1", "Ali", "", nullptr,
       R"([{"name":"Ali","balance":130,"customerNo":104}])"},
      {"cash above the amount counts as the amount", "out", 80, 500, "a1", "", "",
       R"([{"id":"a1","name":"Cash","balance":180}])", nullptr},
      {"zero changes nothing, even without an account", "out", 0.004, 0, "", "", "", nullptr, nullptr},
      {"negative amount", "out", -1, 0, "a1", "Ali", "errors.moneyNegative", nullptr, nullptr},
      {"unknown account", "out", 10, 10, "a9", "Ali", "errors.noAccount", nullptr, nullptr},
      {"purchase with credit and no party", "in", 1000, 900, "a1", " ", "errors.creditNoPerson", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists are parsed anew for each row, because applyStockMoney changes them in place.
    JsonArray a = list(accounts), p = list(persons);
    std::string error = applyStockMoney(c.kind, a, p, {c.amount, c.cash, c.account, c.person});
    // An empty key stands for success and must not go through the translator, hence the look at
    // its first character.
    EXPECT_EQ(error, *c.error ? i18n::t(c.error) : "");
    EXPECT_EQ(text(a), c.accountsAfter ? c.accountsAfter : accounts);
    EXPECT_EQ(text(p), c.personsAfter ? c.personsAfter : persons);
  }
}

// A refund undoes a sale with the same figures: the 400 paid in cash leaves the account and the
// 600 on credit leaves Sara's balance, so both end at exactly 0.
TEST_F(Books, RefundTakesBackCashAndCredit) {
  JsonArray a = list(R"([{"id":"a1","name":"Cash","balance":400}])");
  JsonArray p = list(R"([{"name":"Sara","balance":600,"customerNo":100}])");
  EXPECT_EQ(applyRefundMoney(a, p, {1000, 400, "a1", "Sara"}), "");
  EXPECT_EQ(text(a), R"([{"id":"a1","name":"Cash","balance":0}])");
  EXPECT_EQ(text(p), R"([{"name":"Sara","balance":0,"customerNo":100}])");
  // A refund of nothing is an error, unlike a zero amount in applyStockMoney, which succeeds and
  // changes nothing.
  EXPECT_EQ(applyRefundMoney(a, p, {0, 0, "a1", "Sara"}), i18n::t("errors.refundNoMoney"));
}

TEST_F(Books, AccountsLoadWithCashboxAndUniqueNames) {
  // None of the three entries is usable: two are not objects and the third has no id. They are
  // dropped, and since no account remains, one cashbox with a zero balance is made and changed is
  // set.
  auto empty = loadAccounts(list(R"([1,"x",{"name":"no id"}])"));
  ASSERT_EQ(empty.accounts.size(), 1u);
  EXPECT_TRUE(empty.changed);
  EXPECT_EQ(jsonString(empty.accounts[0].as_object(), "name"), "صندوق");
  EXPECT_EQ(toJsonText(empty.accounts[0].as_object().at("balance")), "0");

  auto names = [](const JsonArray& accounts) {
    std::vector<std::string> out;
    for (const auto& a : accounts) out.emplace_back(jsonString(a.as_object(), "name"));
    return out;
  };
  struct Case {
    const char* what;
    const char* stored;
    std::vector<std::string> after;
  };
  // The first holder of a name keeps it. A later cashbox with the same trimmed name gets its actor
  // as a suffix, or the last four characters of its id when it has no actor; an empty name is
  // first taken as the cashbox name. An id shorter than four characters is used whole, as with
  // a_3. Names are settled in list order, so in the third row the suffix from the id lands on the
  // record further down.
  const Case cases[] = {
      {"actor, then the id's last four",
       R"([{"id":"a_1","name":"صندوق"},{"id":"a_2","name":" صندوق ","actor":"ali"},{"id":"a_x9k3","name":""}])",
       {"صندوق", "صندوق — ali", "صندوق — x9k3"}},
      {"names with a dash already apart are left alone",
       R"([{"id":"a1","name":"Bank"},{"id":"a2","name":"Bank — old"}])",
       {"Bank", "Bank — old"}},
      // A peer already holds "صندوق — ali": the renamed cashbox must not take it too.
      {"a rename that meets a held name falls back to the id",
       R"([{"id":"a_1","name":"صندوق"},{"id":"a_2222","name":"صندوق","actor":"ali"},{"id":"a_3","name":"صندوق — ali"}])",
       {"صندوق", "صندوق — ali", "صندوق — ali — a_3"}},
      {"two names with a dash",
       R"([{"id":"a_1","name":"Box — ali"},{"id":"a_77","name":"Box — ali"}])",
       {"Box — ali", "Box — ali — a_77"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto loaded = loadAccounts(list(c.stored));
    EXPECT_EQ(names(loaded.accounts), c.after);
    // This set is built from the expected names. Together with the equality above it shows that
    // the loaded names are distinct, and it catches a table row that expects a duplicate.
    std::set<std::string> unique(c.after.begin(), c.after.end());
    EXPECT_EQ(unique.size(), c.after.size());
  }
  // Names that are already distinct need no repair, so changed stays false.
  EXPECT_FALSE(loadAccounts(list(R"([{"id":"a1","name":"A"},{"id":"a2","name":"B"}])")).changed);
}

// The first half collects refusals and then checks that the list is untouched; the second half
// moves money until both accounts are empty, which is what makes deletion possible.
TEST_F(Books, AccountOperations) {
  JsonArray a = list(R"([{"id":"a1","name":"Cash","balance":0.01},{"id":"a2","name":"Bank","balance":0}])");
  EXPECT_EQ(createAccount(a, "  ", 0), i18n::t("errors.needAccountName"));
  // The name is trimmed before it is compared, so padding does not get a duplicate through.
  EXPECT_EQ(createAccount(a, " Bank ", 0), i18n::t("errors.dupAccount"));
  // A single cent left in the account is enough to refuse its deletion.
  EXPECT_EQ(deleteAccount(a, "a1"), i18n::t("errors.delAccountBalance"));
  EXPECT_EQ(deleteAccount(a, "zz"), i18n::t("errors.noAccountFound"));
  // The amount is bad as well here, so this also fixes the order: the same-account check comes
  // before the amount check.
  EXPECT_EQ(transferBetweenAccounts(a, "a1", "a1", -5), i18n::t("accounting.accMoveSame"));
  EXPECT_EQ(transferBetweenAccounts(a, "a1", "a2", 0), i18n::t("errors.badAmount"));
  EXPECT_EQ(transferBetweenAccounts(a, "a1", "a9", 1), i18n::t("errors.noAccountFound"));
  // 0.004 rounds to zero cents, and an adjustment of zero is refused.
  EXPECT_EQ(adjustAccount(a, "a1", 0.004), i18n::t("errors.badAmount"));
  EXPECT_EQ(text(a), R"([{"id":"a1","name":"Cash","balance":0.01},{"id":"a2","name":"Bank","balance":0}])");

  EXPECT_EQ(transferBetweenAccounts(a, "a1", "a2", 0.01), "");
  // The sign of the amount is ignored and the flag alone gives the direction. Bank holds 0.01
  // after the transfer; false pays in 0.11 and makes it 0.12, then true takes out 0.12 and leaves
  // 0.
  EXPECT_EQ(depositOrWithdraw(a, "a2", -0.11, false), "");
  EXPECT_EQ(depositOrWithdraw(a, "a2", 0.12, true), "");
  EXPECT_EQ(text(a), R"([{"id":"a1","name":"Cash","balance":0},{"id":"a2","name":"Bank","balance":0}])");
  EXPECT_EQ(deleteAccount(a, "a1"), "");
  // Bank is empty too, but it is the last account and one must remain.
  EXPECT_EQ(deleteAccount(a, "a2"), i18n::t("errors.delAccountLast"));
  std::string id;
  // An opening balance may be negative. The id is generated, so it comes back through the last
  // argument and is spliced into the expected text below.
  EXPECT_EQ(createAccount(a, " Card ", -12.345, &id), "");
  // Half a cent is rounded up, here toward zero: -12.345 is stored as -12.34.
  EXPECT_EQ(toJsonText(a.back()), R"({"id":")" + id + R"(","name":"Card","balance":-12.34})");
}

// Added as plain doubles, 0.1 + 0.2 + 0.3 is slightly more than 0.6, and 0.6 - 0.2 slightly less
// than 0.4. The exact "0", "0.4" and "0.2" expected here hold only if sums are rounded to cents as
// they are stored.
TEST_F(Books, SettlementsAndSplitsComeOutToTheCent) {
  // The dates below are Jalali, the calendar in which typed dates are read while the language is
  // Persian.
  i18n::setCurrentLang(i18n::Lang::fa);
  JsonArray a = list(R"([{"id":"a1","name":"Cash","balance":0},{"id":"a2","name":"Card","balance":0}])");
  JsonArray p, pay, debts;
  // Three manual receivables of 0.1, 0.2 and 0.3 settled by one receipt of 0.6 split
  // over two accounts: the party is exactly settled.
  for (double amount : {0.1, 0.2, 0.3})
    ASSERT_EQ(recordManualDebt(p, debts, {"Sara", "receivable", amount, "1403/01/05", ""}, "T"), "");
  // The padding, the Persian digits and the blank description are deliberate: the name must match
  // the Sara of the debts, the date is stored as 1403/01/06, and no description key is written.
  SettlementInput in{" Sara ", "receive", 0.6, "a1", "۱۴۰۳/۰۱/۰۶", "  "};
  // The share for the second account must lie strictly between zero and the whole amount, since
  // 0.6 of 0.6 would leave nothing for the first account. The second account must also be named
  // and differ from the first.
  EXPECT_EQ(recordSplitSettlement(a, p, pay, in, "a2", 0.6, "T"), i18n::t("accounting.splitBad"));
  EXPECT_EQ(recordSplitSettlement(a, p, pay, in, "a2", 0, "T"), i18n::t("accounting.splitBad"));
  EXPECT_EQ(recordSplitSettlement(a, p, pay, in, "a1", 0.2, "T"), i18n::t("accounting.splitNeedDiff"));
  EXPECT_EQ(recordSplitSettlement(a, p, pay, in, "", 0.2, "T"), i18n::t("accounting.splitNeedDiff"));
  // None of the four refused splits may have left a payment, not even its first half.
  EXPECT_TRUE(pay.empty());
  // The split becomes two payments, 0.2 into a2 and the remaining 0.4 into a1, while Sara's
  // balance drops by the full 0.6.
  ASSERT_EQ(recordSplitSettlement(a, p, pay, in, "a2", 0.2, "T"), "");
  EXPECT_EQ(toJsonText(p[0].as_object().at("balance")), "0");
  EXPECT_EQ(text(a), R"([{"id":"a1","name":"Cash","balance":0.4},{"id":"a2","name":"Card","balance":0.2}])");
  ASSERT_EQ(pay.size(), 2u);  // newest first: the share, then the rest
  EXPECT_EQ(toJsonText(pay[0].at("amount")), "0.2");
  EXPECT_EQ(jsonString(pay[0].as_object(), "accountId"), "a2");
  EXPECT_EQ(toJsonText(pay[1].at("amount")), "0.4");
  EXPECT_EQ(jsonString(pay[1].as_object(), "jalaliDate"), "1403/01/06");
  EXPECT_FALSE(pay[1].as_object().contains("description"));

  // Paying back, then moving the money in and out again, all ends at zero.
  SettlementInput back{"Sara", "pay", 0.6, "a1", "1403/01/07", "refund"};
  // Paying 0.6 out of an account that holds 0.4 is allowed and leaves it at -0.2; the transfer of
  // 0.2 from Card brings both accounts to 0. The payment also puts Sara at 0.6, which the payable
  // of 0.6 below cancels.
  ASSERT_EQ(recordSettlement(a, p, pay, back, "T"), "");
  ASSERT_EQ(transferBetweenAccounts(a, "a2", "a1", 0.2), "");
  ASSERT_EQ(recordManualDebt(p, debts, {"Sara", "payable", 0.6, "1403/01/07", ""}, "T"), "");
  EXPECT_EQ(text(a), R"([{"id":"a1","name":"Cash","balance":0},{"id":"a2","name":"Card","balance":0}])");
  EXPECT_EQ(toJsonText(p[0].as_object().at("balance")), "0");

  // The checks, in their order; nothing is changed by a failure.
  JsonArray before = pay;
  // Each call repairs the input that stopped the one before and leaves the later ones bad, so the
  // message tells which check ran first: party, amount, date, then account.
  EXPECT_EQ(recordSettlement(a, p, pay, {" ", "receive", 0, "zz", "bad", ""}, "T"), i18n::t("errors.needPerson"));
  EXPECT_EQ(recordSettlement(a, p, pay, {"Sara", "receive", 0.004, "zz", "bad", ""}, "T"), i18n::t("errors.badAmount"));
  EXPECT_EQ(recordSettlement(a, p, pay, {"Sara", "receive", 5, "zz", "", ""}, "T"), i18n::t("errors.badDate"));
  EXPECT_EQ(recordSettlement(a, p, pay, {"Sara", "receive", 5, "zz", "1403/13/01", ""}, "T"),
            i18n::t("errors.badDate"));
  EXPECT_EQ(recordSettlement(a, p, pay, {"Sara", "receive", 5, "zz", "1403/01/01", ""}, "T"),
            i18n::t("errors.noAccount"));
  EXPECT_EQ(pay, before);
}

// The movements of a party are replayed by date. Those on the side of its balance open lots, the
// opposite ones consume the oldest lots first, and what is left is sorted into b0 to b3 by age.
TEST_F(Books, DebtAgingConsumesTheOldestLotsFirst) {
  std::string today = "1403/06/01";
  // Builds dates backward from a fixed today, so that the ages named in this test do not depend on
  // the day it runs.
  auto daysAgo = [&](int n) { return *i18n::addDays(today, -n); };
  Movements m;
  m.debts = list(R"([{"person":"Sara","kind":"receivable","amount":500,"jalaliDate":")" + daysAgo(100) +
                 R"("},{"person":"Sara","kind":"receivable","amount":300,"jalaliDate":")" + daysAgo(10) + R"("}])");
  // Sara's lots come to 500 + 100 + 300 = 900, and this receipt of 600 brings them to the 300
  // passed as her balance. Figures changed here must keep that sum in step.
  m.payments = list(R"([{"person":"Sara","direction":"receive","amount":600,"jalaliDate":")" + today + R"("}])");
  // A sale on credit 45 days ago, a refunded one that does not count, a purchase from Reza.
  m.transactions =
      list(R"([{"person":" Sara ","kind":"out","amount":100,"cash":-20,"jalaliDate":")" + daysAgo(45) +
           R"("},{"person":"Sara","kind":"out","amount":999,"refunded":true,"jalaliDate":")" + daysAgo(45) +
           R"("},{"person":"Reza","kind":"in","amount":250,"cash":50,"jalaliDate":")" + daysAgo(70) + R"("}])");
  // A received cheque that bounced on its due date 20 days ago; a payable plan.
  m.cheques = list(R"([{"person":"Reza","kind":"received","amount":30,"status":"bounced","jalaliDate":")" +
                   daysAgo(80) + R"(","dueDate":")" + daysAgo(20) + R"("}])");
  m.installments = list(R"([{"person":"Reza","kind":"payable","grand":40,"jalaliDate":"garbage"}])");

  // The sign of the balance picks the side that opens lots: positive means the party owes,
  // negative that we owe the party.
  auto aging = debtAging({{"Sara", 300}, {"Reza", -240}, {"Nobody", 0}}, m, today);
  const Aging& sara = aging["Sara"];
  // Lots of 500 (100 days), 100 (45 days) and 300 (10 days); the receipt of 600 takes
  // the oldest two whole, so the 300 of 10 days ago is what is left.
  EXPECT_EQ(sara.b0, 300);
  EXPECT_EQ(sara.b1, 0);
  EXPECT_EQ(sara.b3, 0);
  EXPECT_EQ(sara.lots, 300);
  // Reza, payable, so every sign turns: the received cheque (80 days) opens a lot of 30
  // that its bounce (20 days) takes back; the purchase credit of 200 (70 days) and the
  // plan of 40 (its date unreadable: today) stay.
  const Aging& reza = aging["Reza"];
  // The purchase opens a lot for its unpaid part, 250 - 50 = 200, and at 70 days it belongs in b2.
  EXPECT_EQ(reza.b2, 200);
  EXPECT_EQ(reza.b0, 40);
  EXPECT_EQ(reza.lots, 240);
  // A party with a zero balance and no movements has no lots.
  EXPECT_EQ(aging["Nobody"].lots, 0);
}

// Were the payment taken first, it would find no open lot to consume. With the debt first, 1000 -
// 400 leaves a lot of 600, equal to the balance.
TEST_F(Books, DebtAgingSettlesADebtPaidOnItsOwnDay) {
  // The payment is gathered before the debt, but on one day the debt comes first.
  Movements m;
  m.payments = list(R"([{"person":"Sara","direction":"receive","amount":400,"jalaliDate":"1403/06/01"}])");
  m.debts = list(R"([{"person":"Sara","kind":"receivable","amount":1000,"jalaliDate":"1403/06/01"}])");
  auto aging = debtAging({{"Sara", 600}}, m, "1403/06/01");
  EXPECT_EQ(aging["Sara"].b0, 600);
  EXPECT_EQ(aging["Sara"].lots, 600);
}

// Receivables come first and payables after them, each group with the largest amount first: 120,
// 70, then -50, -5. Parties with a zero balance get no row.
TEST_F(Books, DebtorsReportOrderTotalsAndSettled) {
  JsonArray persons = list(
      R"([{"name":"A","balance":-5},{"name":"B","balance":70,"customerNo":101},{"name":"C","balance":0,"settleDue":"1403/07/01"},)"
      R"({"name":"D","balance":120},{"name":"E","balance":-50},{"name":"F","balance":0}])");
  Movements m;
  m.debts = list(R"([{"person":"B","kind":"receivable","amount":70,"jalaliDate":"1403/05/20"},)"
                 R"({"person":"D","kind":"receivable","amount":120,"jalaliDate":"1403/01/01"}])");
  auto r = debtorsReport(persons, m, "1403/06/01");
  std::vector<std::string> order;
  for (const auto& row : r.rows) order.push_back(row.name);
  EXPECT_EQ(order, (std::vector<std::string>{"D", "B", "E", "A"}));
  EXPECT_EQ(r.totalReceivable, 190);
  // B's debt is 12 days old on 1403/06/01 and falls in b0; D's is 155 days old, five months of 31
  // days, and falls in b3.
  EXPECT_EQ(r.b0, 70);
  EXPECT_EQ(r.b3, 120);
  EXPECT_EQ(r.rows[1].lastActivity, "1403/05/20");
  // C and F both have a zero balance and no movements. C is listed because it still carries a
  // settlement date; F has nothing to show and is left out.
  auto settled = settledParties(persons, lastActivities(m));
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].first, "C");
  // These three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognize the
  // encoding of the Persian text.
  EXPECT_EQ(debtorsCsv(r).substr(0, 3), "\xEF\xBB\xBF");
  // The columns are name, side, balance, the four age buckets from b0 to b3 and the last activity.
  EXPECT_NE(debtorsCsv(r).find("D,receivable,120,0,0,0,120,1403/01/01,"), std::string::npos);
}

// One list is built up step by step, so each block depends on the ones before: index 0 is the
// Persian name, 1 is Sara Ahmadi, and 2 is New, which a reminder creates.
TEST_F(Books, PersonsFindAndSetters) {
  i18n::setCurrentLang(i18n::Lang::fa);
  JsonArray p;
  double no = 0;
  EXPECT_EQ(addPerson(p, "  ", "", "", &no), i18n::t("errors.needPerson"));
  // The name and phone are trimmed and Persian digits become ASCII, while the space inside the
  // phone stays. The note is cut to 300 characters, and the first customer number in an empty list
  // is 100.
  ASSERT_EQ(addPerson(p, " علي ", " ۰۹۱۲ ۱۲۳ ", std::string(400, 'x'), &no), "");
  EXPECT_EQ(no, 100);
  EXPECT_EQ(addPerson(p, "علي", "", ""), i18n::t("accounting.addPersonDup"));
  // This reference points into the array, and adding a person may move the elements. It must not
  // be used after the next addPerson.
  const auto& ali = p[0].as_object();
  EXPECT_EQ(jsonString(ali, "phone"), "0912 123");
  EXPECT_EQ(jsonString(ali, "note").size(), 300u);
  ASSERT_EQ(addPerson(p, "Sara Ahmadi", "", ""), "");

  // One lookup accepts a customer number, a phone or a name; a blank query matches nobody.
  EXPECT_EQ(findPerson(p, "100"), &p[0].as_object());
  EXPECT_EQ(findPerson(p, "0912 123"), &p[0].as_object());
  EXPECT_EQ(findPerson(p, "علی"), &p[0].as_object());  // Arabic and Persian yeh compare equal
  EXPECT_EQ(findPerson(p, " "), nullptr);
  // The loose search also accepts part of a name. A single letter is too short, although "A" does
  // occur in "Sara Ahmadi".
  EXPECT_EQ(findPersonLoose(p, "Ahm"), &p[1].as_object());
  EXPECT_EQ(findPersonLoose(p, "A"), nullptr);

  EXPECT_EQ(setPersonBirthDate(p, "Sara Ahmadi", "1403/14/01"), i18n::t("errors.badDate"));
  EXPECT_EQ(setPersonBirthDate(p, "Sara Ahmadi", "۱۳۷۰/۲/۳"), "");
  EXPECT_EQ(jsonString(p[1].as_object(), "birthDate"), "1370/02/03");
  // The reminder days -3.7 are stored as 0, so a negative lead time never reaches the record.
  EXPECT_EQ(setSettleReminder(p, "New", "1403/07/01", -3.7), "");  // unknown name: created
  EXPECT_EQ(toJsonText(p[2]), R"({"name":"New","balance":0,"settleDue":"1403/07/01","settleRemind":0})");
  // An empty date clears the reminder: both settleDue and settleRemind are removed and the 5 is
  // ignored.
  EXPECT_EQ(setSettleReminder(p, "New", "", 5), "");
  EXPECT_EQ(toJsonText(p[2]), R"({"name":"New","balance":0})");
  // Unlike a reminder, tags do not create an unknown person.
  EXPECT_EQ(setPersonTags(p, "Nobody", {"x"}), i18n::t("errors.needPerson"));
  // Seven tags left after cleaning are refused whole; six are kept.
  EXPECT_EQ(setPersonTags(p, "New", {" VIP ", "vip", "", std::string(30, 'a'), "b", "c", "d", "e", "f"}),
            i18n::t("club.tagMax"));
  EXPECT_FALSE(p[2].as_object().contains("tags"));
  // Tags are trimmed, blanks dropped, repeats that differ only in case merged into the first
  // spelling, and long tags cut to 24 characters. Here eight inputs leave six tags; the call above
  // had "f" as well, which made seven.
  EXPECT_EQ(setPersonTags(p, "New", {" VIP ", "vip", "", std::string(30, 'a'), "b", "c", "d", "e"}), "");
  EXPECT_EQ(toJsonText(p[2].at("tags")), R"(["VIP",")" + std::string(24, 'a') + R"(","b","c","d","e"])");
  // When cleaning leaves no tag, the key is removed, not stored as an empty array.
  EXPECT_EQ(setPersonTags(p, "New", {" "}), "");
  EXPECT_FALSE(p[2].as_object().contains("tags"));
  EXPECT_EQ(setPersonContact(p, "New", "", "  hi "), "");
  EXPECT_EQ(toJsonText(p[2]), R"({"name":"New","balance":0,"note":"hi"})");

  // These digits read as 99, below the 100 at which numbering starts. The next call fails because
  // 100 already belongs to the first person.
  EXPECT_EQ(updateClubMember(p, "New", {.customerNo = "۹۹"}), i18n::t("club.badNo"));
  EXPECT_EQ(updateClubMember(p, "New", {.customerNo = "100"}), i18n::t("club.dupNo"));
  // The update replaces the member's details as a whole: no note is given here, so the "hi" stored
  // above is gone from the record.
  EXPECT_EQ(updateClubMember(p, "New", {.phone = "۰۹۳۵", .customerNo = "۱۲۰", .noMsg = true}), "");
  EXPECT_EQ(toJsonText(p[2]), R"({"name":"New","balance":0,"phone":"0935","noMsg":true,"customerNo":120})");
}

TEST_F(Books, BirthdaysDueRemindersAndSmsLink) {
  // 1403/12/28 is 2025-03-18.
  JsonArray p = list(R"([{"name":"Late","birthDate":"1370/01/04"},{"name":"Today","birthDate":"1360/12/28"},)"
                     R"({"name":"Greg","birthDate":"2001/03/20"},{"name":"Far","birthDate":"1370/02/01"},)"
                     R"({"name":"Due","settleDue":"1404/01/02","settleRemind":5,"balance":9},)"
                     R"({"name":"NotYet","settleDue":"1404/01/20","settleRemind":3},)"
                     R"({"name":"Over","settleDue":"1403/12/01"}])");
  // Late is 6 days ahead because this Esfand has 30 days: two to the month's end and four into
  // Farvardin. Greg's date is Gregorian and is counted in that calendar, two days after 18 March.
  // Far is 34 days away and lies beyond the window.
  auto b = birthdaysAhead(p, "1403/12/28");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].name, "Today");
  EXPECT_EQ(b[1].name, "Greg");
  EXPECT_EQ(b[1].inDays, 2);
  EXPECT_EQ(b[2].name, "Late");
  EXPECT_EQ(b[2].inDays, 6);
  // A settlement is due once the days left are within its own reminder lead. Due has 4 days left
  // and a lead of 5; NotYet has 22 and a lead of 3. Over is past its date, so it is listed without
  // any lead, and first.
  auto due = dueSettlements(p, "1403/12/28");
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].name, "Over");
  EXPECT_EQ(due[1].name, "Due");
  EXPECT_EQ(due[1].daysLeft, 4);

  // The number keeps its digits and the plus sign, and the text is percent-encoded so that its own
  // ampersand cannot end the body. The last argument chooses the character before "body"; a phone
  // without digits gives no link.
  EXPECT_EQ(smsLink(" +98 912-000 ", "a b&c", false), "sms:+98912000?body=a%20b%26c");
  EXPECT_EQ(smsLink("0912", "x", true), "sms:0912&body=x");
  EXPECT_EQ(smsLink("none", "x", false), "");
}

TEST_F(Books, CashCountTable) {
  i18n::setCurrentLang(i18n::Lang::fa);  // dates typed in the Jalali calendar
  const std::string before = R"({"1403/01/01":500})";
  struct Case {
    const char* what;
    const char* date;
    double amount;
    const char* error;  // key, or "" for success
    const char* after;  // nullptr: unchanged
  };
  // Zero is a valid count and replaces the 500 of that day. NaN needs its own row because it
  // compares false with everything, so a plain test for less than zero would let it through.
  const Case cases[] = {
      {"typed digits, rounded", "۱۴۰۳/۱/۲", 1234.565, "", R"({"1403/01/01":500,"1403/01/02":1234.57})"},
      {"a second count of a day replaces the first", "1403/01/01", 0, "", R"({"1403/01/01":0})"},
      {"empty date", " ", 10, "errors.badDate", nullptr},
      {"invalid date", "1403/13/01", 10, "errors.badDate", nullptr},
      {"negative amount", "1403/01/02", -0.01, "errors.moneyNegative", nullptr},
      {"not a number", "1403/01/02", std::nan(""), "errors.moneyNegative", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JsonObject counts = parseJsonText(before)->as_object();
    EXPECT_EQ(countCash(counts, c.date, c.amount), *c.error ? i18n::t(c.error) : "");
    EXPECT_EQ(toJsonText(counts), c.after ? c.after : before);
  }
  // Entries whose value is not a number are dropped on reading, and the others are kept as they
  // are.
  EXPECT_EQ(toJsonText(readCashCounts(*parseJsonText(R"({"1403/01/01":"x","1403/01/02":12.5,"1403/01/03":null})"))),
            R"({"1403/01/02":12.5})");
}

TEST_F(Books, SavedViewsNamesAndCap) {
  // An entry that is not an object is dropped, while a field of the wrong type inside an object
  // becomes an empty string.
  JsonObject views = readSavedViews(*parseJsonText(R"({"old":{"q":"x","tag":3},"junk":"q"})"));
  EXPECT_EQ(toJsonText(views), R"({"old":{"q":"x","tag":""}})");
  EXPECT_EQ(saveView(views, "  ", "a", ""), i18n::t("common.svNeedName"));
  std::string saved;
  // The name is trimmed before it is cut to 24 characters, and the name really used comes back
  // through the last argument.
  ASSERT_EQ(saveView(views, " " + std::string(30, 'n') + " ", "a", "VIP", &saved), "");
  EXPECT_EQ(saved, std::string(24, 'n'));
  // Two views exist already, so the loop is bounded by the size of the map; the counter only keeps
  // the names distinct, since a repeated name would overwrite and not add.
  for (int i = 0; views.size() < kViewsMax; ++i) ASSERT_EQ(saveView(views, "v" + std::to_string(i), "", ""), "");
  EXPECT_EQ(saveView(views, "one more", "", ""), i18n::t("common.svCap"));
  EXPECT_EQ(saveView(views, " old ", "new q", ""), "");  // a known name may still be overwritten
  EXPECT_EQ(toJsonText(views.at("old")), R"({"q":"new q","tag":""})");
  EXPECT_EQ(views.size(), kViewsMax);
  EXPECT_TRUE(deleteView(views, " old"));
  EXPECT_FALSE(deleteView(views, "old"));
  // The deletion above made room, so the name refused at the cap is now accepted.
  EXPECT_EQ(saveView(views, "one more", "", ""), "");
}

// The operations write every changed store in one batch, stamped, with an undo entry.
class BooksApi : public store::testing::StoreTest {
 protected:
  // The base SetUp comes first because the steps after it use store(). The figures are set up
  // before a test writes its records, and the context needs both the store and the event hub.
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(keepBooksFigures(store()));
    i18n::setCurrentLang(i18n::Lang::fa);
    registerAccountingApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
  }
  // The context was built on the store, so it is dropped before the base fixture is torn down.
  void TearDown() override {
    ctx_.reset();
    StoreTest::TearDown();
  }
  // Runs an operation by name as a page would. The body must be valid JSON and the reply an
  // object; a refusal shows as ok being false with an error text.
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    return registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
  }
  // Reads the stored list directly, so a check does not rely on what the operation said in its
  // reply.
  JsonArray read(std::string_view s) { return store().readList(store::storeKey(store(), s)); }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(BooksApi, SplitSettlementWritesEverythingAndUndoes) {
  // The store starts empty, and listing the accounts supplies the default cashbox. The tests that
  // use a second account at index 1 depend on this call.
  auto accounts = call("accounting.accounts");
  ASSERT_TRUE(accounts.at("ok").as_bool());
  std::string cash(jsonString(accounts.at("accounts").as_array()[0].as_object(), "id"));
  ASSERT_TRUE(call("accounting.createAccount", R"({"name":"کارت","opening":0})").at("ok").as_bool());
  std::string card(jsonString(read("accounts")[1].as_object(), "id"));
  ASSERT_TRUE(call("accounting.debt", R"({"person":"سارا","kind":"receivable","amount":1000,"date":"1403/01/01"})")
                  .at("ok")
                  .as_bool());
  // The amount is sent as text in Persian digits and must be read as 1000. The split sends 300 to
  // the card, which leaves 700 for the cashbox.
  auto reply =
      call("accounting.settle", R"({"person":"سارا","direction":"receive","amount":"۱۰۰۰","accountId":")" + cash +
                                    R"(","date":"1403/01/02","split":{"accountId":")" + card + R"(","amount":300}})");
  ASSERT_TRUE(reply.at("ok").as_bool()) << toJsonText(reply);
  EXPECT_EQ(jsonString(reply, "message"), i18n::t("accounting.receivedOk"));
  // The time stamp can be compared in full because time is fixed in these tests.
  EXPECT_EQ(toJsonText(read("persons")),
            R"([{"name":"سارا","balance":0,"customerNo":100,"updatedAt":"2024-03-01T08:15:30.123Z"}])");
  EXPECT_EQ(read("payments").size(), 2u);
  EXPECT_EQ(toJsonText(read("accounts")[0].at("balance")), "700");
  EXPECT_EQ(toJsonText(read("accounts")[1].at("balance")), "300");
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.settle"));

  // A failed split changes nothing and pushes nothing.
  auto pushes = ctx_->undo->pushCount();
  // The share equals the whole amount, so nothing would remain for the first account.
  auto bad = call("accounting.settle", R"({"person":"سارا","amount":10,"date":"1403/01/02","split":{"accountId":")" +
                                           card + R"(","amount":10}})");
  EXPECT_EQ(jsonString(bad, "error"), i18n::t("accounting.splitBad"));
  EXPECT_EQ(ctx_->undo->pushCount(), pushes);

  // One undo takes back the whole settlement: both payments go and the debt of 1000 returns. The
  // debt itself was a separate step and stays, which is why the parties view below still has one
  // debtor.
  ASSERT_TRUE(ctx_->undo->undo().ok);
  EXPECT_EQ(toJsonText(read("persons")[0].at("balance")), "1000");
  EXPECT_TRUE(read("payments").empty());

  auto view = call("accounting.parties");
  ASSERT_TRUE(view.at("ok").as_bool());
  EXPECT_EQ(view.at("debtors").at("rows").as_array().size(), 1u);
}

TEST_F(BooksApi, DeletingAnAccountLeavesATombstoneAndAnOutboxEntry) {
  // This puts the default cashbox in place. Without it Bank would be the only account, and the
  // last account cannot be deleted.
  call("accounting.accounts");
  ASSERT_TRUE(call("accounting.createAccount", R"({"name":"Bank"})").at("ok").as_bool());
  std::string bank(jsonString(read("accounts")[1].as_object(), "id"));
  auto reply = call("accounting.deleteAccount", R"({"id":")" + bank + R"("})");
  ASSERT_TRUE(reply.at("ok").as_bool()) << toJsonText(reply);
  EXPECT_EQ(read("accounts").size(), 1u);
  // The id must appear in both places: the tombstones and the outbox of deletions.
  EXPECT_NE(readText("veldo:tombstones").find(bank), std::string::npos);
  EXPECT_NE(readText("veldo:deloutbox").find(bank), std::string::npos);
}

TEST_F(BooksApi, CashCountIsWrittenUndoneAndRefusedToViewers) {
  auto reply = call("accounting.setCashCount", R"({"date":"1403/01/02","amount":"۲۵۰.۵"})");
  ASSERT_TRUE(reply.at("ok").as_bool()) << toJsonText(reply);
  EXPECT_EQ(jsonString(reply, "message"), i18n::t("accounting.cashCountSaved"));
  ASSERT_TRUE(call("accounting.setCashCount", R"({"date":"1403/01/05","amount":90})").at("ok").as_bool());
  // The counts are one object with the date as key, so a day holds a single figure.
  EXPECT_EQ(readText(store::storeKey(store(), "cashcounts")), R"({"1403/01/02":250.5,"1403/01/05":90})");
  auto list = call("accounting.cashCounts").at("counts").as_array();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(jsonString(list[0].as_object(), "date"), "1403/01/05");  // newest first

  // The push count is taken just before the refused call, to show that a refusal adds no undo
  // entry.
  auto pushes = ctx_->undo->pushCount();
  EXPECT_EQ(jsonString(call("accounting.setCashCount", R"({"date":"","amount":1})"), "error"),
            i18n::t("errors.badDate"));
  EXPECT_EQ(ctx_->undo->pushCount(), pushes);
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.cashCount"));
  // Undo takes back the last count and leaves the earlier day in place.
  ASSERT_TRUE(ctx_->undo->undo().ok);
  EXPECT_EQ(readText(store::storeKey(store(), "cashcounts")), R"({"1403/01/02":250.5})");

  // The role is written straight to the store. The date and amount that follow are valid, so the
  // refusal can come only from the role.
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "viewer"));
  EXPECT_EQ(jsonString(call("accounting.setCashCount", R"({"date":"1403/01/06","amount":1})"), "error"),
            i18n::t("role.viewerBlock"));
}

TEST_F(BooksApi, SavedViewsAreAPreferenceAnnouncedToEveryPage) {
  // Taken before the call, so that the events read afterwards are those that came later than this
  // point.
  auto seq = events_.lastSeq();
  auto reply = call("accounting.saveView", R"({"name":" بدهکاران ","q":"علی","tag":"VIP"})");
  ASSERT_TRUE(reply.at("ok").as_bool()) << toJsonText(reply);
  EXPECT_EQ(jsonString(reply, "message"), i18n::t("common.svSaved"));
  // The view is stored under its trimmed name. Once it is deleted, an empty object remains under
  // this key.
  EXPECT_EQ(readText(kSavedViewsKey), R"({"بدهکاران":{"q":"علی","tag":"VIP"}})");
  auto heard = events_.waitAfter(seq, 0);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().name, "pref");
  EXPECT_EQ(jsonString(call("accounting.saveView", R"({"name":""})"), "error"), i18n::t("common.svNeedName"));

  auto deleted = call("accounting.deleteView", R"({"name":"بدهکاران"})");
  EXPECT_EQ(jsonString(deleted, "message"), i18n::t("common.svDeleted"));
  EXPECT_EQ(readText(kSavedViewsKey), "{}");
}

// The parties view answers one window of each list; search and tag apply before the
// window, and the counts and the debtors' totals are of the whole lists.
TEST_F(BooksApi, PartiesViewAnswersWindowsOfTheWholeLists) {
  store::Batch b(store());
  char name[16];
  for (int i = 0; i < 230; ++i) {
    std::snprintf(name, sizeof name, "Person %03d", i);
    // Balances run from -1150 to 1140 in steps of 10, with zero at Person 115. Nearly every size
    // therefore occurs once on each side, which exercises the order by absolute balance.
    JsonObject p{{"name", name}, {"balance", (i - 115) * 10}, {"customerNo", 100 + i}};
    // The multiples of 7 from 0 to 224 are tagged, 33 persons in all.
    if (i % 7 == 0) p["tags"] = JsonArray{"vip"};
    b.put(store::storeKey(store(), "persons"), p);
  }
  ASSERT_TRUE(b.commit());
  auto names = [](const JsonObject& view, std::string_view list) {
    std::vector<std::string> out;
    for (const auto& r : view.at(list).as_array()) out.emplace_back(jsonString(r.as_object(), "name"));
    return out;
  };
  // Without limits in the body the window has 100 persons, while the counts still cover all 230.
  auto first = call("accounting.parties");
  ASSERT_TRUE(first.at("ok").as_bool()) << toJsonText(first);
  EXPECT_EQ(first.at("count").to_number<double>(), 230);
  EXPECT_EQ(first.at("personsCount").to_number<double>(), 230);
  EXPECT_EQ(first.at("personsLimit").to_number<double>(), 100);
  ASSERT_EQ(first.at("persons").as_array().size(), 100u);
  EXPECT_EQ(names(first, "persons").front(), "Person 000");  // the largest balance either way
  EXPECT_EQ(names(first, "persons")[2], "Person 229");       // after Person 001, met first
  EXPECT_EQ(first.at("tags").as_array().size(), 1u);

  // From offset 200 only 30 of the 230 are left, so the window is shorter than its limit.
  auto last = call("accounting.parties", R"({"personsOffset":200,"personsLimit":100})");
  ASSERT_EQ(last.at("persons").as_array().size(), 30u);
  EXPECT_EQ(names(last, "persons").back(), "Person 115");  // balance 0 last

  // Search and tag before the window: "person 01" is 010..019, of them 014 carries the tag.
  auto searched = call("accounting.parties", R"({"q":"person 01","personsOffset":8})");
  EXPECT_EQ(searched.at("personsCount").to_number<double>(), 10);
  EXPECT_EQ(searched.at("persons").as_array().size(), 2u);
  // The order follows the absolute balances 1150, 1090, 1080, 1020 and 1010, so payables and
  // receivables alternate.
  auto tagged = call("accounting.parties", R"({"tag":"vip","personsLimit":5})");
  EXPECT_EQ(tagged.at("personsCount").to_number<double>(), 33);
  EXPECT_EQ(names(tagged, "persons"),
            (std::vector<std::string>{"Person 000", "Person 224", "Person 007", "Person 217", "Person 014"}));
  auto both = call("accounting.parties", R"({"tag":"vip","q":"person 01"})");
  EXPECT_EQ(names(both, "persons"), std::vector<std::string>{"Person 014"});

  // The debtors report: one window of its 229 rows, the totals of all of them.
  auto debtors = call("accounting.parties", R"({"debtorsOffset":220,"debtorsLimit":20})").at("debtors").as_object();
  EXPECT_EQ(debtors.at("count").to_number<double>(), 229);
  EXPECT_EQ(debtors.at("offset").to_number<double>(), 220);
  EXPECT_EQ(debtors.at("rows").as_array().size(), 9u);
  EXPECT_EQ(toJsonText(debtors.at("totalReceivable")), "65550");  // 10 × (1 + … + 114)
  EXPECT_EQ(toJsonText(first.at("debtors").at("totalReceivable")), "65550");

  // The forms' name choices come by search, a few at a time.
  auto offered = call("accounting.names", R"({"q":"person 00"})").at("names").as_array();
  EXPECT_EQ(offered.size(), 10u);
  // An empty search offers no names at all, not the whole list.
  EXPECT_TRUE(call("accounting.names", R"({"q":""})").at("names").as_array().empty());
}

// The list view numbers a new customer once and writes nothing on the loads after; the
// CSV export (a long read on its own connection) is the report of every record.
TEST_F(BooksApi, PartiesViewNumbersOnceAndTheCsvIsTheWholeReport) {
  store::Batch b(store());
  // Sara has no customer number and Reza holds 100, so the first load of the parties view gives
  // her 101.
  b.put(store::storeKey(store(), "persons"), JsonObject{{"name", "Sara"}, {"balance", 50}});
  b.put(store::storeKey(store(), "persons"), JsonObject{{"name", "Reza"}, {"balance", -20}, {"customerNo", 100}});
  // This debt matches Sara's balance of 50. The purchase below leaves 30 - 10 = 20 unpaid, which
  // matches Reza's -20 and, being dated today, falls in the first age bucket.
  b.put(store::storeKey(store(), "debts"), JsonObject{{"id", "d1"},
                                                      {"person", "Sara"},
                                                      {"kind", "receivable"},
                                                      {"amount", 50},
                                                      {"jalaliDate", "1403/01/01"}});
  b.put(store::storeKey(store(), "transactions"), JsonObject{{"id", "t1"},
                                                             {"person", "Reza"},
                                                             {"kind", "in"},
                                                             {"amount", 30},
                                                             {"cash", 10},
                                                             {"jalaliDate", i18n::todayJalali()}});
  ASSERT_TRUE(b.commit());
  ASSERT_TRUE(call("accounting.parties").at("ok").as_bool());
  auto sara = store().getRecord(store::storeKey(store(), "persons"), "Sara");
  ASSERT_TRUE(sara);
  EXPECT_EQ(toJsonText(sara->at("customerNo")), "101");
  // The first load has already stored the number, so a second load must leave the write sequence
  // where it is.
  std::uint64_t writes = store().writeSequence();
  auto again = call("accounting.parties");
  EXPECT_EQ(store().writeSequence(), writes);
  EXPECT_EQ(again.at("debtors").at("count"), 2);

  auto csv = call("accounting.debtorsCsv");
  ASSERT_TRUE(csv.at("ok").as_bool()) << toJsonText(csv);
  // The lists are given by position and all have the same type, so a swapped pair would still
  // compile. The order has to follow the members of Movements.
  Movements all{read("transactions"), read("service_sales"), read("payments"),
                read("debts"),        read("cheques"),       read("installments")};
  // The expected text is computed here from the stored records, so the export has to agree with
  // the report byte for byte.
  EXPECT_EQ(jsonString(csv, "text"), debtorsCsv(debtorsReport(loadPersons(read("persons")), all, i18n::todayJalali())));
  EXPECT_NE(jsonString(csv, "text").find("Reza,payable,-20,20,0,0,0,"), std::string::npos);
  // The role applies to the export as well: once it is set, the call that succeeded above is
  // refused.
  ASSERT_TRUE(locks::writeLocalRole(store(), true));
  EXPECT_FALSE(call("accounting.debtorsCsv").at("ok").as_bool());
}

}  // namespace
}  // namespace veldo::accounting
