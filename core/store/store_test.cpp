/*
 * Exercises a SQLite-backed key/value store through real database files. Tests write with the
 * store's own calls or with a Batch, compare the exact text read back, and often call reopen() so
 * that the second look comes from disk and not from memory. List keys such as products and persons
 * are held as one row per record when their text allows it and as plain text otherwise, so both
 * forms are checked. The fixture's fixed clock makes stamps comparable as literal text. A few
 * tests use the raw sqlite3 API to see row positions, build an older file or interfere from a
 * second connection.
 */
#include "core/store/store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "core/store/test_support.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {
namespace {

using testing::obj;
using testing::StoreTest;

// Both keys can hold records as rows, but with different identities: a product is found by its
// `id`, a person by its `name`.
constexpr std::string_view kProducts = "veldo:main:products";
constexpr std::string_view kPersons = "veldo:main:persons";
// The fixture's clock as text. It must match kTestMs, or comparisons with fresh stamps fail.
constexpr std::string_view kStamp = "2024-03-01T08:15:30.123Z";

// Absence, emptiness and a wrong shape give different answers: an absent key gives the fallback,
// `[]` gives an empty list, and an object asked for as a list gives an empty list as well.
TEST_F(StoreTest, ReadsOfAbsentEmptyAndNonArrayValues) {
  EXPECT_FALSE(store().has(kProducts));
  EXPECT_EQ(store().readJson(kProducts, "fb"), Json("fb"));
  ASSERT_TRUE(store().writeJson(kProducts, JsonArray{}));
  EXPECT_TRUE(store().has(kProducts));  // an empty list is not an absent key
  EXPECT_EQ(readText(kProducts), "[]");
  EXPECT_EQ(store().readJson(kProducts, "fb"), Json(JsonArray{}));

  ASSERT_TRUE(store().writeText("veldo:ui:hint", ""));
  EXPECT_EQ(store().readJson("veldo:ui:hint", 7), Json(7));  // empty text reads as absent
  ASSERT_TRUE(store().writeJson("veldo:settings", JsonObject{{"a", 1}}));
  EXPECT_TRUE(store().readList("veldo:settings").empty());
  // A missing key, an empty text and an object where a list was asked for do not count as damage,
  // so the log stays empty.
  EXPECT_TRUE(logged("storage.corrupt").empty());
}

// Reading must not replace the damaged text with the fallback, because that would destroy what
// might still be recovered. One plain key and one list key are tried.
TEST_F(StoreTest, TextThatIsNotJsonGivesTheFallbackLogsOnceAndStays) {
  for (std::string_view key : {std::string_view("veldo:settings"), kProducts}) {
    ASSERT_TRUE(store().writeText(key, "{"));
    EXPECT_EQ(store().readJson(key, "fb"), Json("fb")) << key;
    EXPECT_TRUE(store().readList(key).empty());
    EXPECT_EQ(readText(key), "{");
  }
  // The log is newest first, so the key damaged first comes last. readJson() and readList() each
  // log once per call, which gives two entries for each of the two keys; readText() adds none.
  EXPECT_EQ(logged("storage.corrupt"), (std::vector<std::string>{std::string(kProducts), std::string(kProducts),
                                                                 "veldo:settings", "veldo:settings"}));
  reopen();
  EXPECT_EQ(readText(kProducts), "{");
}

TEST_F(StoreTest, PutStampsOnlyTheRecordsItWasGiven) {
  Batch seed(store());
  // A time of the batch's own, so the seeded stamps can be told from those the fixture's clock
  // gives later.
  seed.setTime("2020-01-01T00:00:00.000Z");
  for (const char* id : {"a", "b", "c"}) seed.put(kProducts, JsonObject{{"id", id}, {"name", id}});
  ASSERT_TRUE(seed.commit());

  // A feature reads the list, rebuilds one record, appends one and leaves the others.
  JsonArray list = store().readList(kProducts);
  // The copy still carries its 2020 stamp. put() overwrites that field where it stands, so the
  // order of the fields does not change.
  JsonObject edited = list[1].as_object();
  edited["name"] = "B";
  Batch batch(store());
  batch.put(kProducts, edited);
  batch.put(kProducts, JsonObject{{"id", "d"}});
  ASSERT_TRUE(batch.commit());
  // a and c keep 2020 because the batch was not given them; b and d carry the clock's time, and d
  // gains the field at its end.
  EXPECT_EQ(readText(kProducts), R"([{"id":"a","name":"a","updatedAt":"2020-01-01T00:00:00.000Z"},)"
                                 R"({"id":"b","name":"B","updatedAt":"2024-03-01T08:15:30.123Z"},)"
                                 R"({"id":"c","name":"c","updatedAt":"2020-01-01T00:00:00.000Z"},)"
                                 R"({"id":"d","updatedAt":"2024-03-01T08:15:30.123Z"}])");

  // Records as they came (sync, restore) and whole-list writes are never stamped.
  Batch asCame(store());
  asCame.putAsCame(kProducts, obj(R"({"id":"e","updatedAt":"1999-01-01T00:00:00.000Z"})"));
  asCame.writeJson(kPersons, JsonArray{obj(R"({"name":"Ali"})")});
  ASSERT_TRUE(asCame.commit());
  EXPECT_EQ(jsonString(*store().getRecord(kProducts, "e"), "updatedAt"), "1999-01-01T00:00:00.000Z");
  EXPECT_EQ(readText(kPersons), R"([{"name":"Ali"}])");
}

TEST_F(StoreTest, PlacesRecordsFrontBackAndKeep) {
  // Commits every placement on its own, so each one acts on the stored order the previous one
  // left. A failed ASSERT in here ends just the lambda, not the test.
  auto put = [&](const char* id, Place place, const char* v = "1") {
    Batch b(store());
    b.putAsCame(kProducts, JsonObject{{"id", id}, {"v", v}}, place);
    ASSERT_TRUE(b.commit());
  };
  put("a", Place::Keep);
  put("b", Place::Front);
  put("c", Place::Back);
  put("d", Place::Keep);        // new: to the back
  put("a", Place::Keep, "2");   // existing: stays where it is
  put("d", Place::Front, "3");  // existing: moves to the front
  put("b", Place::Back, "4");   // existing: moves to the back
  // Order after each put: a; b a; b a c; b a c d; the same; d b a c; d a c b.
  std::string expected = R"([{"id":"d","v":"3"},{"id":"a","v":"2"},{"id":"c","v":"1"},{"id":"b","v":"4"}])";
  EXPECT_EQ(readText(kProducts), expected);
  EXPECT_EQ(toJsonText(store().readJson(kProducts)), expected);
  reopen();
  EXPECT_EQ(readText(kProducts), expected);
  EXPECT_EQ(store().recordCount(kProducts), 4u);

  Batch remove(store());
  remove.remove(kProducts, "a");
  // An unknown identity is no error: the commit must still succeed and a must still go.
  remove.remove(kProducts, "nobody");
  ASSERT_TRUE(remove.commit());
  EXPECT_EQ(readText(kProducts), R"([{"id":"d","v":"3"},{"id":"c","v":"1"},{"id":"b","v":"4"}])");
  EXPECT_FALSE(store().getRecord(kProducts, "a"));
}

// The columns are filled from the record's JSON: product from `productId`, day from `jalaliDate`,
// kind from `kind`, and person from either `money.person` or a top-level `person`.
TEST_F(StoreTest, QueriesReadRecordsThroughTheirColumnsAndRefuseWrites) {
  constexpr std::string_view kTx = "veldo:main:transactions";
  Batch b(store());
  b.putAsCame(kTx,
              obj(R"({"id":"t1","productId":"p1","kind":"out","jalaliDate":"1404/01/02","money":{"person":"Sara"}})"));
  b.putAsCame(kTx, obj(R"({"id":"t2","productId":"p2","kind":"in","jalaliDate":"1404/01/03"})"));
  b.putAsCame(kTx, obj(R"({"id":"t3","productId":"p1","kind":"in","jalaliDate":"1404/01/03","person":"Omid"})"));
  ASSERT_TRUE(b.commit());
  reopen();
  // `where` is pasted into the SQL and must use ?2 for its value, as ?1 is the list key. Sorting
  // by pos gives the ids in list order, with a space after each.
  auto ids = [&](const char* where, std::string_view value) {
    SqliteStatement q = store().query(std::string("SELECT r.identity FROM records r JOIN lists l ON r.list = l.id "
                                                  "WHERE l.key = ?1 AND ") +
                                      where + " ORDER BY r.pos");
    EXPECT_TRUE(q.valid());
    q.bind(1, kTx).bind(2, value);
    std::string out;
    while (q.step()) out += std::string(q.columnText(0)) + " ";
    return out;
  };
  EXPECT_EQ(ids("r.product = ?2", "p1"), "t1 t3 ");
  EXPECT_EQ(ids("r.person = ?2", "Sara"), "t1 ");
  EXPECT_EQ(ids("r.person = ?2", "Omid"), "t3 ");
  // Days are compared as text, which matches date order because year, month and day are
  // zero-padded to a fixed width.
  EXPECT_EQ(ids("r.day >= ?2", "1404/01/03"), "t2 t3 ");
  EXPECT_EQ(ids("r.kind = ?2", "out"), "t1 ");
  // SQL that would write and text that does not compile both give a statement that is not valid(),
  // rather than an exception. The check below shows that the rows are still there.
  EXPECT_FALSE(store().query("DELETE FROM records").valid());
  EXPECT_FALSE(store().query("not sql").valid());
  EXPECT_TRUE(readText(kTx).starts_with(R"([{"id":"t1","productId":"p1","kind":"out")"));
}

// Builds a file whose records table lacks the product, person, kind and day columns, then opens it
// with the store. Adding the columns is not enough: the existing row must also get its values from
// its JSON, or the query for p9 finds nothing.
TEST_F(StoreTest, AFileMadeBeforeTheRecordColumnsGetsThem) {
  std::string path = dir_ + "/old.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE lists(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, count INTEGER NOT NULL, "
                     "units INTEGER NOT NULL);"
                     "CREATE TABLE records(list INTEGER NOT NULL, pos INTEGER NOT NULL, identity TEXT NOT NULL, "
                     "text TEXT NOT NULL, PRIMARY KEY(list, pos)) WITHOUT ROWID;"
                     "INSERT INTO lists VALUES(1, 'veldo:main:transactions', 1, 32);"
                     "INSERT INTO records VALUES(1, 0, 't1', '{\"id\":\"t1\",\"productId\":\"p9\"}');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  auto old = Store::open(path);
  ASSERT_TRUE(old);
  // Declared after `old`, so the statement is destroyed before the store it came from.
  SqliteStatement q = old->query("SELECT identity FROM records WHERE product = 'p9'");
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.columnText(0), "t1");
  EXPECT_EQ(old->readText("veldo:main:transactions"), R"([{"id":"t1","productId":"p9"}])");
}

