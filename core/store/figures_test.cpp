// Running figures kept by the store: a small keeper sums `qty` per `productId` of the
// transactions, and its table must always equal a recount from the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"

namespace veldo::store {
namespace {

using testing::obj;
using testing::StoreTest;

// Runs a keeper whose sums live in the SQL table test_qty against a store, and compares that table
// with sums worked out anew from the records. Writes go through the store, which calls the
// keeper's change and clear; figures() then reads the table and recount() reads the lists. The
// keeper also counts its calls and can be switched to fail, so the tests see when a call is left
// out and that a failed commit leaves nothing behind. After a reopen() the keeper is registered
// again with keep() before its figures are compared.
constexpr std::string_view kMain = "veldo:main:transactions";
constexpr std::string_view kOther = "veldo:w2:transactions";

// key → product → (sum of qty, records)
using Figures = std::map<std::string, std::map<std::string, std::pair<double, std::int64_t>>>;

struct QtyKeeper {
  int changes = 0;
  int clears = 0;
  bool refuse = false;     // change returns false
  bool badSql = false;     // change runs a statement the database refuses
  bool failStep = false;   // change runs a statement that fails when stepped

  // Both lambdas hold a pointer to this object, so it must stay in place while the store uses the
  // keeper. A flag flipped later therefore works on the next call without registering again.
  FigureKeeper make(int version = 1) {
    FigureKeeper keeper;
    keeper.name = "test.qty";
    keeper.version = version;
    keeper.schema =
        "CREATE TABLE IF NOT EXISTS test_qty(key TEXT NOT NULL, product TEXT NOT NULL, qty REAL NOT NULL, "
        "n INTEGER NOT NULL, PRIMARY KEY(key, product))";
    keeper.stores = {"transactions"};
    // A change takes the old text out and adds the new one; an empty text stands for no record on
    // that side. A record going from p1 with 3 to p2 with 4 gives p1 -3 and one record fewer, p2
    // +4 and one more.
    keeper.change = [this](FigureDb& db, std::string_view key, std::string_view before, std::string_view after) {
      ++changes;
      if (refuse) return false;
      // The failure has to come from the statement itself: nothing here turns it into a false
      // return.
      if (badSql) db.statement("INSERT INTO no_such_table VALUES(1)").run();
      // The NULL key breaks the column's NOT NULL rule, which shows only when the row is inserted,
      // not when the statement is prepared.
      if (failStep) db.statement("INSERT INTO test_qty(key, product, qty, n) VALUES(NULL, 'y', 0, 0)").run();
      return add(db, key, before, -1) && add(db, key, after, +1);
    };
    keeper.clear = [this](FigureDb& db, std::string_view key) {
      ++clears;
      db.statement("DELETE FROM test_qty WHERE key=?1").bind(1, key).run();
      return true;
    };
    return keeper;
  }

  // Returns false only for text that is not a JSON object. No text or no productId is a success
  // that counts nothing, and recount() leaves out records without a product too.
  static bool add(FigureDb& db, std::string_view key, std::string_view text, int sign) {
    if (text.empty()) return true;
    auto record = parseJsonText(text);
    if (!record || !record->is_object()) return false;
    std::string_view product = jsonString(record->get_object(), "productId");
    if (product.empty()) return true;
    double qty = jsonNumberOr(record->get_object(), "qty", 0);
    // A first record makes the row, later ones add to it: (2, 1) for p1 plus a record of 3 becomes
    // (5, 2).
    auto& upsert = db.statement(
        "INSERT INTO test_qty(key, product, qty, n) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(key, product) DO UPDATE SET qty=qty+excluded.qty, n=n+excluded.n");
    upsert.bind(1, key).bind(2, product).bind(3, sign * qty).bind(4, static_cast<std::int64_t>(sign));
    upsert.run();
    // A product whose last record went must lose its row, since recount() makes no entry for it.
    // The test is on n because qty can be 0 with records left, as with 2 and -2.
    db.statement("DELETE FROM test_qty WHERE key=?1 AND product=?2 AND n=0").bind(1, key).bind(2, product).run();
    return true;
  }
};

class FiguresTest : public StoreTest {
 protected:
  // ASSERT_TRUE returns from this function only, which is why it is void; the calling test goes on
  // after a failure.
  void keep(int version = 1) { ASSERT_TRUE(store().keepFigures(keeper.make(version))); }

