// The books' running figures against the reference: the debtors report, the last
// activities and the need to renumber, computed from the figures the store keeps, must
// equal what the pure functions give over every record, after any sequence of writes.
#include "accounting/books_figures.hpp"

#include <gtest/gtest.h>

#include <random>

#include "accounting/customer_numbers.hpp"
#include "accounting/party_moves.hpp"
#include "accounting/persons.hpp"
#include "core/i18n/dates.hpp"
#include "core/store/keys.hpp"
#include "core/store/read_connection.hpp"
#include "core/store/test_support.hpp"

namespace veldo::accounting {
namespace {

using store::testing::obj;

// A fixed day keeps the ages, and so the buckets, the same whenever the tests run.
constexpr std::string_view kToday = "1403/06/01";

// Negative n gives a day in the future.
std::string daysAgo(int n) { return *i18n::addDays(kToday, -n); }

// Writes a report as text, so that one comparison covers the rows, their order, every bucket and
// the totals, and a failure prints both sides. Six decimals are enough to show a difference of one
// cent.
std::string show(const DebtorsReport& r) {
  std::string out;
  auto money = [](double v) { return std::to_string(v); };
  for (const auto& d : r.rows)
    out += d.name + " " + money(d.balance) + " [" + money(d.aging.b0) + " " + money(d.aging.b1) + " " +
           money(d.aging.b2) + " " + money(d.aging.b3) + " | " + money(d.aging.lots) + "] " + d.lastActivity + "\n";
  return out + "totals " + money(r.b0) + " " + money(r.b1) + " " + money(r.b2) + " " + money(r.b3) + " " +
         money(r.totalReceivable);
}

class BooksFigures : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The figures have to be kept before the first write, so that every later one passes through
    // them.
    ASSERT_TRUE(keepBooksFigures(store()));
  }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  // The lists fill the fields of Movements by position, so their order here must follow that
  // struct.
  Movements all() {
    return {store().readList(key("transactions")), store().readList(key("service_sales")),
            store().readList(key("payments")),     store().readList(key("debts")),
            store().readList(key("cheques")),      store().readList(key("installments"))};
  }
  JsonArray persons() { return loadPersons(store().readList(key("persons"))); }
  // The report from the figures and from every record, and the same through a reader.
  void expectSameAsRecords(const std::string& why) {
    // Must run after the commit: the records, the figures and the separate reader are all read
    // from what is stored.
    auto figures = readPartyFigures(store(), "main", kToday);
    ASSERT_TRUE(figures) << why;
    Movements moves = all();
    EXPECT_EQ(show(debtorsReport(persons(), *figures, kToday)), show(debtorsReport(persons(), moves, kToday))) << why;
    // Compared on its own, because the report shows activity only for the persons in its rows.
    EXPECT_EQ(figures->last, lastActivities(moves)) << why;
    // A second connection to the same file covers the other overload of readPartyFigures.
    auto db = store::ReadConnection::open(store().path());
    ASSERT_TRUE(db);
    db->read([&] {
      auto read = readPartyFigures(*db, "main", kToday);
      // A failed ASSERT leaves only this lambda, and those above leave only the helper; the
      // calling test goes on unless it checks for failure itself.
      ASSERT_TRUE(read);
      EXPECT_EQ(show(debtorsReport(persons(), *read, kToday)), show(debtorsReport(persons(), *figures, kToday)));
    });
  }
};