// The same name means the same record: the second put replaces the first even inside one batch,
// which leaves one Sara with balance 2.
TEST_F(StoreTest, PersonsAreIdentifiedByName) {
  Batch b(store());
  b.putAsCame(kPersons, obj(R"({"name":"Sara","balance":1})"));
  b.putAsCame(kPersons, obj(R"({"name":"Sara","balance":2})"));
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(readText(kPersons), R"([{"name":"Sara","balance":2}])");
}

// Rows as the database holds them, to see which rows a write touched.
std::map<std::string, std::int64_t> storedPositions(const std::string& path) {
  // A separate read-only connection sees what is committed to the file, not what the store has in
  // memory. The map is keyed by identity alone, so it suits tests where one list has rows; an
  // identity used in two lists would collapse into one entry.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT identity, pos FROM records", -1, &st, nullptr);
  std::map<std::string, std::int64_t> out;
  while (sqlite3_step(st) == SQLITE_ROW)
    out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Bare records with nothing but an id, so their printed text is easy to predict.
JsonArray recordsOf(std::initializer_list<const char*> ids) {
  JsonArray list;
  for (const char* id : ids) list.push_back(JsonObject{{"id", id}});
  return list;
}

// Records that keep their relative order through a whole-list write must keep their `pos`, so a
// small edit of a long list touches few rows. The text alone would not show this, hence the look
// at the stored positions.
TEST_F(StoreTest, WholeListWritesKeepTheRowsOfRecordsThatStayInOrder) {
  ASSERT_TRUE(store().writeJson(kProducts, recordsOf({"a", "b", "c", "d", "e"})));
  auto before = storedPositions(path_);

  struct Case {
    std::initializer_list<const char*> ids;
    std::vector<std::string> moved;  // rows whose position may change
  };
  // The cases run in sequence, each starting from the list the one before it left, so changing
  // their order changes what counts as moved.
  const Case cases[] = {
      {{"x", "a", "b", "c", "d", "e"}, {"x"}},                                                       // prepended
      {{"x", "a", "b", "c", "d", "e", "y"}, {"y"}},                                                  // appended
      {{"x", "a", "b", "z", "c", "d", "e", "y"}, {"z"}}, {{"x", "a", "b", "z", "c", "d", "y"}, {}},  // one removed
      {{"d", "x", "a", "b", "z", "c", "y"}, {"d"}},  // one moved to the front
  };
  for (const auto& c : cases) {
    JsonArray list = recordsOf(c.ids);
    ASSERT_TRUE(store().writeJson(kProducts, list));
    EXPECT_EQ(readText(kProducts), toJsonText(list));
    auto after = storedPositions(path_);
    EXPECT_EQ(after.size(), list.size());
    for (const auto& [id, pos] : before) {
      bool moved = std::find(c.moved.begin(), c.moved.end(), id) != c.moved.end();
      // An id gone from the new list has no position to compare, such as e in the fourth case. A
      // new id is not in `before`, so x, y and z are first compared in the case after the one that
      // adds them.
      if (after.count(id) && !moved) {
        EXPECT_EQ(after[id], pos) << id;
      }
    }
    before = after;
  }
  reopen();
  EXPECT_EQ(readText(kProducts), R"([{"id":"d"},{"id":"x"},{"id":"a"},{"id":"b"},{"id":"z"},{"id":"c"},{"id":"y"}])");

  // Reversing the list leaves no order to keep: still the same text.
  ASSERT_TRUE(store().writeJson(kProducts, recordsOf({"y", "c", "z", "b", "a", "x", "d"})));
  reopen();
  EXPECT_EQ(readText(kProducts), R"([{"id":"y"},{"id":"c"},{"id":"z"},{"id":"b"},{"id":"a"},{"id":"x"},{"id":"d"}])");
}

TEST_F(StoreTest, InsertingIntoANarrowGapRenumbersTheList) {
  // Front puts leave rows one gap apart; many records between two of them need renumbering.
  Batch seed(store());
  // Put in reverse, since each goes to the front: the list becomes a, b.
  seed.putAsCame(kProducts, JsonObject{{"id", "b"}}, Place::Front);
  seed.putAsCame(kProducts, JsonObject{{"id", "a"}}, Place::Front);
  ASSERT_TRUE(seed.commit());
  JsonArray list{JsonObject{{"id", "a"}}};
  // a and b stay at the ends, and m0 to m1999 must all find positions between them. The comparison
  // after reopening depends on the stored order, so misplaced rows would show in the text.
  for (int i = 0; i < 2000; ++i) list.push_back(JsonObject{{"id", "m" + std::to_string(i)}});
  list.push_back(JsonObject{{"id", "b"}});
  ASSERT_TRUE(store().writeJson(kProducts, list));
  reopen();
  EXPECT_EQ(readText(kProducts), toJsonText(list));
}

// Each text must come back exactly, once from the open store and once from the file. Splitting
// such texts into rows would lose something, for example the second `a` or the spaces inside the
// brackets.
TEST_F(StoreTest, TextsThatCannotBeRowsAreKeptExactly) {
  const std::string texts[] = {
      R"({"id":"a"})",                     // not a list
      R"([{"id":"a"},2])",                 // an element that is not a record
      R"([{"id":"a"},{"name":"x"}])",      // a record without identity
      R"([{"id":"a"},{"id":"a","v":2}])",  // the same identity twice
      R"([{"id":5}])",                     // an identity that is not a text
      R"([ {"id":"a"} ])",                 // JSON, but not in the form rows give back
      R"([{"id":"a","n":1.0}])",
      R"([{"id":"a"})",  // not JSON
      "",
  };
  for (const auto& text : texts) {
    ASSERT_TRUE(store().writeText(kProducts, text));
    // The fixture's readText() gives "<absent>" for a missing key, so the last text also shows
    // that an empty value is stored and not dropped.
    EXPECT_EQ(readText(kProducts), text);
    reopen();
    EXPECT_EQ(readText(kProducts), text);
  }
  // A list that cannot be rows still takes record writes, in list form.
  ASSERT_TRUE(store().writeText(kProducts, R"([{"id":"a"},{"id":"a","v":2}])"));
  Batch b(store());
  b.putAsCame(kProducts, JsonObject{{"id", "c"}}, Place::Front);
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(readText(kProducts), R"([{"id":"c"},{"id":"a"},{"id":"a","v":2}])");
  // Removing the duplicates makes it a list of rows again.
  Batch r(store());
  // One remove takes out both records with the id a, not just the first.
  r.remove(kProducts, "a");
  ASSERT_TRUE(r.commit());
  EXPECT_EQ(readText(kProducts), R"([{"id":"c"}])");
  // The single row is c's: the list is stored as rows once its text allows it, with no separate
  // conversion call.
  EXPECT_EQ(storedPositions(path_).size(), 1u);
}

// The sample holds values that parsing and printing can easily alter: exponents, an escaped
// control character, an emoji, and `big`, whose 20 digits exceed both a signed 64-bit integer and
// the precision of a double.
TEST_F(StoreTest, UnknownFieldsSurviveByteForByte) {
  const std::string text =
      R"([{"id":"p_1","name":"چای","x":{"deep":[1,0.1,-2.5e-7,1e+21,true,null]},)"
      R"("emoji":"😀","esc":"a\"b\\c\n\u0001","big":12345678901234567890,"updatedAt":"2020-01-01T00:00:00.000Z"}])";
  ASSERT_TRUE(store().writeText(kProducts, text));
  EXPECT_EQ(readText(kProducts), text);
  EXPECT_EQ(toJsonText(store().readJson(kProducts)), text);
  reopen();
  EXPECT_EQ(readText(kProducts), text);
  // A feature rebuilding the record keeps what it does not know.
  JsonObject record = *store().getRecord(kProducts, "p_1");
  record["name"] = "قهوه";
  Batch b(store());
  b.put(kProducts, record);
  ASSERT_TRUE(b.commit());
  std::string expected = text;
  // replace() counts bytes, not letters: the old name has three letters but six bytes in UTF-8, so
  // its length is taken from the string.
  expected.replace(expected.find("چای"), std::string("چای").size(), "قهوه");
  expected.replace(expected.find("2020-01-01T00:00:00.000Z"), 24, kStamp);
  EXPECT_EQ(readText(kProducts), expected);
}

