/*
 * Checks the undo stack by comparing the workspace's text at a push with its text after the undo.
 * The usual path is a push, a commit that confirms the entry, then undo(), because a push with no
 * landed commit behind it leaves no entry. The fixture holds one stack over the test store, and
 * some tests build a second one on the same store so that each case starts empty. The cases cover
 * the limits, stamps and tombstones, several workspaces, writes without a push of their own, and
 * commits that fail or span two workspaces.
 */
#include "core/undo/undo_stack.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/utf16.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::undo {
namespace {

using store::Batch;
using store::Place;
using store::testing::kTestMs;
using store::testing::obj;

// Keys of the workspace "main". Transactions and tasks are lists whose records are told apart by
// "id", persons by "name"; years is one document rather than a list, so it goes through the stack
// as a single value.
const std::string kTxns = "veldo:main:transactions";
const std::string kPersons = "veldo:main:persons";
const std::string kYears = "veldo:main:years";
const std::string kTasks = "veldo:main:tasks";
constexpr const char* kLater = "2024-03-01T08:16:30.123Z";  // kTestMs + 60 s

// The text must be a valid JSON array: the parse result is used without a check.
JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }

// Each test gets a fresh stack, made after the store is set up. The helpers read the store
// directly, so what they report does not depend on the stack's own account of itself.
class UndoTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The tests compare whole message texts, so the language has to be fixed.
    i18n::setCurrentLang(i18n::Lang::en);
    stack_ = std::make_unique<UndoStack>(store());
  }
  void TearDown() override {
    // The stack goes before the base class tears down, because it holds a reference to the store
    // and listener ids on it.
    stack_.reset();
    StoreTest::TearDown();
  }
  // One call is one commit, so it also confirms a pending push. A failed ASSERT leaves only this
  // helper; the test goes on, marked as failed.
  void write(const std::string& key, std::string_view records) { ASSERT_TRUE(store().writeJson(key, list(records))); }
  // The workspace as a page sees it: every store's text, records without their stamps.
  std::vector<std::string> seen(std::string_view wid = "main") {
    std::vector<std::string> out;
    for (auto name : store::kStoreNames) {
      std::string key = store::workspaceKey(wid, name);
      auto text = store().readText(key);
      // A missing key adds no line, so a key that is absent differs from one that holds an empty
      // list.
      if (!text) continue;
      auto parsed = parseJsonText(*text);
      // Stamps are taken out because an undo stamps the records it writes anew, so they differ
      // even when the state is right. Text that does not parse, such as the damaged list used
      // below, falls to the other branch and is compared character by character.
      if (store::isEntityStore(name) && parsed && parsed->is_array()) {
        for (auto& element : parsed->as_array())
          if (element.is_object()) element.as_object().erase("updatedAt");
        out.push_back(key + " " + toJsonText(*parsed));
      } else {
        out.push_back(key + " " + *text);
      }
    }
    return out;
  }
  std::string stampOf(const std::string& key, std::string_view identity) {
    auto record = store().getRecord(key, identity);
    // A record that is gone reads as "<absent>", so it cannot be mistaken for one that is there
    // with some stamp.
    return record ? std::string(jsonString(*record, "updatedAt")) : "<absent>";
  }
  // Lists the identities in the order the store walks them, so a record that came back at the
  // wrong place shows up.
  std::vector<std::string> identities(const std::string& key) {
    std::vector<std::string> out;
    store().forEachRecordText(key, [&](std::string_view id, std::string_view) {
      out.emplace_back(id);
      return true;
    });
    return out;
  }
  UndoStack& stack() { return *stack_; }

  std::unique_ptr<UndoStack> stack_;
};