// Each case writes its records into a fresh workspace; the report from the figures must
// be the one debtorsReport gives over the records.
TEST_F(BooksFigures, TheDebtorsReportFromTheFiguresIsTheOneFromTheRecords) {
  struct Case {
    const char* name;
    const char* persons;
    std::vector<std::pair<const char*, std::string>> records;  // store, record
  };
  // The days lie on both sides of the 90-day cut that readFigures uses: 100 days ago falls into
  // the summed older days, while 80, 70, 45, 20 and 10 are read singly.
  const std::string d100 = daysAgo(100), d45 = daysAgo(45), d10 = daysAgo(10), d80 = daysAgo(80), d20 = daysAgo(20),
                    d70 = daysAgo(70), future = *i18n::addDays(kToday, 3);
  // The balances are written by hand beside the movements. In the second case a debt of 1000 less
  // a payment of 400 on the same day leaves 600. In the fourth, the debts at 91 and 90 days sit on
  // either side of the cut, so an error of one day there would move 100 or 50 into the wrong part.
  const std::vector<Case> cases = {
      {"oldest lots consumed first, refunds and purchases, cheques and plans",
       R"([{"name":"Sara","balance":300},{"name":"Reza","balance":-240},{"name":"Nobody","balance":0}])",
       {{"debts", R"({"id":"d1","person":"Sara","kind":"receivable","amount":500,"jalaliDate":")" + d100 + R"("})"},
        {"debts", R"({"id":"d2","person":"Sara","kind":"receivable","amount":300,"jalaliDate":")" + d10 + R"("})"},
        {"payments", R"({"id":"p1","person":"Sara","direction":"receive","amount":600,"jalaliDate":")" +
                         std::string(kToday) + R"("})"},
        {"transactions",
         R"({"id":"t1","person":" Sara ","kind":"out","amount":100,"cash":-20,"jalaliDate":")" + d45 + R"("})"},
        {"transactions",
         R"({"id":"t2","person":"Sara","kind":"out","amount":999,"refunded":true,"jalaliDate":")" + d45 + R"("})"},
        {"transactions",
         R"({"id":"t3","person":"Reza","kind":"in","amount":250,"cash":50,"jalaliDate":")" + d70 + R"("})"},
        {"cheques", R"({"id":"c1","person":"Reza","kind":"received","amount":30,"status":"bounced","jalaliDate":")" +
                        d80 + R"(","dueDate":")" + d20 + R"("})"},
        {"installments", R"({"id":"i1","person":"Reza","kind":"payable","grand":40,"jalaliDate":"garbage"})"}}},
      {"a debt paid on its own day, a payment first in the list",
       R"([{"name":"Sara","balance":600}])",
       {{"payments", R"({"id":"p1","person":"Sara","direction":"receive","amount":400,"jalaliDate":"1403/06/01"})"},
        {"debts", R"({"id":"d1","person":"Sara","kind":"receivable","amount":1000,"jalaliDate":"1403/06/01"})"}}},
      {"overpaid then owing again: what the early payment could not use is dropped",
       R"([{"name":"Ali","balance":150.5}])",
       {{"payments", R"({"id":"p1","person":"Ali","direction":"receive","amount":900,"jalaliDate":")" + d100 + R"("})"},
        {"transactions",
         R"({"id":"t1","person":"Ali","kind":"out","amount":100.25,"cash":0,"jalaliDate":")" + d80 + R"("})"},
        {"service_sales", R"({"id":"s1","person":"Ali","amount":80.25,"cash":30,"jalaliDate":")" + d20 + R"("})"},
        {"payments", R"({"id":"p2","person":"Ali","direction":"pay","amount":0.01,"jalaliDate":")" + d10 + R"("})"}}},
      {"movements one way only: old, recent, undated and future days",
       R"([{"name":"Sara","balance":900},{"name":"Reza","balance":-60},{"name":"Ali","balance":10}])",
       {{"debts", R"({"id":"d1","person":"Sara","kind":"receivable","amount":500,"jalaliDate":")" + d100 + R"("})"},
        {"debts",
         R"({"id":"d2","person":"Sara","kind":"receivable","amount":100,"jalaliDate":")" + daysAgo(91) + R"("})"},
        {"debts",
         R"({"id":"d3","person":"Sara","kind":"receivable","amount":50,"jalaliDate":")" + daysAgo(90) + R"("})"},
        {"transactions",
         R"({"id":"t1","person":"Sara","kind":"out","amount":200,"cash":0,"jalaliDate":")" + d45 + R"("})"},
        {"debts", R"({"id":"d4","person":"Sara","kind":"receivable","amount":30,"jalaliDate":"?"})"},
        {"debts", R"({"id":"d5","person":"Sara","kind":"receivable","amount":20,"jalaliDate":")" + future + R"("})"},
        {"transactions",
         R"({"id":"t2","person":"Reza","kind":"in","amount":60,"cash":0,"jalaliDate":")" + d100 + R"("})"},
        {"payments", R"({"id":"p1","person":"Ali","direction":"receive","amount":10,"jalaliDate":")" + d10 + R"("})"}}},
      {"recovered and issued cheques, a future date, undated records that count as today",
       R"([{"name":"Mina","balance":-75},{"name":"Omid","balance":20},{"name":"","balance":5}])",
       {{"cheques", R"({"id":"c1","person":"Mina","kind":"issued","amount":50,"status":"recovered","jalaliDate":")" +
                        d100 + R"(","dueDate":")" + d45 + R"(","recoveredAt":")" + d10 + R"("})"},
        {"cheques", R"({"id":"c2","person":"Mina","kind":"issued","amount":25,"status":"bounced","jalaliDate":")" +
                        d70 + R"(","dueDate":"x"})"},
        {"debts", R"({"id":"d1","person":"Mina","kind":"payable","amount":100,"jalaliDate":")" + future + R"("})"},
        {"debts", R"({"id":"d2","person":"Omid","kind":"receivable","amount":20})"},
        {"installments", R"({"id":"i1","person":"Omid","kind":"receivable","grand":15,"jalaliDate":")" + d20 + R"("})"},
        {"transactions", R"({"id":"t1","kind":"out","amount":5,"cash":0,"jalaliDate":")" + d10 + R"("})"},
        {"transactions",
         R"({"id":"t2","person":"Omid","kind":"out","productId":"x","qty":1,"jalaliDate":")" + future + R"("})"}}},
  };
  // The cases share one store, so what a case leaves behind in the figures would show up in the
  // next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying and refilling go into one batch. Ids such as d1 and p1 come back in several cases,
    // so the old records must be taken out of the figures before the new ones count.
    store::Batch wipe(store());
    for (std::string_view s : kPartyMoveStores) wipe.writeJson(key(s), JsonArray{});
    wipe.writeJson(key("persons"), parseJsonText(c.persons)->as_array());
    // The records are put one by one while the persons are written as a whole list, so both ways
    // of writing are used.
    for (const auto& [s, record] : c.records) wipe.put(key(s), obj(record));
    ASSERT_TRUE(wipe.commit());
    expectSameAsRecords(c.name);
  }
}