// The sample mixes record rows, an empty list, damaged text, an object, plain text and a JSON
// string, as an export has to carry each of them unchanged.
TEST_F(StoreTest, ExportThenImportReproducesEveryText) {
  ASSERT_TRUE(store().writeJson(kProducts, recordsOf({"a", "b"})));
  ASSERT_TRUE(store().writeJson(kPersons, JsonArray{}));
  ASSERT_TRUE(store().writeText("veldo:main:transactions", "[{"));
  ASSERT_TRUE(store().writeJson("veldo:main:lists", JsonObject{{"units", JsonArray{"kg"}}}));
  ASSERT_TRUE(store().writeText("veldo:ui:lang", "fa"));
  ASSERT_TRUE(store().writeJson("veldo:role", "seller"));
  auto texts = store().exportTexts();
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[1], std::make_pair(std::string("veldo:main:persons"), std::string("[]")));

  // A plain pointer, valid as long as the fixture's store is not reopened, which this test does
  // not do.
  auto first = store_.get();
  std::string otherPath = dir_ + "/other.db";
  auto other = Store::open(otherPath);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->writeText("veldo:main:stale", "x"));
  ASSERT_TRUE(other->writeText("veldo:keep", "y"));
  // The prefix limits what the import clears: `veldo:main:stale` goes because the texts lack it,
  // while `veldo:keep` lies outside the prefix and stays. Texts outside the prefix, such as
  // `veldo:role`, are still taken in.
  ASSERT_TRUE(other->importTexts(texts, "veldo:main:"));
  EXPECT_FALSE(other->has("veldo:main:stale"));
  EXPECT_TRUE(other->has("veldo:keep"));
  // Closed before the next open; a plain assignment would open the second store while the first
  // still holds the file.
  other.reset();
  other = Store::open(otherPath);
  auto again = other->exportTexts();
  again.erase(std::remove_if(again.begin(), again.end(), [](auto& kv) { return kv.first == "veldo:keep"; }),
              again.end());
  // Whole vectors are compared, so the keys must also come out in the same order from both files.
  EXPECT_EQ(again, texts);
  EXPECT_EQ(first->exportTexts(), texts);
}