TEST_F(UndoTest, KeepsTheNewest25AndThenHasNothingToUndo) {
  // Each round pushes and then commits, so push i holds the state with n = i - 1. With 30 pushes
  // and room for 25, the first five go and "change 6" is the oldest left.
  for (int i = 1; i <= 30; ++i) {
    stack().push("change " + std::to_string(i));
    write(kTasks, R"([{"id":"t","n":)" + std::to_string(i) + "}]");
  }
  ASSERT_EQ(stack().size(), kMaxEntries);
  EXPECT_EQ(stack().labels().front(), "change 6");
  // The first push gets kTestMs and each later one at least a millisecond more, even when the
  // clock has not moved: the 30th is at kTestMs + 29.
  EXPECT_EQ(stack().lastPushAt(), kTestMs + 29) << "each push a moment of its own";

  for (int i = 30; i >= 6; --i) {
    UndoResult r = stack().undo();
    ASSERT_TRUE(r.ok) << i;
    EXPECT_EQ(r.message, "Undone: change " + std::to_string(i));
    // Undoing change 30 brings back n = 29, and the last one, change 6, brings back n = 5.
    EXPECT_EQ(toJsonText(store().readList(kTasks)[0].as_object().at("n")), std::to_string(i - 1));
  }
  EXPECT_EQ(stack().lastPushAt(), 0);
  EXPECT_EQ(stack().counter(), 25u);
  UndoResult last = stack().undo();
  EXPECT_FALSE(last.ok);
  EXPECT_EQ(last.message, "Nothing to undo.");
  // An undo that finds no entry does not count, so pages are not made to read again.
  EXPECT_EQ(stack().counter(), 25u);
}

// Pushes with the workspace grown to about the given sizes in between; the bytes kept.
TEST_F(UndoTest, TrimsByBytesButAlwaysKeepsTheNewest) {
  struct Case {
    std::vector<std::size_t> sizes;  // approximate workspace size at each push
    std::vector<std::string> kept;
  };
  // The limit is 4000000 bytes. Three pushes of 1500000 make 4500000, so p0 goes and 3000000 stay.
  // A push of 5000000 is over the limit alone: it drives out the older ones but stays as the
  // newest, until the next push makes two entries and it goes as the oldest.
  const std::vector<Case> cases = {
      {{1000, 1000, 1000}, {"p0", "p1", "p2"}},
      {{1500000, 1500000, 1500000}, {"p1", "p2"}},
      {{1000, 1000, 5000000}, {"p2"}},
      {{5000000, 1000}, {"p1"}},
  };
  for (const auto& c : cases) {
    // A stack of its own for each case, so entries of the case before do not count towards the
    // limits.
    UndoStack s(store());
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      // One note text long enough for the wanted size (two bytes per character).
      ASSERT_TRUE(
          store().writeJson(kTasks, JsonArray{JsonObject{{"id", "big"}, {"note", std::string(c.sizes[i] / 2, 'x')}}}));
      s.push("p" + std::to_string(i));
      // This key lies outside the workspace, yet its commit confirms the push, and it leaves the
      // workspace's size as it was.
      ASSERT_TRUE(store().writeJson("veldo:ui:n", static_cast<std::int64_t>(i)));  // the change it was for
    }
    EXPECT_EQ(s.labels(), c.kept) << c.sizes.size() << " pushes, last " << c.sizes.back();
    EXPECT_LE(s.size(), kMaxEntries);
  }
}

TEST_F(UndoTest, ASnapshotAboveTheLimitIsLoggedWithItsSize) {
  // 2500000 characters at two bytes each are 5000000 bytes, above the limit with this one text.
  ASSERT_TRUE(store().writeJson(kTasks, JsonArray{JsonObject{{"id", "big"}, {"note", std::string(2500000, 'x')}}}));
  // The Persian name has 3 UTF-16 units but 6 bytes in UTF-8, so a size counted from UTF-8 bytes
  // would not match the expected figure.
  write(kPersons, R"([{"name":"علی","balance":0}])");
  std::uint64_t expected = 0;  // 2 × (key length + text length) over the 36 keys
  // All 36 keys count, also those with no value: they add twice their key length and nothing for
  // the text.
  for (const auto& key : store::workspaceStoreKeys(store()))
    expected += 2 * (store::utf16Length(key) + store::utf16Length(store().readText(key).value_or("")));
  ASSERT_GT(expected, kMaxBytes);

  stack().push("small");
  EXPECT_EQ(logged("undo.large-snapshot"), std::vector<std::string>{"small: " + std::to_string(expected) + "B"});
  // No commit has followed yet, so bytes() includes the pending entry, which size() leaves out.
  EXPECT_EQ(stack().bytes(), expected);
  // Once per run and workspace: on a large workspace every push is above the limit.
  stack().push("again");
  EXPECT_EQ(logged("undo.large-snapshot").size(), 1u);
}

