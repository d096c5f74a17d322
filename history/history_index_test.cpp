/*
 * Checks the history index against a real store, once with the kept history rows and once with
 * parsed records. The main test commits one kind of change after another and looks at the
 * resulting order. At several points checked() compares the index that took the changes in with
 * one built from nothing, so a mistake in the step-by-step path shows as a difference between the
 * two.
 */
#include "history/history_index.hpp"

#include <gtest/gtest.h>

#include "core/store/derived.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "history/history_figures.hpp"

namespace veldo::history {
namespace {

// Fields in `extra` replace the defaults of the same name, which is how a test gives a bad date.
// The default date reads as day 14040115.
JsonObject txn(std::string id, std::string created, std::string kind, double qty, JsonObject extra = {}) {
  JsonObject o{{"id", id},   {"productId", "rice"},        {"kind", kind},
               {"qty", qty}, {"jalaliDate", "1404/01/15"}, {"createdAt", created}};
  for (const auto& [k, v] : extra) o[k] = v;
  return o;
}

// Every row as one line, in index order: what two indexes of the same records must agree on.
std::vector<std::string> lines(const HistoryIndex& index) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < index.size(); ++i) {
    IndexedRow r = index.row(i);
    out.push_back(std::string(r.store) + "|" + std::string(r.identity) + "|" + std::string(r.createdAt) + "|" +
                  std::string(r.productId) + "|" + std::to_string(r.qty) + "|" + std::to_string(r.amount) + "|" +
                  std::to_string(r.discount) + "|" + std::to_string(r.tax) + "|" + std::to_string(r.returnedQty) + "|" +
                  std::to_string(r.out) + std::to_string(r.refunded) + std::to_string(r.hasPerson) + "|" +
                  std::to_string(r.day) + "|" + std::string(index.searchText(i)) + "|" +
                  std::string(index.noteText(i)) + "|" + std::string(index.name(i)));
  }
  return out;
}

// Runs with and without the kept rows: both loads must give the same index.
class HistoryIndexTest : public store::testing::StoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Runs before any record is written, so the kept rows see every commit of the test.
    if (GetParam()) {
      ASSERT_TRUE(keepHistoryFigures(store()));
    }
  }
  std::string key() { return store::workspaceKey("main", "transactions"); }
  // The kept index, and one built afresh from the store: they must be the same.
  std::vector<std::string> checked() {
    auto kept = lines(historyIndex(store(), "main"));
    // Dropping by the name historyIndex() uses makes the next call construct and build a new
    // index. `kept` holds copies of the texts, since the old index and its views are gone from
    // here on.
    store().derived().drop("history.index main");
    auto fresh = lines(historyIndex(store(), "main"));
    EXPECT_EQ(kept, fresh);
    return kept;
  }
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    auto& index = historyIndex(store(), "main");
    for (std::size_t i = 0; i < index.size(); ++i) out.emplace_back(index.row(i).identity);
    return out;
  }
};