// An unwritten key has version 0. After that the test asks for growth and not for a certain
// number, so callers should compare versions for equality and not count changes with them.
TEST_F(StoreTest, KeyVersionMovesOnlyWithCommittedChangesOfThatKey) {
  const std::string a = "veldo:main:products", b = "veldo:main:persons";
  EXPECT_EQ(store().keyVersion(a), 0u);
  // The parsed value is a temporary that lives until the end of this statement, so the pointer
  // from if_array() is good for the call but must not be kept.
  ASSERT_TRUE(store().writeList(a, *parseJsonText(R"([{"id":"p1"}])")->if_array()));
  auto afterA = store().keyVersion(a);
  EXPECT_GT(afterA, 0u);
  ASSERT_TRUE(store().writeList(b, *parseJsonText(R"([{"name":"x"}])")->if_array()));
  EXPECT_EQ(store().keyVersion(a), afterA);  // another key's write
  store().failWritesForTest(WriteFailure::Error);
  EXPECT_FALSE(store().writeList(a, JsonArray{}));
  store().failWritesForTest(WriteFailure::None);
  EXPECT_EQ(store().keyVersion(a), afterA);  // a failed commit changes nothing
}

// The batch touches rows, damaged text, an object and an absent key, so the undo has to work for
// every one of these forms, first in memory and, after reopen(), on disk.
TEST_F(StoreTest, FailedCommitLeavesEverythingAsItWas) {
  ASSERT_TRUE(store().writeJson(kProducts, recordsOf({"a", "b", "c"})));
  ASSERT_TRUE(store().writeText("veldo:main:transactions", "[{"));
  ASSERT_TRUE(store().writeJson("veldo:settings", JsonObject{{"x", 1}}));
  auto before = store().exportTexts();
  auto sequence = store().writeSequence();

  std::vector<std::pair<std::string, bool>> heard;
  store().onWrite([&](std::string_view key, bool ok) { heard.emplace_back(std::string(key), ok); });

  struct Case {
    WriteFailure failure;
    const char* word;
  };
  for (const Case& c : {Case{WriteFailure::Error, "error"}, Case{WriteFailure::Quota, "quota"}}) {
    store().failWritesForTest(c.failure);
    Batch b(store());
    b.put(kProducts, JsonObject{{"id", "b"}, {"v", 2}}, Place::Front);
    b.put(kProducts, JsonObject{{"id", "new"}});
    b.remove(kProducts, "c");
    b.writeJson(kProducts, recordsOf({"c", "x"}));             // a whole-list write over rows
    b.writeJson("veldo:main:transactions", recordsOf({"t"}));  // text becomes rows
    b.writeText("veldo:settings", "plain");
    b.removeKey("veldo:main:persons");
    b.writeJson("veldo:main:persons", JsonArray{});
    heard.clear();
    EXPECT_FALSE(b.commit());
    // One call per key, in the order the keys were first staged, although products is written four
    // times. `veldo:settings` is missing because it got a text write; persons is heard for its
    // writeJson(), not for the removeKey() before it.
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{std::string(kProducts), false},
                                                                {"veldo:main:transactions", false},
                                                                {"veldo:main:persons", false}}));
    auto failed = logged("storage.save-failed");
    ASSERT_FALSE(failed.empty());
    // The newest entry comes first, so front() belongs to this round's commit. Its message is the
    // key, a colon and the kind of failure.
    EXPECT_EQ(failed.front(), std::string(kProducts) + ": " + c.word);
  }
  store().failWritesForTest(WriteFailure::None);
  EXPECT_EQ(logged("storage.save-failed").size(), 2u);  // once per failed commit
  // The sequence must not move for a failed commit, even though the failure itself was logged.
  EXPECT_EQ(store().writeSequence(), sequence);
  EXPECT_TRUE(store().has("veldo:storage:quota"));

  // The failures leave two keys of their own, the error log and the quota mark. They are taken out
  // before comparing with the earlier state, and they account for the + 2 after reopening.
  auto now = store().exportTexts();
  now.erase(std::remove_if(now.begin(), now.end(),
                           [](auto& kv) { return kv.first == "veldo:errors" || kv.first == "veldo:storage:quota"; }),
            now.end());
  EXPECT_EQ(now, before);
  reopen();
  now = store().exportTexts();
  EXPECT_EQ(now.size(), before.size() + 2);
  EXPECT_EQ(readText(kProducts), R"([{"id":"a"},{"id":"b"},{"id":"c"}])");

  // The store works normally afterwards.
  Batch b(store());
  b.put(kProducts, JsonObject{{"id", "d"}});
  EXPECT_TRUE(b.commit());
  EXPECT_EQ(store().recordCount(kProducts), 4u);
}