TEST_F(UndoTest, AnotherWorkspacesEntryIsDroppedAndTheNextOneStillReachesItsState) {
  write(kPersons, R"([{"name":"Ali","balance":1}])");
  auto atFirst = seen();
  stack().push("first");
  write(kPersons, R"([{"name":"Ali","balance":2}])");
  stack().push("second");
  write(kPersons, R"([{"name":"Ali","balance":3},{"name":"Sara","balance":0}])");

  auto other = store::createWorkspace(store(), "Second");
  ASSERT_TRUE(other);
  ASSERT_TRUE(store::setCurrentWorkspace(store(), other->id));
  // Each refused undo costs an entry: the first call drops "second", the next drops "first", and
  // neither writes to a workspace.
  UndoResult wrong = stack().undo();
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.message, "This undo belongs to another warehouse; switch back to it first.");
  EXPECT_EQ(stack().labels(), std::vector<std::string>{"first"});
  EXPECT_EQ(stack().undo().message, wrong.message);
  EXPECT_EQ(stack().size(), 0u);

  // The same again, back in the first workspace: the older entry comes back whole,
  // including what was changed after the dropped one.
  ASSERT_TRUE(store::setCurrentWorkspace(store(), "main"));
  // The refused undos wrote nothing, so the start is now Ali 3 and Sara 0. Reza is added while
  // "second" is the newest entry. Once that entry is dropped, undoing "first" must take out Reza
  // as well as Ali's 4, or the workspace would end in a state it never had.
  atFirst = seen();
  stack().push("first");
  write(kPersons, R"([{"name":"Ali","balance":4},{"name":"Sara","balance":0}])");
  stack().push("second");
  write(kPersons, R"([{"name":"Ali","balance":4},{"name":"Sara","balance":0},{"name":"Reza","balance":0}])");
  ASSERT_TRUE(store::setCurrentWorkspace(store(), other->id));
  EXPECT_FALSE(stack().undo().ok);
  ASSERT_TRUE(store::setCurrentWorkspace(store(), "main"));
  UndoResult back = stack().undo();
  EXPECT_TRUE(back.ok);
  EXPECT_EQ(back.message, "Undone: first");
  EXPECT_EQ(seen(), atFirst);
}

TEST_F(UndoTest, WritesBackTheRecordsWithNewStampsAndTombstones) {
  write(kTxns, R"([{"id":"t1","n":1,"updatedAt":"A"},{"id":"t2","n":2,"updatedAt":"A"},)"
               R"({"id":"t3","n":3,"updatedAt":"A"},{"id":"t4","n":4,"updatedAt":"A"}])");
  auto atPush = seen();
  stack().push("Delete record");
  {
    // The change: t2 deleted (with its tombstone), t3 edited, t5 added at the front.
    Batch b(store());
    b.remove(kTxns, "t2");
    store::addTombstone(b, "main", "transactions", "t2", b.time());
    b.put(kTxns, obj(R"({"id":"t3","n":30})"));
    b.put(kTxns, obj(R"({"id":"t5","n":5})"), Place::Front);
    ASSERT_TRUE(b.commit());
  }
  // The clock moves on so that a stamp given by the undo can be told from one given by the change
  // itself.
  setTime(kTestMs + 60000);
  ASSERT_TRUE(stack().undo().ok);

  EXPECT_EQ(seen(), atPush);
  EXPECT_EQ(identities(kTxns), (std::vector<std::string>{"t1", "t2", "t3", "t4"}));
  // t1 and t4 did not change after the push and keep stamp "A". t2 was brought back and t3 changed
  // back, so both get the undo's time; with an older stamp, another device's copy of the change
  // could win over the undo.
  EXPECT_EQ(stampOf(kTxns, "t1"), "A");
  EXPECT_EQ(stampOf(kTxns, "t2"), kLater);
  EXPECT_EQ(stampOf(kTxns, "t3"), kLater);
  EXPECT_EQ(stampOf(kTxns, "t4"), "A");
  JsonObject tombstones = store::readTombstones(store());
  EXPECT_FALSE(tombstones.contains(store::tombstoneKey("main", "transactions", "t2")));
  ASSERT_TRUE(tombstones.contains(store::tombstoneKey("main", "transactions", "t5")));
  EXPECT_EQ(jsonString(tombstones.at(store::tombstoneKey("main", "transactions", "t5")).as_object(), "updatedAt"),
            kLater);
  // Only t5, which the undo took away, has a tombstone left. The one for t2 is withdrawn,
  // otherwise the deletion would go on to other devices.
  EXPECT_EQ(tombstones.size(), 1u);
}

