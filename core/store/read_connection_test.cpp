#include "core/store/read_connection.hpp"

#include <gtest/gtest.h>

#include "core/store/test_support.hpp"

namespace veldo::store {
namespace {

using testing::obj;

class ReadConnectionTest : public testing::StoreTest {
 protected:
  static constexpr std::string_view kTx = "veldo:main:transactions";
  std::int64_t rowsOf(ReadConnection& db, std::string_view key) {
    SqliteStatement count = db.query("SELECT count(*) FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1");
    count.bind(1, key);
    count.step();
    return count.columnInt(0);
  }
};

// A read sees the store as it was when the read began, whatever the core commits while
// it runs; the next read sees the commit.
TEST_F(ReadConnectionTest, AReadSeesOneSnapshotWhileTheCoreCommits) {
  Batch first(store());
  first.put(kTx, obj(R"({"id":"a","amount":10})"), Place::Front);
  ASSERT_TRUE(first.commit());
  auto db = ReadConnection::open(store().path());
  ASSERT_TRUE(db);
  std::int64_t before = -1, during = -1;
  std::size_t listed = 0;
  ASSERT_TRUE(db->read([&] {
    before = rowsOf(*db, kTx);
    Batch more(store());
    more.put(kTx, obj(R"({"id":"b","amount":20})"), Place::Front);
    ASSERT_TRUE(more.commit());
    during = rowsOf(*db, kTx);
    listed = db->readList(kTx).size();
  }));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(during, 1);
  EXPECT_EQ(listed, 1u);
  ASSERT_TRUE(db->read([&] { EXPECT_EQ(rowsOf(*db, kTx), 2); }));
}

// Lists read as the store reads them: rows in their order and a list kept as text.
TEST_F(ReadConnectionTest, ListsReadAsTheStoreReadsThem) {
  Batch b(store());
  b.put(kTx, obj(R"({"id":"a","amount":10})"), Place::Back);
  b.put(kTx, obj(R"({"id":"b","amount":20})"), Place::Front);
  b.writeText("veldo:main:expenses", R"([{"id":"x"},{"id":"x"}])");  // a repeated id: kept as text
  ASSERT_TRUE(b.commit());
  auto db = ReadConnection::open(store().path());
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->read([&] {
    for (std::string_view key : {kTx, std::string_view("veldo:main:expenses"), std::string_view("veldo:none")})
      EXPECT_EQ(toJsonText(db->readList(key)), toJsonText(store().readList(key))) << key;
  }));
}

TEST_F(ReadConnectionTest, NeverWritesNorMakesAFile) {
  auto db = ReadConnection::open(store().path());
  ASSERT_TRUE(db);
  EXPECT_FALSE(db->query("DELETE FROM records").valid());
  EXPECT_FALSE(db->query("CREATE TABLE t(x)").valid());
  EXPECT_TRUE(db->query("SELECT key FROM lists").valid());
  std::string error;
  EXPECT_FALSE(ReadConnection::open(dir_ + "/missing.db", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing.db"));
}

}  // namespace
}  // namespace veldo::store