TEST_F(StoreTest, AStatementRefusedMidwayUndoesTheWholeBatch) {
  ASSERT_TRUE(store().writeJson(kProducts, recordsOf({"a"})));
  ASSERT_TRUE(store().writeJson("veldo:settings", JsonObject{{"x", 1}}));
  // Another program adds a row behind the store's back: the store's own insert of the
  // same identity is then refused by the database in the middle of the batch.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // Position 999999 puts the foreign row behind a, which is why x comes second once the file is
  // read again.
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO records(list, pos, identity, text) "
                         "SELECT id, 999999, 'x', '{\"id\":\"x\"}' FROM lists WHERE key='veldo:main:products'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  // The refusal comes at x. b and the settings change are staged before it and c after it, and
  // none of the three may remain.
  Batch b(store());
  b.putAsCame(kProducts, JsonObject{{"id", "b"}});
  b.writeJson("veldo:settings", JsonObject{{"x", 2}});
  b.putAsCame(kProducts, JsonObject{{"id", "x"}});
  b.putAsCame(kProducts, JsonObject{{"id", "c"}});
  EXPECT_FALSE(b.commit());
  EXPECT_EQ(logged("storage.save-failed"), std::vector<std::string>{std::string(kProducts) + ": error"});
  // The store's memory has to fall back along with the database. It still does not know the
  // foreign x, which appears only after reopening.
  EXPECT_EQ(readText(kProducts), R"([{"id":"a"}])");
  EXPECT_EQ(readText("veldo:settings"), R"({"x":1})");
  reopen();
  EXPECT_EQ(readText(kProducts), R"([{"id":"a"},{"id":"x"}])");
  EXPECT_EQ(readText("veldo:settings"), R"({"x":1})");
}

