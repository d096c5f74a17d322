/*
 * Tests the club figures that are kept in the store against the same figures counted from the
 * records. The describe helpers turn each side into text, so one string comparison covers
 * customers, visits, items, growth and coupons together. ClubKept sets up a store with the figures
 * kept, seeds a few records and offers small helpers to change them and to call the registered
 * views. Its two table-driven tests apply their steps one after another to the same store, so each
 * step starts from what the former ones left. The plain tests below it need no store: they check
 * how one record is read, that removal undoes adding, and how ties between items are broken.
 */
#include "crm/club_digest.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_stack.hpp"
#include "crm/campaigns_api.hpp"
#include "crm/club_api.hpp"
#include "crm/club_query.hpp"
#include "crm/tools_api.hpp"

namespace veldo::crm {
namespace {

// std::to_string prints a double with six decimals, so 12.5 becomes 12.500000 and two sums that
// differ only beyond the sixth decimal compare equal.
std::string money(double v) { return std::to_string(v); }

// The map iterates in name order, so the text does not depend on the order in which the records
// were counted. Menu orders are not written here, since the recount it is compared with is given
// none.
std::string describe(const std::map<std::string, CustomerFigures, std::less<>>& customers) {
  std::string out;
  for (const auto& [name, c] : customers)
    out += name + ": " + money(c.totals.total) + " x" + std::to_string(c.totals.count) + " last " + c.totals.last +
           " first " + c.first + " ch " + std::to_string(c.instore) + "/" + std::to_string(c.pos) + " rec " +
           std::to_string(c.records) + "\n";
  return out;
}

std::string describe(const std::vector<ClubFigures::GrowthMonth>& growth) {
  std::string out;
  for (const auto& m : growth)
    out += "growth " + m.key + " " + std::to_string(m.fresh) + "/" + std::to_string(m.active) + "\n";
  return out;
}

std::string describe(const std::vector<CouponUse>& uses) {
  std::string out;
  for (const auto& u : uses)
    out += "coupon " + u.code + " " + std::to_string(u.uses) + " " + money(u.sales) + " " + money(u.discount) + "\n";
  return out;
}

// Everything the club's views read of the kept figures, written out so that two states
// can be compared whole.
std::string describeKept(store::Store& st, const std::vector<std::string>& months) {
  // Read once and used twice: for the customer lines and for clubGrowth. The queries in the loop
  // ask for one customer at a time and so must agree with this read of all of them.
  auto customers = clubCustomers(st);
  std::string out = describe(customers);
  for (const auto& [name, c] : customers) {
    auto v = clubVisitStats(st, name);
    out += "visits " + name + " " + std::to_string(v.visits) + " " + v.last + " gap " + std::to_string(v.averageGap) +
           "\n";
    out += "items " + name + ":";
    for (const auto& [item, n] : clubItemCounts(st, name)) out += " " + item + "=" + std::to_string(n);
    out += "\n";
    if (auto fav = clubFavouriteItem(st, name, i18n::Lang::en))
      out += "favourite " + fav->name + " " + std::to_string(fav->count) + "\n";
    // A cross-check inside the kept figures. The recount has no such line, so a mismatch between
    // the single read and the full read makes the two texts differ and names the customer.
    auto one = clubCustomer(st, name);
    if (one.totals.total != c.totals.total || one.records != c.records) out += "one customer differs: " + name + "\n";
  }
  // These lines come after all the customer blocks; describeRecount has to keep the same order for
  // the texts to match.
  for (const auto& [name, item] : clubTopItems(st, i18n::Lang::en)) out += "top " + name + " " + item + "\n";
  out += describe(clubGrowth(st, customers, months));
  out += describe(clubCouponUses(st));
  return out;
}

// The same read off the records in memory, by the list helpers that count whole lists.
std::string describeRecount(const JsonArray& transactions, const JsonArray& serviceSales, const JsonArray& products,
                            const std::vector<std::string>& months) {
  // Menu orders and persons are passed empty, so the counts come from transactions and service
  // sales alone. Products are needed because items are counted under the product's name.
  ClubFigures f = clubFigures(transactions, serviceSales, {}, products, {}, months);
  std::map<std::string, CustomerFigures, std::less<>> customers(f.customers().begin(), f.customers().end());
  std::string out = describe(customers);
  for (const auto& [name, c] : customers) {
    auto v = visitStats(f.visits(), name);
    out += "visits " + name + " " + std::to_string(v.visits) + " " + v.last + " gap " + std::to_string(v.averageGap) +
           "\n";
    out += "items " + name + ":";
    // Counts are listed in the order of the items map, by name; the text built from clubItemCounts
    // must come out in that same order.
    for (const auto& [item, n] : c.items) out += " " + item + "=" + std::to_string(n);
    out += "\n";
    // An empty name means the customer has no counted item, and no line is written. A non-empty
    // one is a key of c.items, which is why at() can be used.
    if (std::string top = topItemOf(c.items, i18n::Lang::en); !top.empty())
      out += "favourite " + top + " " + std::to_string(c.items.at(top)) + "\n";
  }
  // A second pass over the customers, not part of the first, because describeKept writes its top
  // lines only after the last customer.
  for (const auto& [name, c] : customers)
    if (std::string top = topItemOf(c.items, i18n::Lang::en); !top.empty()) out += "top " + name + " " + top + "\n";
  out += describe(f.growth());
  // Coupon uses are counted straight from the transactions, as ClubFigures gives no coupon figures
  // to read.
  out += describe(couponStats(transactions));
  return out;
}

// Everything in-memory figures hold, written out so that two can be compared whole.
std::string describe(const ClubFigures& f) {
  // Besides the totals this writes the menu count and, for each date, the records of any amount
  // and the paid ones, so a count left behind by remove shows up. A day visited twice appears
  // once, since the visits are sets of dates.
  std::string out;
  for (const auto& [name, c] : f.customers()) {
    out += name + ": " + std::to_string(c.totals.total) + " x" + std::to_string(c.totals.count) + " last " +
           c.totals.last + " first " + c.first + " ch " + std::to_string(c.instore) + "/" + std::to_string(c.pos) +
           "/" + std::to_string(c.menu) + " rec " + std::to_string(c.records) + " items";
    for (const auto& [item, n] : c.items) out += " " + item + "=" + std::to_string(n);
    out += " dates";
    for (const auto& [date, n] : c.dates)
      out += " " + date + "=" + std::to_string(n.any) + "/" + std::to_string(n.paid);
    out += "\n";
  }
  for (const auto& [name, dates] : f.visits()) {
    out += "visits " + name + ":";
    for (const auto& d : dates) out += " " + d;
    out += "\n";
  }
  for (const auto& m : f.growth())
    out += "growth " + m.key + " " + std::to_string(m.fresh) + "/" + std::to_string(m.active) + "\n";
  return out;
}

// A store whose club figures are kept, with the views of a running program over it.
class ClubKept : public store::testing::StoreTest {
 protected:
  // The keeper is set up before the first record is written, so the seed data already goes through
  // it. English is made current because describeKept asks for favourites and top items in English.
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(keepClubFigures(store()));
    i18n::setCurrentLang(i18n::Lang::en);
    registerClubApi(registry_);
    registerToolsApi(registry_);
    registerCampaignsApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    write("persons", R"([{"name":"Sara","balance":0,"customerNo":100},{"name":"Ali","balance":0,"customerNo":101}])");
    write("products", R"([{"id":"tea","name":"Tea"},{"id":"cake","name":"Cake"}])");
    write("coupons", R"([{"id":"GIFT","kind":"amount","v":5,"active":true}])");
    // Sara starts with two teas for 500 + 300 = 800 and one use of GIFT, Ali with one cake for
    // 200. The expected values in EveryChangeShowsInTheNextView build on these numbers.
    write("transactions", R"([
      {"id":"t1","kind":"out","person":"Sara","amount":500,"productId":"tea","jalaliDate":"1402/12/01","coupon":"GIFT"},
      {"id":"t2","kind":"out","person":"Sara","amount":300,"productId":"tea","jalaliDate":"1402/12/05"},
      {"id":"t3","kind":"out","person":"Ali","amount":200,"productId":"cake","jalaliDate":"1402/12/02"}])");
  }
  void TearDown() override {
    // The context was made from store(), so it is dropped before the base class takes the store
    // down.
    ctx_.reset();
    StoreTest::TearDown();
  }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  // Replaces the whole list under the key, whereas put and drop change single records. A failed
  // ASSERT leaves only this helper, so the calling test runs on with the failure recorded.
  void write(std::string_view name, std::string_view json) {
    ASSERT_TRUE(store().writeJson(key(name), *parseJsonText(json)));
  }
  // A record whose id is already in the list takes the place of the old one. The refund and the
  // moved sales in the steps below rely on that to change t1, t2 and t3.
  void put(std::string_view name, std::string_view record) {
    store::Batch b(store());
    b.put(key(name), store::testing::obj(record), store::Place::Front);
    ASSERT_TRUE(b.commit());
  }
  void drop(std::string_view name, std::string_view identity) {
    store::Batch b(store());
    b.remove(key(name), identity);
    ASSERT_TRUE(b.commit());
  }
  // Uses EXPECT because an ASSERT can only stand in a function that returns void. After a refused
  // call the test goes on with the reply that came back.
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    auto reply = registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
    EXPECT_TRUE(reply.at("ok").as_bool()) << name << " " << toJsonText(reply);
    return reply;
  }
  // Covers every date the recount steps write, from 1402/09/09 to 1403/01/02, so each dated sale
  // falls in a month that growth reports.
  std::vector<std::string> months() { return {"1402/09", "1402/10", "1402/11", "1402/12", "1403/01"}; }
  std::string kept() { return describeKept(store(), months()); }
  // Reads the lists back from the store instead of keeping a copy in the test, so the recount sees
  // exactly what the last commit left there.
  std::string recount() {
    return describeRecount(store().readList(key("transactions")), store().readList(key("service_sales")),
                           store().readList(key("products")), months());
  }

  // What the three views show of Sara and of the coupon.
  struct Seen {
    double total = 0;
    std::string favourite, tag, lastMonth;
    std::int64_t couponUses = 0;
    std::size_t persons = 0;  // the stamp list has a row per person
  };
  // Goes through the registered calls, not the query functions, so it sees what a user of the
  // views would. A field whose row is not found keeps its default of 0 or empty, which then fails
  // the comparison with the step.
  Seen seen() {
    Seen s;
    auto view = call("club.view");
    for (const auto& v : view.at("top").as_array())
      if (jsonString(v.as_object(), "name") == "Sara") {
        s.total = v.at("total").to_number<double>();
        s.favourite = jsonString(v.at("favourite").as_object(), "name");
      }
    // The last growth row is the current month, so this value moves when the test clock passes
    // into a new one.
    s.lastMonth = jsonString(view.at("growth").as_array().back().as_object(), "key");
    auto profile = call("crm.autoProfile");
    for (const auto& v : profile.at("rows").as_array())
      if (jsonString(v.as_object(), "person") == "Sara") s.tag = jsonString(v.as_object(), "tag");
    auto coupons = call("crm.coupons");
    for (const auto& v : coupons.at("coupons").as_array())
      if (jsonString(v.as_object(), "code") == "GIFT") s.couponUses = v.at("uses").to_number<std::int64_t>();
    s.persons = call("crm.stamps").at("rows").as_array().size();
    return s;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

// The steps build on each other and cannot be reordered: the refund expects the service sale
// before it, and the undo needs the merge to be the latest undoable change. The step that moves
// the clock 30 days ahead leaves it there, so the one after it still expects 1403/01.
TEST_F(ClubKept, EveryChangeShowsInTheNextView) {
  struct Step {
    const char* what;
    std::function<void()> change;
    double total;
    const char* favourite;
    std::int64_t couponUses;
    const char* lastMonth;
    // Most steps leave the two seeded persons alone; only those that merge or add a person state
    // another number.
    std::size_t persons = 2;
  };
  const Step steps[] = {
      {"as written", [] {}, 800, "Tea", 1, "1402/12"},
      {"a sale with the coupon",
       [&] {
         // 800 + 1000 = 1800 and GIFT is used a second time. Tea stays the favourite with two
         // sales against one cake, since the favourite goes by the number of sales and not by the
         // money.
         put("transactions", R"({"id":"t4","kind":"out","person":"Sara","amount":1000,"productId":"cake",)"
                             R"("jalaliDate":"1402/12/10","coupon":"GIFT"})");
       },
       1800, "Tea", 2, "1402/12"},
      {"two more cakes",
       [&] {
         // Two sales of 10 bring the total to 1820 and the cakes to three against two teas, which
         // turns the favourite.
         put("transactions",
             R"({"id":"t5","kind":"out","person":"Sara","amount":10,"productId":"cake","jalaliDate":"1402/12/10"})");
         put("transactions",
             R"({"id":"t6","kind":"out","person":"Sara","amount":10,"productId":"cake","jalaliDate":"1402/12/10"})");
       },
       1820, "Cake", 2, "1402/12"},
      {"the product renamed",
       [&] { write("products", R"([{"id":"tea","name":"Tea"},{"id":"cake","name":"Cheesecake"}])"); }, 1820,
       "Cheesecake", 2, "1402/12"},
      {"a service sale",
       [&] { put("service_sales", R"({"id":"s1","person":"Sara","amount":30,"jalaliDate":"1402/12/11"})"); }, 1850,
       "Cheesecake", 2, "1402/12"},
      {"the couponed sale refunded",
       [&] {
         // Written under the id t1, so it changes the sale already there: 1850 - 500 = 1350. One
         // tea is left, and one use of GIFT, that of t4.
         put("transactions", R"({"id":"t1","kind":"out","person":"Sara","amount":500,"productId":"tea",)"
                             R"("jalaliDate":"1402/12/01","coupon":"GIFT","refunded":true})");
       },
       1350, "Cheesecake", 1, "1402/12"},
      {"Ali merged into Sara",
       [&] {
         // Ali's 200 moves over, 1350 + 200 = 1550, and the stamp list shrinks to one row. The
         // next step expects both to go back.
         call("crm.merge", R"({"source":"Ali","target":"Sara","finalName":"Sara","phone":"","customerNo":"",)"
                           R"("note":"","birthDate":""})");
       },
       1550, "Cheesecake", 1, "1402/12", 1},
      {"the merge undone", [&] { ASSERT_TRUE(ctx_->undo->undo().ok); }, 1350, "Cheesecake", 1, "1402/12"},
      {"a person added",
       [&] {
         // The new person has no sales, so only the number of stamp rows changes, from two to
         // three.
         write("persons",
               R"([{"name":"Sara","balance":0,"customerNo":100},{"name":"Ali","balance":0,"customerNo":101},)"
               R"({"name":"Bahar","balance":0,"customerNo":102}])");
       },
       1350, "Cheesecake", 1, "1402/12", 3},
      {"a new month", [&] { setTime(store::testing::kTestMs + 30LL * 24 * 3600 * 1000); }, 1350, "Cheesecake", 1,
       "1403/01", 3},
      {"a freshly started program",
       [&] {
         // A new context over the same store, with nothing carried over from the old one: the
         // figures must come out the same.
         ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
       },
       1350, "Cheesecake", 1, "1403/01", 3},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Run inside the trace, so a failure in the change itself is also reported under the step's
    // name.
    step.change();
    Seen s = seen();
    // Compared exactly, which works because all amounts in this test are whole numbers that a
    // double holds without rounding.
    EXPECT_EQ(s.total, step.total);
    EXPECT_EQ(s.favourite, step.favourite);
    // The profile tag is the name of the favourite item, so after the rename it must change along
    // with the one in the club view.
    EXPECT_EQ(s.tag, step.favourite);
    EXPECT_EQ(s.couponUses, step.couponUses);
    EXPECT_EQ(s.lastMonth, step.lastMonth);
    EXPECT_EQ(s.persons, step.persons);
  }
}

// Records added, changed, moved between customers, merged and removed: after each change
// the kept figures hold exactly what a recount holds, both the store's rebuild from the
// records and a count of the whole lists in memory.
TEST_F(ClubKept, FiguresAfterEachChangeEqualARecount) {
  // The returned function keeps a string_view and not the text, which suits the string literals
  // passed here. A temporary string would be gone by the time the step runs.
  const auto sale = [&](std::string_view record) { return [this, record] { put("transactions", record); }; };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // Every step changes the store the former one left, so an id such as t7 or s1 has to be added
  // before it can be dropped. After the product steps the ids tea and cake are both named Green
  // tea, so sales of two products must count as one item.
  const Step steps[] = {
      {"a second sale on a day already visited",
       sale(R"({"id":"t7","kind":"out","person":"Sara","amount":40,"productId":"cake","jalaliDate":"1402/12/05"})")},
      {"that sale removed", [&] { drop("transactions", "t7"); }},
      {"the latest sale moved back in time",
       sale(R"({"id":"t2","kind":"out","person":"Sara","amount":300,"productId":"tea","jalaliDate":"1402/11/20"})")},
      {"the earliest sale moved to another customer",
       sale(
           R"({"id":"t1","kind":"out","person":"Ali","amount":500,"productId":"tea","jalaliDate":"1402/12/01","coupon":"GIFT"})")},
      {"a sale's amount set to 0",
       sale(R"({"id":"t3","kind":"out","person":"Ali","amount":0,"productId":"cake","jalaliDate":"1402/12/02"})")},
      {"a sale turned into a purchase from a supplier",
       sale(R"({"id":"t2","kind":"in","person":"Sara","amount":300,"productId":"tea","jalaliDate":"1402/11/20"})")},
      {"a coupon code changed, with a discount",
       sale(
           R"({"id":"t1","kind":"out","person":"Ali","amount":500,"productId":"tea","jalaliDate":"1402/12/01","coupon":"NEW","discount":12.5})")},
      {"a service sale, then a second on its day",
       [&] {
         // Two sales on one day make one visit date. When s1 is dropped in the next step the date
         // must stay, because s2 still holds it.
         put("service_sales", R"({"id":"s1","person":"Bahar","amount":30.25,"jalaliDate":"1402/10/03"})");
         put("service_sales", R"({"id":"s2","person":"Bahar","amount":0.5,"jalaliDate":"1402/10/03"})");
       }},
      {"a service sale removed", [&] { drop("service_sales", "s1"); }},
      {"every record of a customer removed",
       [&] {
         // Takes the last record of Bahar, who must then vanish from the figures rather than stay
         // with zeros. Removing t2 should change nothing, as it had already become a purchase from
         // a supplier.
         drop("service_sales", "s2");
         drop("transactions", "t2");
       }},
      {"the same record changed twice in one batch",
       [&] {
         // The second put changes the record the first one adds before anything is committed. Only
         // Ali's 7 on 1402/12/09 may be counted: a trace of Sara's 5 or of the month 1402/09 would
         // differ from the recount.
         store::Batch b(store());
         b.put(key("transactions"),
               store::testing::obj(R"({"id":"t8","kind":"out","person":"Sara","amount":5,"jalaliDate":"1402/09/09"})"),
               store::Place::Front);
         b.put(key("transactions"),
               store::testing::obj(R"({"id":"t8","kind":"out","person":"Ali","amount":7,"jalaliDate":"1402/12/09"})"));
         ASSERT_TRUE(b.commit());
       }},
      {"a product renamed",
       [&] { write("products", R"([{"id":"tea","name":"Cake"},{"id":"cake","name":"Cheesecake"}])"); }},
      {"a product renamed on its own", [&] { put("products", R"({"id":"tea","name":"Green tea","stock":3})"); }},
      {"its stock changed", [&] { put("products", R"({"id":"tea","name":"Green tea","stock":2})"); }},
      {"a product removed", [&] { drop("products", "cake"); }},
      {"a product of that id made again", [&] { put("products", R"({"id":"cake","name":"Green tea"})"); }},
      {"Ali merged into Sara",
       [&] {
         // A merge rewrites the name on several records at once. It runs while both products share
         // a name, so the item counts of the two customers are joined as well.
         call("crm.merge", R"({"source":"Ali","target":"Sara","finalName":"Sara","phone":"","customerNo":"",)"
                           R"("note":"","birthDate":""})");
       }},
      {"the merge undone", [&] { ASSERT_TRUE(ctx_->undo->undo().ok); }},
      {"a quick sale", sale(R"({"id":"t10","kind":"out","person":" Ali ","amount":12.345,"productId":"tea",)"
                            R"("jalaliDate":"1403/01/02","description":"Quick sale"})")},
      {"sales of another workspace",
       [&] {
         // Same list name and same customer, but another workspace. Neither the 99 nor the use of
         // GIFT may reach the figures, as the recount reads only the lists of main.
         store::Batch b(store());
         b.put(store::workspaceKey("other", "transactions"),
               store::testing::obj(R"({"id":"o1","kind":"out","person":"Sara","amount":99,"jalaliDate":"1402/12/03",)"
                                   R"("coupon":"GIFT"})"),
               store::Place::Front);
         ASSERT_TRUE(b.commit());
       }},
      {"the transactions written whole",
       [&] {
         // Replaces the list in one write, so all the earlier sales have to leave the figures and
         // only t9 remains. The step after it removes t9 by itself and leaves no sale at all.
         write("transactions", R"([{"id":"t9","kind":"out","person":"Sara","amount":9,"jalaliDate":"1402/12/12"}])");
       }},
      {"and changed a record at a time again", [&] { drop("transactions", "t9"); }},
  };
  // Checks the seed data first and stops there if it differs, since no later comparison would then
  // say anything about its own step.
  ASSERT_EQ(kept(), recount());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // Taken before the rebuild overwrites the figures. The comparison with the recount thus tests
    // the change as it was applied, and the one after the rebuild tests the rebuild.
    std::string now = kept();
    EXPECT_EQ(now, recount());
    ASSERT_TRUE(store().rebuildFigures(kClubFiguresKeeper));
    EXPECT_EQ(kept(), now);
  }
}