TEST_F(UndoTest, RemovesKeysTheSnapshotLacked) {
  write(kPersons, R"([{"name":"Ali"}])");
  auto atPush = seen();
  stack().push("create");
  write(kTasks, R"([{"id":"k1"},{"id":"k2"}])");
  ASSERT_TRUE(store().writeJson(kYears, parseJsonText(R"({"1403":{"closed":true}})")->as_object()));
  ASSERT_TRUE(stack().undo().ok);

  // Neither key existed at the push, so the undo must remove them, not leave an empty list or
  // document behind.
  EXPECT_FALSE(store().has(kTasks));
  EXPECT_FALSE(store().has(kYears));
  EXPECT_EQ(seen(), atPush);
  JsonObject tombstones = store::readTombstones(store());
  EXPECT_TRUE(tombstones.contains(store::tombstoneKey("main", "tasks", "k1")));
  EXPECT_TRUE(tombstones.contains(store::tombstoneKey("main", "tasks", "k2")));
}

// Each entry answers for what changed from its push until the next one, whoever wrote it:
// a sync pull with no push of its own is taken back with the entry before it.
TEST_F(UndoTest, TakesBackWritesThatHadNoPushOfTheirOwn) {
  write(kPersons, R"([{"name":"Ali","balance":0},{"name":"Sara","balance":0}])");
  auto atFirst = seen();
  stack().push("first");
  write(kPersons, R"([{"name":"Ali","balance":10},{"name":"Sara","balance":0}])");
  auto atSecond = seen();
  stack().push("second");
  {
    // This commit is the first after "second" was pushed, so it confirms that entry, which then
    // answers for Sara's change and for Reza.
    Batch pulled(store());
    pulled.putAsCame(kPersons, obj(R"({"name":"Sara","balance":7,"updatedAt":"peer"})"));
    pulled.putAsCame(kPersons, obj(R"({"name":"Reza","balance":1,"updatedAt":"peer"})"), Place::Front);
    ASSERT_TRUE(pulled.commit());
  }
  ASSERT_TRUE(stack().undo().ok);
  EXPECT_EQ(seen(), atSecond);
  // A write after an undo belongs to the entry below it.
  write(kTasks, R"([{"id":"late"}])");
  // "first" now covers two things: Ali's change from 0 to 10, made before "second", and the late
  // task, written after "second" was taken back.
  ASSERT_TRUE(stack().undo().ok);
  EXPECT_EQ(seen(), atFirst);
}

// Whatever form a write after the push takes, the undo comes back to the same workspace.
TEST_F(UndoTest, ComesBackFromEveryKindOfWrite) {
  struct Case {
    const char* name;
    std::function<void(store::Store&)> change;
  };
  const std::vector<Case> cases = {
      {"record edited in place",
       [](store::Store& s) { s.writeJson(kTxns, list(R"([{"id":"a","n":9},{"id":"b"},{"id":"c"}])")); }},
      {"record moved to the front",
       [](store::Store& s) {
         Batch b(s);
         // The record's content stays the same and only the order changes, from a, b, c to c, a,
         // b, so the entry has to keep places as well as texts.
         b.putAsCame(kTxns, obj(R"({"id":"c"})"), Place::Front);
         b.commit();
       }},
      {"records swapped by a whole-list write",
       [](store::Store& s) { s.writeJson(kTxns, list(R"([{"id":"c"},{"id":"b"},{"id":"a","n":1}])")); }},
      {"record removed and another added",
       [](store::Store& s) { s.writeJson(kTxns, list(R"([{"id":"a","n":1},{"id":"d"},{"id":"c"}])")); }},
      {"list emptied", [](store::Store& s) { s.writeJson(kTxns, JsonArray{}); }},
      {"list removed", [](store::Store& s) { s.removeKey(kTxns); }},
      {"list made text (a repeated id)",
       [](store::Store& s) { s.writeJson(kTxns, list(R"([{"id":"a"},{"id":"a"}])")); }},
      {"list replaced as text", [](store::Store& s) { s.writeText(kTxns, R"([ {"id":"z"} ])"); }},
      {"list renumbered by many inserts in one gap",
       [](store::Store& s) {
         JsonArray l = list(R"([{"id":"a","n":1},{"id":"b"},{"id":"c"}])");
         for (int i = 0; i < 14; ++i) {
           // Each round inserts right after "a", in front of the record of the round before, so
           // the room between the two shrinks until the list ends as a, x13 down to x0, b, c. All
           // 14 commits belong to the one push.
           l.insert(l.begin() + 1, JsonObject{{"id", "x" + std::to_string(i)}});
           s.writeJson(kTxns, l);
         }
       }},
      {"document changed", [](store::Store& s) { s.writeJson(kYears, parseJsonText(R"({"y":2})")->as_object()); }},
      {"damaged list restored", [](store::Store& s) { s.writeJson("veldo:main:stamps", list(R"([{"id":"s"}])")); }},
      {"backup restored over the workspace",
       [](store::Store& s) {
         s.importTexts({{kTxns, R"([{"id":"q"}])"}, {kYears, "{}"}}, std::string_view("veldo:main:"));
       }},
  };
  for (const auto& c : cases) {
    // Puts the workspace back to the same start for each case. The stamps text is cut off on
    // purpose, so it is not a readable list.
    ASSERT_TRUE(store().importTexts({{kTxns, R"([{"id":"a","n":1},{"id":"b"},{"id":"c"}])"},
                                     {kYears, R"({"y":1})"},
                                     {"veldo:main:stamps", "[1, 2"}},
                                    std::string_view("veldo:main:")));
    auto atPush = seen();
    UndoStack s(store());
    s.push(c.name);
    c.change(store());
    // Makes sure the change did something; without it a case that writes nothing would pass the
    // comparison after the undo.
    ASSERT_NE(seen(), atPush) << c.name;
    UndoResult r = s.undo();
    EXPECT_TRUE(r.ok) << c.name;
    EXPECT_EQ(seen(), atPush) << c.name;
    // The damaged text has to come back exactly as it was, not repaired or emptied.
    EXPECT_EQ(readText("veldo:main:stamps"), "[1, 2") << c.name;
  }
}