// Each batch opens with a write that would succeed alone and must be dropped with the rest. The
// record is refused because its key takes no records (settings, lists) or because it has no id.
// The log names the refused key, not the first key of the batch.
TEST_F(StoreTest, RecordWritesOutsideEntityStoresFailTheBatch) {
  struct Case {
    const char* key;
    JsonObject record;
  };
  const Case cases[] = {
      {"veldo:settings", JsonObject{{"id", "a"}}},
      {"veldo:main:lists", JsonObject{{"id", "a"}}},
      {"veldo:main:products", JsonObject{{"name", "no id"}}},
  };
  for (const auto& c : cases) {
    Batch b(store());
    b.writeJson("veldo:ui:x", 1);
    b.putAsCame(c.key, c.record);
    EXPECT_FALSE(b.commit()) << c.key;
    EXPECT_FALSE(store().has("veldo:ui:x"));
    EXPECT_EQ(logged("storage.save-failed").front(), std::string(c.key) + ": error");
  }
}

TEST_F(StoreTest, MeasureCountsUtf16UnitsOfEveryVeldoKey) {
  // Recomputes from a full export what measure() should report: two bytes for every UTF-16 unit of
  // key and text.
  auto walk = [&] {
    Store::Measure m;
    for (const auto& [key, text] : store().exportTexts()) {
      m.bytes += 2 * (utf16Length(key) + utf16Length(text));
      ++m.keys;
    }
    return m;
  };
  auto expectMeasured = [&](const char* when) {
    auto expected = walk();
    auto got = store().measure();
    EXPECT_EQ(got.bytes, expected.bytes) << when;
    EXPECT_EQ(got.keys, expected.keys) << when;
  };
  expectMeasured("empty");
  // A key without the `veldo:` prefix is left out of the export as well as the measure, so both
  // sides still agree.
  ASSERT_TRUE(store().writeText("other", "not counted"));
  ASSERT_TRUE(store().writeText("veldo:ui:lang", "fa"));
  ASSERT_TRUE(store().writeJson(kPersons, JsonArray{obj(R"({"name":"😀 علی"})")}));
  ASSERT_TRUE(store().writeJson(kProducts, JsonArray{}));
  expectMeasured("written");
  // Units of key and text for lang (13 + 2), persons (18 + 19) and products (19 + 2), 73 in all
  // and so 146 bytes. The emoji in the person's name counts as two units.
  EXPECT_EQ(store().measure().bytes, 2 * (13 + 2 + 18 + 19 + 19 + 2));
  Batch b(store());
  b.put(kProducts, JsonObject{{"id", "a"}});
  b.put(kProducts, JsonObject{{"id", "b"}}, Place::Front);
  // Persons are removed by name. The list becomes `[]` but its key stays, so it is still counted.
  b.remove(kPersons, "😀 علی");
  b.writeText("veldo:main:transactions", "[{");
  ASSERT_TRUE(b.commit());
  expectMeasured("edited");
  reopen();
  // Sizes must be right before any list has been read, and reading products below must not count
  // them a second time.
  expectMeasured("reopened before loading");
  store().readText(kProducts);
  expectMeasured("reopened after loading");
  ASSERT_TRUE(store().removeKey(kProducts));
  expectMeasured("removed");
}