// The figures are in the file: a program started again reads them without a rebuild, and
// a change of stock alone writes none of them.
TEST_F(ClubKept, FiguresOutliveTheProgramAndIgnoreStock) {
  std::string before = kept();
  // The context goes before the store it was made from is reopened. The keeper is then set up
  // again on the reopened store, as in SetUp.
  ctx_.reset();
  reopen();
  ASSERT_TRUE(keepClubFigures(store()));
  EXPECT_EQ(kept(), before);
  write("products", R"([{"id":"tea","name":"Tea","stock":4},{"id":"cake","name":"Cake","stock":0}])");
  // The sale t2 as it was, with only a note added. Person, amount, product and date are unchanged,
  // so the figures must read the same.
  put("transactions", R"({"id":"t2","kind":"out","person":"Sara","amount":300,"productId":"tea",)"
                      R"("jalaliDate":"1402/12/05","note":"stock counted"})");
  EXPECT_EQ(kept(), before);
}

// What one record counts, by its kind of list and its fields.
TEST(ClubEntry, ReadsWhatARecordCounts) {
  const std::vector<std::string> titles = {"Quick sale"};
  struct Case {
    const char* list;
    const char* record;
    const char* person;
    std::int64_t cents;
    bool paid, pos;
    const char* product;
    const char* coupon;
    std::size_t visits;
  };
  // An amount becomes whole cents: 10.125 is 1012.5 cents and is expected as 1013. A free sale
  // keeps its person but counts no product and no visit. A coupon counts even when the sale names
  // nobody, but not once it is refunded. Names and descriptions are trimmed before use, so " Quick
  // sale " matches the title. A service sale ignores its productId, and a list that holds no sales
  // counts nothing at all.
  const Case cases[] = {
      {"transactions",
       R"({"kind":"out","person":" Sara ","amount":10.125,"productId":"tea","jalaliDate":"1402/12/01"})", "Sara", 1013,
       true, false, "tea", "", 1},
      {"transactions", R"({"kind":"out","person":"Sara","amount":0,"productId":"tea","jalaliDate":"1402/12/01"})",
       "Sara", 0, false, false, "", "", 0},
      {"transactions", R"({"kind":"out","amount":5,"coupon":"GIFT","discount":1.5})", "", 0, false, false, "", "GIFT",
       0},
      {"transactions", R"({"kind":"out","person":"Sara","amount":5,"coupon":"GIFT","refunded":true})", "", 0, false,
       false, "", "", 0},
      {"transactions", R"({"kind":"in","person":"Sara","amount":5,"jalaliDate":"1402/12/01"})", "", 0, false, false, "",
       "", 0},
      {"transactions", R"({"kind":"out","person":"Sara","amount":7,"description":" Quick sale "})", "Sara", 700, true,
       true, "", "", 0},
      {"service_sales", R"({"person":"Ali","amount":3,"jalaliDate":"1402/12/02","productId":"tea"})", "Ali", 300, true,
       false, "", "", 1},
      {"persons", R"({"person":"Ali","amount":3,"jalaliDate":"1402/12/02"})", "", 0, false, false, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    ClubEntry e = clubEntryOf(c.list, store::testing::obj(c.record), titles);
    EXPECT_EQ(e.person, c.person);
    EXPECT_EQ(e.cents, c.cents);
    EXPECT_EQ(e.paid, c.paid);
    EXPECT_EQ(e.pos, c.pos);
    EXPECT_EQ(e.product, c.product);
    EXPECT_EQ(e.coupon, c.coupon);
    // Only the number of visits is compared, not their dates; a sale without a date is expected to
    // give none.
    EXPECT_EQ(e.visits.size(), c.visits);
  }
}

// Any record taken out again leaves the figures as if it had never been counted, whatever
// list it comes from and whatever it shares with the records left.
TEST(ClubFigures, RemovingARecordUndoesAddingIt) {
  const JsonArray products = parseJsonText(R"([{"id":"tea","name":"Tea"},{"id":"cake","name":"Cake"}])")->as_array();
  const JsonArray persons = parseJsonText(R"([{"name":"Sara","customerNo":100}])")->as_array();
  // The records overlap on purpose. The first two share a date and an item, the free sale holds
  // the earliest date, and the quick sale and a service sale fall on one day. One menu order finds
  // its customer by number, 100 being Sara, and the other by name.
  const std::vector<std::pair<std::string, std::string>> records = {
      {"transactions", R"({"kind":"out","person":"Sara","amount":10.1,"productId":"tea","jalaliDate":"1402/12/01"})"},
      {"transactions", R"({"kind":"out","person":" Sara ","amount":20.2,"productId":"tea","jalaliDate":"1402/12/01"})"},
      {"transactions", R"({"kind":"out","person":"Sara","amount":0,"productId":"cake","jalaliDate":"1402/11/30"})"},
      {"transactions",
       R"({"kind":"out","person":"Sara","amount":5,"productId":"cake","jalaliDate":"1402/12/20","description":"Quick sale"})"},
      {"transactions", R"({"kind":"out","person":"Ali","amount":7,"jalaliDate":"1402/10/01","refunded":true})"},
      {"service_sales", R"({"person":"Sara","amount":3,"jalaliDate":"1402/12/20"})"},
      {"service_sales", R"({"person":"Ali","amount":4})"},
      {"menuOrders", R"({"customer_no":100,"lines":[{"name":"Tea"},{"name":"Soup"}]})"},
      {"menuOrders", R"({"customer_name":"Reza","lines":[{"name":"Soup"}]})"},
  };
  const std::vector<std::string> months = {"1402/10", "1402/11", "1402/12"};
  // The expected text comes from figures that never saw the left-out record, so nothing here
  // depends on remove.
  auto figuresOf = [&](std::size_t without) {
    ClubFigures f(products, persons, months);
    for (std::size_t i = 0; i < records.size(); ++i)
      if (i != without) f.add(records[i].first, parseJsonText(records[i].second)->as_object());
    return describe(f);
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].second);
    ClubFigures f(products, persons, months);
    for (const auto& [list, text] : records) f.add(list, parseJsonText(text)->as_object());
    // Parsed afresh from the same text: remove has to work from an equal record, not from the very
    // object that was added.
    f.remove(records[i].first, parseJsonText(records[i].second)->as_object());
    EXPECT_EQ(describe(f), figuresOf(i));
  }
}

// The favourite among equal counts follows the language's order.
TEST(ClubFigures, TopItemBreaksTiesAsTopItems) {
  // Covers no items, a single one, a clear winner above a tie, names that differ only in case, and
  // names outside ASCII.
  const std::map<std::string, int, std::less<>> cases[] = {
      {},
      {{"b", 1}},
      {{"b", 2}, {"a", 2}, {"c", 3}},
      {{"Zebra", 2}, {"apple", 2}, {"Apple", 2}},
      {{"\xD8\xA8", 1}, {"\xD8\xA7", 1}, {"x", 1}},
  };
  for (auto lang : {i18n::Lang::fa, i18n::Lang::en}) {
    // topItems takes no language and follows the current one, while topItemOf is told it. Both
    // have to be the same for the comparison to mean anything.
    i18n::setCurrentLang(lang);
    for (const auto& counts : cases) {
      auto top = topItems(counts, 1);
      EXPECT_EQ(topItemOf(counts, lang), top.empty() ? std::string() : top.front().name);
    }
  }
  // Puts English back, as the loop may have ended on another language that would stay current
  // after this test.
  i18n::setCurrentLang(i18n::Lang::en);
}

}  // namespace
}  // namespace veldo::crm