// A random run of puts, edits, removals and whole-list writes: after each, the figures
// are what the records say, and a rebuild from the records leaves the same report.
TEST_F(BooksFigures, FiguresFollowEveryKindOfWrite) {
  // The fixed seed gives the same run each time, so a failing step can be repeated.
  std::mt19937 rng(17);
  // Gives 0 to n - 1. n must not be 0, which is why an empty list is never picked from below.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // " Sara" differs from "Sara" only by its leading space, so figures and records must treat such
  // names alike.
  const std::vector<std::string> names = {"Sara", "Reza", "Ali", " Sara", "Mina"};
  const std::vector<std::string> stores(kPartyMoveStores.begin(), kPartyMoveStores.end());
  // Each record carries the common fields, used by its store or not. Its day runs from 5 days
  // ahead to 124 days ago, across the 90-day cut, and about one in twelve cannot be read. The
  // amount runs from 0 to 487.5, so movements of nothing occur too.
  auto record = [&](std::string_view s, int id) {
    JsonObject r{{"id", "r" + std::to_string(id)},
                 {"person", names[pick(static_cast<int>(names.size()))]},
                 {"jalaliDate", pick(12) == 0 ? std::string("bad") : daysAgo(pick(130) - 5)},
                 {"amount", pick(40) * 12.5},
                 {"cash", pick(3) == 0 ? pick(20) * 10.0 : 0.0}};
    if (s == "transactions") r["kind"] = pick(4) == 0 ? "in" : "out";
    if (s == "transactions" && pick(10) == 0) r["refunded"] = true;
    if (s == "payments") r["direction"] = pick(2) ? "pay" : "receive";
    if (s == "debts" || s == "installments") r["kind"] = pick(3) ? "receivable" : "payable";
    if (s == "installments") r["grand"] = pick(30) * 7.0;
    // The status is drawn apart from recoveredAt, so a recovered cheque may lack that date and
    // another may carry it.
    if (s == "cheques") {
      r["kind"] = pick(2) ? "issued" : "received";
      r["status"] = std::vector<std::string>{"", "bounced", "recovered"}[static_cast<std::size_t>(pick(3))];
      r["dueDate"] = daysAgo(pick(60));
      if (pick(2)) r["recoveredAt"] = daysAgo(pick(30));
    }
    return r;
  };
  // Counts up and is never reused, so a new record cannot replace an old one by accident.
  int nextId = 0;
  for (int step = 0; step < 120; ++step) {
    store::Batch b(store());
    // Balances either way, so both directions age.
    JsonArray persons;
    // Gives -200, -100, 0, 100 or 200.
    for (std::size_t i = 0; i < names.size(); ++i)
      persons.push_back(JsonObject{{"name", names[i]}, {"balance", (pick(5) - 2) * 100.0}});
    b.writeJson(key("persons"), persons);
    std::string s = stores[static_cast<std::size_t>(pick(static_cast<int>(stores.size())))];
    // Out of ten draws, 0 to 4 add a record, 5 and 6 edit one, 7 and 8 remove one, and 9 writes
    // the whole list again.
    int op = pick(10);
    // Read before the batch commits, so an id taken from it still exists when the edit or the
    // removal is applied.
    auto existing = store().readList(key(s));
    // An empty list always gets a new record, as the other branches need one to work on.
    if (op < 5 || existing.empty()) {
      b.put(key(s), record(s, nextId++), store::Place::Front);
    } else if (op < 7) {  // an edit of a record already there
      // The 0 is a placeholder, replaced by the picked id on the next line. Everything else is
      // drawn anew, so an edit can change person, day and amount at once, and the figures must
      // take from one row and add to another.
      JsonObject r = record(s, 0);
      r["id"] = existing[static_cast<std::size_t>(pick(static_cast<int>(existing.size())))].at("id");
      b.put(key(s), r);
    } else if (op < 9) {
      b.remove(
          key(s),
          jsonString(existing[static_cast<std::size_t>(pick(static_cast<int>(existing.size())))].as_object(), "id"));
    } else {  // the whole list written again, one record dropped
      // The records left are written again unchanged, and only the dropped one may alter the
      // figures.
      existing.erase(existing.begin());
      b.writeJson(key(s), existing);
    }
    ASSERT_TRUE(b.commit());
    expectSameAsRecords("step " + std::to_string(step));
    // Later steps build on the same store, so going on after a mismatch would only repeat it.
    // Stopping here leaves the first bad step as the last one reported.
    if (HasFailure()) return;
  }
  // The report as 120 steps of differences have left it, held against the one after building the
  // figures from the records.
  auto kept = show(debtorsReport(persons(), *readPartyFigures(store(), "main", kToday), kToday));
  // The name must be the one keepBooksFigures registers.
  ASSERT_TRUE(store().rebuildFigures("accounting.books"));
  EXPECT_EQ(show(debtorsReport(persons(), *readPartyFigures(store(), "main", kToday), kToday)), kept);
}