// A throwing listener must neither keep the next one from being called nor turn a finished write
// into a failed one.
TEST_F(StoreTest, ListenersHearJsonWritesOnlyAndTheirFailuresAreIgnored) {
  std::vector<std::pair<std::string, bool>> heard;
  store().onWrite([](std::string_view, bool) { throw std::runtime_error("listener failed"); });
  int id = store().onWrite([&](std::string_view key, bool ok) { heard.emplace_back(std::string(key), ok); });
  EXPECT_TRUE(store().writeJson("veldo:settings", JsonObject{}));
  EXPECT_TRUE(store().writeText("veldo:ui:lang", "en"));
  EXPECT_TRUE(store().removeKey("veldo:ui:lang"));
  Batch b(store());
  b.put(kProducts, JsonObject{{"id", "a"}});
  b.put(kProducts, JsonObject{{"id", "b"}});
  b.remove(kPersons, "x");
  EXPECT_TRUE(b.commit());
  // Two puts into products make one call. The text write and removeKey() are silent, while
  // removing an unknown person still reports its key.
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, bool>>{{"veldo:settings", true},
                                                              {std::string(kProducts), true},
                                                              {std::string(kPersons), true}}));
  store().offWrite(id);
  EXPECT_TRUE(store().writeJson("veldo:settings", 1));
  EXPECT_EQ(heard.size(), 3u);
}