TEST_F(UndoTest, AFailedWriteKeepsTheEntry) {
  write(kTasks, R"([{"id":"k"}])");
  stack().push("change");
  write(kTasks, R"([{"id":"k","n":1}])");
  // Makes the undo's own write fail. The entry must outlive that, so that the same undo works once
  // writes succeed again.
  store().failWritesForTest(store::WriteFailure::Error);
  UndoResult r = stack().undo();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, i18n::t("common.error"));
  EXPECT_EQ(stack().size(), 1u);
  store().failWritesForTest(store::WriteFailure::None);
  EXPECT_TRUE(stack().undo().ok);
  EXPECT_EQ(readText(kTasks).find("\"n\""), std::string::npos);
}

}  // namespace
}  // namespace veldo::undo

namespace veldo::undo {
namespace {

// A push is kept only when the write it was made for lands.
TEST_F(UndoTest, APushIsKeptOnlyWhenItsCommitLands) {
  write(kTasks, R"([{"id":"k"}])");
  std::vector<std::int64_t> told;
  // Collects the moments handed to `confirmed`, so a call for a push that did not land would show
  // up as an extra element.
  auto tell = [&](std::int64_t at) { told.push_back(at); };

  stack().push("fails", tell);
  store().failWritesForTest(store::WriteFailure::Error);
  EXPECT_FALSE(store().writeJson(kTasks, list(R"([{"id":"k","n":1}])")));
  store().failWritesForTest(store::WriteFailure::None);
  EXPECT_EQ(stack().size(), 0u);

  stack().push("writes nothing", tell);
  // No commit came, so settle() drops the entry. Left pending, it would be confirmed by the next
  // commit, under a label that has nothing to do with it.
  stack().settle();
  EXPECT_EQ(stack().size(), 0u);
  EXPECT_EQ(stack().pushCount(), 0u);
  EXPECT_TRUE(told.empty());

  stack().push("lands", tell);
  write(kTasks, R"([{"id":"k","n":2}])");
  // The commit has confirmed the entry already, so settle() finds nothing pending and leaves it.
  stack().settle();
  EXPECT_EQ(stack().labels(), std::vector<std::string>{"lands"});
  // One call only, and with kTestMs itself: the two dropped pushes neither called back nor used up
  // a moment.
  EXPECT_EQ(told, std::vector<std::int64_t>{kTestMs});

  // One commit over two workspaces: nothing before it can be taken back.
  Batch both(store());
  both.put(kTasks, obj(R"({"id":"k","n":3})"));
  // The test does not create "w2" first: the workspace part of the key is enough to make this a
  // commit over two workspaces.
  both.put("veldo:w2:tasks", obj(R"({"id":"k"})"));
  ASSERT_TRUE(both.commit());
  EXPECT_EQ(stack().size(), 0u);
  EXPECT_EQ(stack().undo().message, "Nothing to undo.");
}

}  // namespace
}  // namespace veldo::undo