  // Reads the rows of all keys, so one left behind under a removed key shows up as a difference.
  Figures figures() {
    Figures out;
    auto q = store().query("SELECT key, product, qty, n FROM test_qty");
    while (q.step()) out[std::string(q.columnText(0))][std::string(q.columnText(1))] = {q.columnDouble(2), q.columnInt(3)};
    return out;
  }
  // The same figures counted from the records as they read now.
  Figures recount() {
    Figures out;
    for (const auto& key : store().keys()) {
      auto parts = parseStoreKey(key);
      if (!parts || parts->store != "transactions") continue;
      for (const auto& element : store().readList(key)) {
        if (!element.is_object()) continue;
        std::string product(jsonString(element.get_object(), "productId"));
        if (product.empty()) continue;
        // The entry is made only once a product is known, so a key without counted records stays
        // out of the map, just as it has no rows.
        auto& figure = out[key][product];
        figure.first += jsonNumberOr(element.get_object(), "qty", 0);
        ++figure.second;
      }
    }
    return out;
  }

  // The registered lambdas point at this member. Tests reset it by assignment, which clears
  // counters and flags but keeps the address.
  QtyKeeper keeper;
};

JsonObject sale(const std::string& id, const std::string& product, double qty) {
  return JsonObject{{"id", id}, {"productId", product}, {"qty", qty}};
}

TEST_F(FiguresTest, FiguresFollowEveryKindOfWriteInEveryWorkspace) {
  keep();
  // An ASSERT inside the write leaves only that lambda, so the figures are compared even then.
  auto step = [&](const char* what, auto write) {
    write();
    EXPECT_EQ(figures(), recount()) << what;
  };
  step("puts", [&] {
    Batch b(store());
    b.put(kMain, sale("t1", "p1", 2), Place::Front);
    b.put(kMain, sale("t2", "p1", 3), Place::Front);
    b.put(kMain, sale("t3", "p2", 1), Place::Back);
    b.put(kOther, sale("t1", "p1", 7));
    ASSERT_TRUE(b.commit());
  });
  // t1 with 2 and t2 with 3 make 5 over two records; the t1 under the other key is counted apart.
  EXPECT_EQ(figures()[std::string(kMain)]["p1"], std::make_pair(5.0, std::int64_t{2}));
  EXPECT_EQ(figures()[std::string(kOther)]["p1"], std::make_pair(7.0, std::int64_t{1}));

  step("replace and move to another product", [&] {
    Batch b(store());
    // Leaves p1 with t1 alone (2, 1) and brings p2 to 1 + 4 = 5 over two records.
    b.putAsCame(kMain, sale("t2", "p2", 4));
    ASSERT_TRUE(b.commit());
  });
  int calls = keeper.changes;
  step("a record only moved", [&] {
    auto t3 = *store().getRecord(kMain, "t3");
    Batch b(store());
    // The record's text is unchanged and only its place differs, so the sums cannot change and no
    // call is expected.
    b.putAsCame(kMain, t3, Place::Front);
    ASSERT_TRUE(b.commit());
  });
  EXPECT_EQ(keeper.changes, calls);
  EXPECT_EQ(store().readList(kMain)[0].as_object()["id"], "t3");

  step("remove", [&] {
    Batch b(store());
    // t1 is the last record of p1, so the row itself has to go; the absent id must change nothing.
    b.remove(kMain, "t1");
    b.remove(kMain, "absent");
    ASSERT_TRUE(b.commit());
  });
  step("whole list", [&] {
    // One write that adds t9, changes t3 from 1 to 5, drops t2 and brings a record without a
    // product.
    ASSERT_TRUE(store().writeList(kMain, JsonArray{sale("t9", "p9", 1), sale("t3", "p2", 5), obj(R"({"id":"x"})")}));
  });
  step("text that cannot be rows", [&] {
    // The id d comes twice and 3 is no object, yet both d records count: 1 + 2 = 3 over two.
    ASSERT_TRUE(store().writeText(kMain, R"([{"id":"d","productId":"p1","qty":1},{"id":"d","productId":"p1","qty":2},3])"));
  });
  EXPECT_EQ(figures()[std::string(kMain)]["p1"], std::make_pair(3.0, std::int64_t{2}));
  step("a put into a list kept as text", [&] {
    Batch b(store());
    b.put(kMain, sale("e", "p3", 1));
    ASSERT_TRUE(b.commit());
  });
  step("import", [&] { ASSERT_TRUE(store().importTexts({{std::string(kOther), R"([{"id":"i","productId":"p4","qty":6}])"}})); });
  step("import replacing a workspace", [&] {
    // The prefix makes the import replace what that workspace held, so transactions it does not
    // bring disappear with their figures.
    ASSERT_TRUE(store().importTexts({{"veldo:w2:products", "[]"}}, "veldo:w2:"));
  });
  EXPECT_FALSE(store().has(kOther));
  EXPECT_EQ(figures().count(std::string(kOther)), 0u);
  step("key removed", [&] { ASSERT_TRUE(store().removeKey(kMain)); });
  EXPECT_TRUE(figures().empty());

  calls = keeper.changes;
  int clears = keeper.clears;
  ASSERT_TRUE(store().writeList("veldo:main:products", JsonArray{sale("p1", "p1", 1)}));
  EXPECT_EQ(keeper.changes, calls);  // another store is not watched
  EXPECT_EQ(keeper.clears, clears);
}

TEST_F(FiguresTest, AFailedCommitLeavesFiguresAndRecordsAsTheyWere) {
  keep();
  ASSERT_TRUE(store().writeList(kMain, JsonArray{sale("a", "p1", 1), sale("b", "p2", 2)}));
  ASSERT_TRUE(store().writeText(kOther, R"([{"id":"d","productId":"p1","qty":1},{"id":"d"}])"));
  const auto texts = store().exportTexts();
  const auto before = figures();
  ASSERT_FALSE(before.empty());

  struct Case {
    const char* name;
    WriteFailure injected;
    // Names the keeper's switch to turn on for this case; null when the store's own write is made
    // to fail.
    bool QtyKeeper::*flag;
    const char* logged;
  };
  const Case cases[] = {
      {"disk error", WriteFailure::Error, nullptr, ": error"},
      {"disk full", WriteFailure::Quota, nullptr, ": quota"},
      {"keeper refuses", WriteFailure::None, &QtyKeeper::refuse, ": error"},
      {"keeper's SQL refused", WriteFailure::None, &QtyKeeper::badSql, ": error"},
      {"keeper's statement fails", WriteFailure::None, &QtyKeeper::failStep, ": error"},
  };
  for (const Case& c : cases) {
    store().failWritesForTest(c.injected);
    if (c.flag) keeper.*c.flag = true;
    Batch b(store());
    // The batch changes single records, then replaces and removes whole keys, then writes again to
    // a key already replaced, so undoing it has to cross several changes of one key.
    b.put(kMain, sale("b", "p2", 9), Place::Front);
    b.put(kMain, sale("n", "p3", 1));
    b.remove(kMain, "a");
    b.writeJson(kOther, JsonArray{sale("o", "p5", 5)});
    b.removeKey(kOther);
    b.writeText(kMain, "[]");
    b.put(kMain, sale("z", "p1", 4));
    std::vector<std::string> keys;
    // Listeners hear of failed commits as well; one entry in keys means this failure was told
    // exactly once.
    int commits = store().onCommit([&](const Store::Committed& c) {
      if (c.failure != WriteFailure::None) keys.emplace_back("failed");
    });
    EXPECT_FALSE(b.commit()) << c.name;
    // The listener refers to keys, which ends with this turn of the loop, so it must be taken off
    // here.
    store().offCommit(commits);
    EXPECT_EQ(keys.size(), 1u) << c.name;
    if (c.flag) keeper.*c.flag = false;
    store().failWritesForTest(WriteFailure::None);
    EXPECT_EQ(logged("storage.save-failed").front(), std::string(kMain) + c.logged) << c.name;
    EXPECT_EQ(figures(), before) << c.name;
    auto now = store().exportTexts();
    // The failure itself writes the error log and the quota marker, which the texts taken
    // beforehand do not have.
    std::erase_if(now, [](auto& kv) { return kv.first == "veldo:errors" || kv.first == "veldo:storage:quota"; });
    EXPECT_EQ(now, texts) << c.name;
  }

  // The store and its figures work normally afterwards, and the file holds them.
  Batch b(store());
  b.put(kMain, sale("c", "p1", 2));
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(figures(), recount());
  reopen();
  keeper = QtyKeeper{};
  keep();
  // The file already holds figures of version 1, so registering must take them over without
  // reading the records again.
  EXPECT_EQ(keeper.changes, 0);
  EXPECT_EQ(figures(), recount());
}

TEST_F(FiguresTest, AKeeperIsRebuiltWhenTheFileHoldsNoFiguresOfItsVersion) {
  ASSERT_TRUE(store().writeList(kMain, JsonArray{sale("a", "p1", 1), sale("b", "p1", 2), obj(R"({"id":"c"})")}));
  ASSERT_TRUE(store().writeText(kOther, R"([{"id":"d","productId":"p2","qty":1},{"id":"d","productId":"p2","qty":1}])"));
  keep();
  // One clear for each of the two keys and one change for each of the 3 + 2 records; c is handed
  // over too, though it has no product.
  EXPECT_EQ(keeper.clears, 2);
  EXPECT_EQ(keeper.changes, 5);
  EXPECT_EQ(figures(), recount());
  EXPECT_EQ(figures()[std::string(kOther)]["p2"], std::make_pair(2.0, std::int64_t{2}));

  struct Case {
    int version;
    bool rebuilt;
  };
  // Each case opens the file the one before left. Any other version causes a rebuild, a lower one
  // too, as the last case shows.
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{2, false}, Case{1, true}}) {
    reopen();
    keeper = QtyKeeper{};
    keep(c.version);
    EXPECT_EQ(keeper.clears, c.rebuilt ? 2 : 0) << c.version;
    EXPECT_EQ(keeper.changes, c.rebuilt ? 5 : 0) << c.version;
    EXPECT_EQ(figures(), recount()) << c.version;
  }