// Reads through the batch lay its staged steps over the stored values, in the order they were
// staged. The store shows none of this until commit(), which also empties the batch.
TEST_F(StoreTest, BatchReadsSeeWhatTheBatchStaged) {
  ASSERT_TRUE(store().writeJson(kProducts, recordsOf({"a", "b"})));
  Batch b(store());
  b.remove(kProducts, "a");
  b.putAsCame(kProducts, JsonObject{{"id", "c"}}, Place::Front);
  EXPECT_EQ(toJsonText(b.readJson(kProducts)), R"([{"id":"c"},{"id":"b"}])");
  b.writeJson("veldo:settings", JsonObject{{"x", 1}});
  EXPECT_EQ(toJsonText(b.readJson("veldo:settings")), R"({"x":1})");
  b.removeKey("veldo:settings");
  EXPECT_EQ(b.readJson("veldo:settings", "gone"), Json("gone"));
  EXPECT_EQ(readText(kProducts), R"([{"id":"a"},{"id":"b"}])");  // nothing written yet
  ASSERT_TRUE(b.commit());
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(readText(kProducts), R"([{"id":"c"},{"id":"b"}])");
}

TEST_F(StoreTest, DatabaseFilesAreForTheOwnerOnly) {
  // A write comes first so that the -wal and -shm files exist when they are checked; they hold the
  // same data as the main file and need the same mode.
  ASSERT_TRUE(store().writeJson("veldo:settings", JsonObject{}));
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((path_ + suffix).c_str(), &st), 0) << suffix;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
  }
  // Missing parent folders are not created: the open fails with a null store, and the error
  // argument may be left out.
  EXPECT_FALSE(Store::open(dir_ + "/missing/dir/x.db"));
  std::string error;
  std::FILE* f = std::fopen((dir_ + "/junk.db").c_str(), "w");
  std::fputs("this is not a database, not at all, no; it is just some text in a file", f);
  std::fclose(f);
  // SQLite opens such a file without complaint and notices the bad header on first access, so
  // Store::open() has to touch the database to be able to refuse it.
  EXPECT_FALSE(Store::open(dir_ + "/junk.db", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(StoreTest, DataRevisionCallsEverySubscriber) {
  std::vector<std::uint64_t> seen;
  // Throws an int, so a handler for std::exception alone would let it escape and the second
  // subscriber would miss the call.
  store().onDataRevision([](std::uint64_t) { throw 1; });
  int id = store().onDataRevision([&](std::uint64_t r) { seen.push_back(r); });
  store().bumpDataRevision();
  store().bumpDataRevision();
  store().offDataRevision(id);
  store().bumpDataRevision();
  // The third bump comes after offDataRevision(): the counter reaches 3 while the subscriber's
  // list ends at 2.
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(store().dataRevision(), 3u);
}

}  // namespace
}  // namespace veldo::store
