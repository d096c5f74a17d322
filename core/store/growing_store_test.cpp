// Growing stores (transactions, payments…) stay on disk: record reads and writes go
// through SQL, and what callers see is the same as for a loaded store.
#include <gtest/gtest.h>

#include "core/store/keys.hpp"
#include "core/store/store_impl.hpp"
#include "core/store/test_support.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {
namespace {

using testing::obj;
using testing::StoreTest;

constexpr std::string_view kTransactions = "veldo:main:transactions";

JsonObject movement(int n) {
  return JsonObject{{"id", "t" + std::to_string(n)}, {"productId", "p" + std::to_string(n % 7)}, {"qty", n % 5}, {"note", "فروش"}};
}

Store::Measure walk(Store& store) {
  Store::Measure m;
  for (const auto& [key, text] : store.exportTexts()) {
    m.bytes += 2 * (utf16Length(key) + utf16Length(text));
    ++m.keys;
  }
  return m;
}

TEST(GrowingStores, AreTheUnboundedEntityStores) {
  for (auto name : {"transactions", "service_sales", "payments", "debts", "activities", "expenses", "cheques",
                    "installments", "membership_uses"})
    EXPECT_TRUE(isGrowingStore(name) && isEntityStore(name)) << name;
  for (auto name : {"products", "persons", "accounts", "lists", "settings"}) EXPECT_FALSE(isGrowingStore(name)) << name;
}

TEST_F(StoreTest, RecordWritesAndReadsOfAGrowingStoreNeverLoadIt) {
  JsonArray list;
  for (int n = 0; n < 10000; ++n) list.push_back(movement(n));
  ASSERT_TRUE(store().writeList(kTransactions, list));
  reopen();
  auto& impl = store().impl();

  Batch sale(store());
  sale.put(kTransactions, movement(10000), Place::Front);
  sale.putAsCame(kTransactions, obj(R"({"id":"t5","qty":9})"));  // replaced where it stands
  sale.putAsCame(kTransactions, movement(7), Place::Back);         // moved
  sale.putAsCameAt(kTransactions, movement(20000), 3 * 1024 + 1);  // a free position
  sale.remove(kTransactions, "t9");
  ASSERT_TRUE(sale.commit());

  EXPECT_EQ(store().recordCount(kTransactions), 10001u);
  EXPECT_EQ(jsonNumberOr(*store().getRecord(kTransactions, "t5"), "qty", 0), 9);
  EXPECT_FALSE(store().getRecord(kTransactions, "t9"));
  std::vector<std::string> first;
  store().forEachRecordText(kTransactions, [&](std::string_view id, std::string_view) {
    first.emplace_back(id);
    return first.size() < 6;
  });
  EXPECT_EQ(first, (std::vector<std::string>{"t10000", "t0", "t1", "t2", "t3", "t20000"}));
  EXPECT_EQ(impl.listLoadsForTest(), 0u);
  EXPECT_EQ(impl.listScansForTest(), 1u);  // the walk above, and only it

  // The whole list is still there to read, assembled from a scan, and measures right.
  JsonArray read = store().readList(kTransactions);
  ASSERT_EQ(read.size(), 10001u);
  EXPECT_EQ(read.back().as_object()["id"], "t7");
  EXPECT_EQ(store().measure().bytes, walk(store()).bytes);
  EXPECT_EQ(impl.listLoadsForTest(), 0u);

  // A whole-list write loads the list for its commit only.
  read.erase(read.begin());
  ASSERT_TRUE(store().writeList(kTransactions, read));
  EXPECT_EQ(impl.listLoadsForTest(), 1u);
  auto scans = impl.listScansForTest();
  store().forEachRecordText(kTransactions, [](std::string_view, std::string_view) { return false; });
  EXPECT_EQ(impl.listScansForTest(), scans + 1);
  reopen();
  EXPECT_EQ(store().readList(kTransactions), read);
}

TEST_F(StoreTest, AFailedCommitPutsBackTheCountsOfAListOnDisk) {
  JsonArray list;
  for (int n = 0; n < 50; ++n) list.push_back(movement(n));
  ASSERT_TRUE(store().writeList(kTransactions, list));
  reopen();
  const auto text = readText(kTransactions);
  const auto measured = store().measure();
  const std::vector<std::string> key{std::string(kTransactions)};
  const auto measuredKey = store().measure(key).bytes;
  for (WriteFailure failure : {WriteFailure::Error, WriteFailure::Quota}) {
    store().failWritesForTest(failure);
    Batch b(store());
    b.put(kTransactions, movement(100), Place::Front);
    b.putAsCame(kTransactions, obj(R"({"id":"t1","text":"a much longer record than it was"})"));
    b.remove(kTransactions, "t2");
    b.remove(kTransactions, "t3");
    EXPECT_FALSE(b.commit());
    store().failWritesForTest(WriteFailure::None);
    EXPECT_EQ(store().recordCount(kTransactions), 50u);
    EXPECT_EQ(readText(kTransactions), text);
    EXPECT_EQ(store().measure(key).bytes, measuredKey);
  }
  EXPECT_EQ(store().measure().keys, measured.keys + 2);  // the error log and the quota marker
  Batch b(store());
  b.remove(kTransactions, "t0");
  ASSERT_TRUE(b.commit());
  reopen();
  EXPECT_EQ(store().recordCount(kTransactions), 49u);
  EXPECT_EQ(store().measure().bytes, walk(store()).bytes);
}

// A replace listener (the undo stack) hears the same before-images from a growing store
// as from a loaded one.
TEST_F(StoreTest, ReplaceListenersHearTheSameFromAGrowingStore) {
  auto play = [&](std::string_view key) {
    JsonArray list;
    for (int n = 0; n < 6; ++n) list.push_back(movement(n));
    EXPECT_TRUE(store().writeList(key, list));
    reopen();  // the loaded kind loads again on first use; the growing one stays on disk
    std::vector<std::string> heard;
    int id = store().onReplace({[&](std::string_view k) { return k == key; },
                                [&](const Replaced& r) {
                                  heard.push_back(std::to_string(static_cast<int>(r.what)) + "|" +
                                                  std::string(r.identity) + "|" + (r.existed ? "1" : "0") + "|" +
                                                  std::to_string(r.position) + "|" +
                                                  (r.record ? std::string(r.record->text()) : std::string()));
                                }});
    Batch b(store());
    b.putAsCame(key, movement(10), Place::Front);
    b.putAsCame(key, movement(3), Place::Front);
    b.putAsCame(key, obj(R"({"id":"t1","v":2})"));
    b.putAsCameAt(key, movement(11), 512);
    b.putAsCameAt(key, movement(4), 2048);  // held by t2: stays where it is
    b.remove(key, "t5");
    EXPECT_TRUE(b.commit());
    Batch whole(store());
    whole.writeJson(key, JsonArray{movement(1), movement(0)});
    EXPECT_TRUE(whole.commit());
    EXPECT_TRUE(store().removeKey(key));
    store().offReplace(id);
    return heard;
  };
  auto loaded = play("veldo:main:orders");
  auto growing = play(kTransactions);
  EXPECT_EQ(growing, loaded);
  EXPECT_GT(growing.size(), 10u);
}

}  // namespace
}  // namespace veldo::store