TEST_P(HistoryIndexTest, StaysRightAcrossCommits) {
  // The places in the list (b, a, c) differ from the order by time, so the expected order can only
  // come from the index.
  store::Batch b(store());
  b.put(key(),
        txn("b", "2025-01-02T00:00:00.000Z", "out", 2,
            {{"amount", 100.005},
             {"tax", 9},
             {"person", " Sara "},
             {"description", "For  Sara"},
             {"invoiceNo", "1404-000001-AB"}}),
        store::Place::Front);
  b.put(key(), txn("a", "2025-01-01T00:00:00.000Z", "in", 10), store::Place::Back);
  // An unreadable date gives day 0, but the row is still kept.
  b.put(key(), txn("c", "", "in", 1, {{"jalaliDate", "bad"}}), store::Place::Back);
  ASSERT_TRUE(b.commit());

  HistoryIndex& index = historyIndex(store(), "main");
  ASSERT_EQ(ids(), (std::vector<std::string>{"c", "a", "b"}));  // a missing time sorts first
  IndexedRow sale = index.row(2);
  EXPECT_TRUE(sale.out && sale.hasPerson && !sale.refunded);
  // 100.005 is rounded to two places.
  EXPECT_DOUBLE_EQ(sale.amount, 100.01);
  EXPECT_DOUBLE_EQ(sale.tax, 9);
  EXPECT_EQ(sale.day, 14040115);
  EXPECT_EQ(index.row(0).day, 0);
  // Lower case and single spaces, with the note first, then the invoice number, then the person.
  // The note's length is 8, which cuts out "for sara" below.
  EXPECT_EQ(index.searchText(2), "for sara 1404-000001-ab sara");
  EXPECT_EQ(index.noteText(2), "for sara");
  EXPECT_EQ(index.rowsOfProduct("rice"), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(jsonString(*index.record(store(), 1), "id"), "a");
  // This drops the index that `index` refers to, so the lines after it ask for the index again
  // each time.
  checked();

  // A new sale, an edit in place, a refund and a deletion, one commit each.
  store::Batch add(store());
  add.put(key(), txn("d", "2025-02-01T00:00:00.000Z", "out", 3), store::Place::Front);
  ASSERT_TRUE(add.commit());
  EXPECT_EQ(ids().back(), "d");
  store::Batch edit(store());
  // The time is unchanged, so the new entry takes the old one's position, 1.
  edit.put(key(), txn("a", "2025-01-01T00:00:00.000Z", "in", 12, {{"description", "late"}}));
  ASSERT_TRUE(edit.commit());
  EXPECT_DOUBLE_EQ(historyIndex(store(), "main").row(1).qty, 12);
  EXPECT_EQ(historyIndex(store(), "main").searchText(1), "late");
  auto before = store().getRecord(key(), "b");
  store::Batch refund(store());
  // Starts from the stored record, because a put replaces the whole record and the sale's other
  // fields must remain.
  JsonObject refunded = *before;
  refunded["refunded"] = true;
  refunded["returnedQty"] = 1;
  refund.put(key(), refunded);
  ASSERT_TRUE(refund.commit());
  EXPECT_TRUE(historyIndex(store(), "main").row(2).refunded);
  EXPECT_DOUBLE_EQ(historyIndex(store(), "main").row(2).returnedQty, 1);
  checked();

  store::Batch del(store());
  del.remove(key(), "a");
  ASSERT_TRUE(del.commit());
  EXPECT_EQ(ids(), (std::vector<std::string>{"c", "b", "d"}));
  // The undo of the deletion puts the record back where it stood.
  store::Batch undo(store());
  // The place 1 is one in the stored list; the index puts "a" second because of its time.
  undo.putAsCameAt(key(), txn("a", "2025-01-01T00:00:00.000Z", "in", 12), 1);
  ASSERT_TRUE(undo.commit());
  EXPECT_EQ(ids(), (std::vector<std::string>{"c", "a", "b", "d"}));
  // A record whose time changes moves to its new place.
  store::Batch moved(store());
  // Its time was empty, so it goes from first to last: the old entry is dropped and a new one
  // merged in.
  moved.put(key(), txn("c", "2026-01-01T00:00:00.000Z", "in", 1));
  ASSERT_TRUE(moved.commit());
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", "d", "c"}));
  checked();

  // A write of the whole list.
  JsonArray whole{txn("x", "2024-05-05T00:00:00.000Z", "out", 1), txn("y", "2024-05-04T00:00:00.000Z", "in", 4)};
  ASSERT_TRUE(store().writeJson(key(), whole));
  EXPECT_EQ(ids(), (std::vector<std::string>{"y", "x"}));
  checked();
  // A text write no record listener hears (an import) is seen too.
  ASSERT_TRUE(
      store().importTexts({{key(), toJsonText(Json(JsonArray{txn("z", "2024-01-01T00:00:00.000Z", "in", 1)}))}}));
  EXPECT_EQ(ids(), (std::vector<std::string>{"z"}));
  checked();
}

// Both rows have the same time and product, so only the workspace in the key can keep them apart.
TEST_P(HistoryIndexTest, WorkspacesStayApart) {
  store::Batch b(store());
  b.put(key(), txn("a", "2025-01-01T00:00:00.000Z", "in", 1));
  b.put(store::workspaceKey("other", "transactions"), txn("o", "2025-01-01T00:00:00.000Z", "in", 1));
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(historyIndex(store(), "main").size(), 1u);
  EXPECT_EQ(historyIndex(store(), "other").row(0).identity, "o");
}

// false parses the records, true reads the kept rows; the names show in the test output.
INSTANTIATE_TEST_SUITE_P(Loads, HistoryIndexTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "KeptRows" : "ParsedRecords"; });

}  // namespace
}  // namespace veldo::history