// The figures say a renumbering is needed exactly when renumberCustomers would change the
// persons.
TEST_F(BooksFigures, RenumberingIsNeededExactlyWhenItWouldChangeAPerson) {
  // No expected answers are listed: renumberCustomers itself gives them, so a change to its rules
  // that numberHeld does not follow fails here.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"numbered", R"([{"name":"A","customerNo":100},{"name":"B","customerNo":205}])"},
      {"repeated", R"([{"name":"A","customerNo":100},{"name":"B","customerNo":100}])"},
      {"missing", R"([{"name":"A","customerNo":100},{"name":"B"}])"},
      {"below 100", R"([{"name":"A","customerNo":99}])"},
      {"written as a decimal", R"([{"name":"A","customerNo":120.0}])"},
      {"a fraction", R"([{"name":"A","customerNo":120.5}])"},
      {"as text", R"([{"name":"A","customerNo":"120"}])"},
      {"too large", R"([{"name":"A","customerNo":1000000000000}])"},
      {"empty", "[]"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Each case replaces the list of the one before, so counts must fall as well as rise: after
    // "repeated" 100 is held twice, and "missing" brings it down to one and adds one under 0.
    ASSERT_TRUE(store().writeJson(key("persons"), *parseJsonText(text)));
    JsonArray loaded = persons();
    // An empty optional equals neither true nor false, so figures that are not kept fail here as
    // well.
    EXPECT_EQ(customersNeedNumbers(store(), "main"), renumberCustomers(loaded) != loaded);
  }
  // Fixed one record at a time.
  ASSERT_TRUE(store().writeJson(key("persons"), *parseJsonText(R"([{"name":"A","customerNo":100},{"name":"B"}])")));
  // B comes without an id and must replace the B already there: the count under 0 then falls from
  // one to none. Were it added beside the old one, a renumbering would still be needed.
  store::Batch b(store());
  b.put(key("persons"), obj(R"({"name":"B","customerNo":101})"));
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(customersNeedNumbers(store(), "main"), false);
}

// This store never calls keepBooksFigures, so kept finds no entry for the books.
TEST_F(BooksFigures, AStoreThatKeepsNoFiguresSaysSo) {
  auto other = store::Store::open(dir_ + "/other.db");
  ASSERT_TRUE(other);
  EXPECT_FALSE(readPartyFigures(*other, "main", kToday));
  // Tests that there is no value: an optional holding false would count as true here and fail.
  EXPECT_FALSE(customersNeedNumbers(*other, "main"));
}

}  // namespace
}  // namespace veldo::accounting