  // A keeper that cannot make its tables or whose rebuild fails is not kept.
  FigureKeeper broken = keeper.make(3);
  broken.schema = "CREATE TABLE";
  EXPECT_FALSE(store().keepFigures(broken));
  keeper.refuse = true;
  EXPECT_FALSE(store().keepFigures(keeper.make(3)));
  keeper.refuse = false;
  reopen();
  keeper = QtyKeeper{};
  keep(1);
  EXPECT_EQ(keeper.changes, 0);  // the failed rebuild left version 1 in the file
  EXPECT_EQ(figures(), recount());
}

TEST_F(FiguresTest, RebuiltFiguresEqualTheRunningOnesAfterRandomWrites) {
  keep();
  // The fixed seed repeats the same run with the same build, so the step in a message leads back
  // to the failing batch.
  std::mt19937 random(1403);
  // Gives 0 to n - 1; n must be above 0, hence the checks for empty lists below.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::string keys[] = {std::string(kMain), std::string(kOther)};
  for (int step = 0; step < 300; ++step) {
    Batch b(store());
    for (int ops = 1 + pick(4); ops > 0; --ops) {
      const std::string& key = keys[pick(2)];
      std::string id = "t" + std::to_string(pick(30));
      std::string product = "p" + std::to_string(pick(5));
      int action = pick(20);
      if (action < 9) {
        // Quantities run from -2 to 6, so a sum can reach 0 while records remain.
        b.put(key, sale(id, product, pick(9) - 2), static_cast<Place>(pick(3)));
      } else if (action < 11) {
        b.putAsCameAt(key, sale(id, product, pick(9)), pick(6) * 512);
      } else if (action < 15) {
        b.remove(key, id);
      } else if (action < 18) {
        JsonArray list = store().readList(key);
        if (!list.empty()) list.erase(list.begin() + pick(static_cast<int>(list.size())));
        // The + 1 lets the new record also land after the last one.
        list.insert(list.begin() + pick(static_cast<int>(list.size()) + 1), sale("w" + std::to_string(step), product, 1));
        if (!list.empty()) std::rotate(list.begin(), list.begin() + pick(static_cast<int>(list.size())), list.end());
        b.writeJson(key, list);
      } else if (action < 19) {
        b.removeKey(key);
      } else {
        b.writeText(key, "[" + toJsonText(sale(id, product, 1)) + "," + toJsonText(sale(id, product, 2)) + "]");
      }
    }
    // About one batch in ten fails, and the later comparisons show whether it left a trace in the
    // sums.
    bool fail = pick(10) == 0;
    store().failWritesForTest(fail ? WriteFailure::Error : WriteFailure::None);
    EXPECT_EQ(b.commit(), !fail) << "step " << step;
    store().failWritesForTest(WriteFailure::None);
    if (step % 25 == 0) {
      ASSERT_EQ(figures(), recount()) << "step " << step;
    }
  }
  const Figures running = figures();
  EXPECT_EQ(running, recount());
  // Whole-number quantities add up exactly in a double in whatever order, so rebuilt and running
  // sums can be compared with ==.
  ASSERT_TRUE(store().rebuildFigures("test.qty"));
  EXPECT_EQ(figures(), running);
  EXPECT_FALSE(store().rebuildFigures("no.such.keeper"));
}

}  // namespace
}  // namespace veldo::store
