// Random sequences of record writes checked against a plain list model: the rows, their
// positions, the undo of failed commits and reloading must always give the list's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "core/store/test_support.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {
namespace {

using testing::StoreTest;

// Each random batch is built twice, as staged store writes and as edits to a copy of a vector of
// identity and text pairs; the copy replaces the model only when the commit is meant to succeed.
// The store's text is then compared with the model, and its running byte total with a fresh walk
// over the exported texts. Both tests share one driver and one seed, so an ordinary and a growing
// store face the same sequence of choices.
constexpr std::string_view kKey = "veldo:main:orders";

struct Model {
  std::vector<std::pair<std::string, std::string>> records;  // identity, text

  // Returns records.size() when the identity is absent, so callers compare with the size before
  // they index or erase.
  std::size_t indexOf(const std::string& id) const {
    for (std::size_t i = 0; i < records.size(); ++i)
      if (records[i].first == id) return i;
    return records.size();
  }
  // Only Keep on a known identity edits in place; otherwise the old record is taken out first, so
  // an identity never appears twice. With a, b, c: b at Front gives b, a, c, while Keep of a new d
  // appends it.
  void put(const std::string& id, const std::string& text, Place place) {
    std::size_t at = indexOf(id);
    if (place == Place::Keep && at < records.size()) {
      records[at].second = text;
      return;
    }
    if (at < records.size()) records.erase(records.begin() + static_cast<std::ptrdiff_t>(at));
    if (place == Place::Front)
      records.insert(records.begin(), {id, text});
    else
      records.emplace_back(id, text);
  }
  std::string text() const {
    std::string out = "[";
    for (std::size_t i = 0; i < records.size(); ++i) out += (i ? "," : "") + records[i].second;
    return out + "]";
  }
};

// Plays 400 random batches on the list under kKey and checks it after each.
void playRandomWrites(std::string_view kKey, const std::function<Store&()>& store, const std::function<void()>& reopen);

TEST_F(StoreTest, RandomRecordWritesMatchAPlainList) {
  playRandomWrites(kKey, [&]() -> Store& { return store(); }, [&] { reopen(); });
}

// The same for a growing store, whose rows are written and read through SQL only.
TEST_F(StoreTest, RandomRecordWritesToAGrowingStoreMatchAPlainList) {
  playRandomWrites("veldo:main:transactions", [&]() -> Store& { return store(); }, [&] { reopen(); });
}

void playRandomWrites(std::string_view kKey, const std::function<Store&()>& store, const std::function<void()>& reopen) {
  // The fallback can't equal a JSON list, so a lost key fails the comparison instead of passing as
  // an empty list.
  auto readText = [&](std::string_view key) { return store().readText(key).value_or("<absent>"); };
  // A fixed seed makes a failing step number recur on the next run.
  std::mt19937 random(20240301);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Model model;
  // The key must exist before the first batch: if that one fails, the model's text is "[]", not an
  // absent key.
  ASSERT_TRUE(store().writeJson(kKey, JsonArray{}));

  for (int step = 0; step < 400; ++step) {
    Model next = model;
    Batch batch(store());
    int ops = 1 + pick(4);
    for (int k = 0; k < ops; ++k) {
      int action = pick(10);
      // Just 40 identities, so puts often meet existing records and removes may meet absent ones.
      std::string id = "o" + std::to_string(pick(40));
      if (action < 5) {
        // The Persian word is 5 UTF-16 units but 10 UTF-8 bytes, so counting bytes as units would
        // upset the measure check below.
        JsonObject record{{"id", id}, {"v", pick(1000)}, {"t", "سفارش"}};
        Place place = static_cast<Place>(pick(3));
        next.put(id, toJsonText(record), place);
        batch.putAsCame(kKey, record, place);
      } else if (action < 7) {
        // Looks in next, not model, because earlier operations of the same batch already count.
        std::size_t at = next.indexOf(id);
        if (at < next.records.size()) next.records.erase(next.records.begin() + static_cast<std::ptrdiff_t>(at));
        batch.remove(kKey, id);
      } else {
        // The whole list again: a few records moved, changed, dropped or added.
        auto list = next.records;
        for (int m = pick(4); m > 0 && !list.empty(); --m) {
          auto from = static_cast<std::size_t>(pick(static_cast<int>(list.size())));
          auto moved = list[from];
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
          // The +1 lets a record land at the end: with 2 left after the erase, pick(3) gives 0 to
          // 2.
          list.insert(list.begin() + pick(static_cast<int>(list.size()) + 1), moved);
        }
        if (!list.empty() && pick(2)) list.erase(list.begin() + pick(static_cast<int>(list.size())));
        for (int m = pick(3); m > 0; --m) {
          std::string nid = "n" + std::to_string(step) + "_" + std::to_string(m);
          // A second whole-list write in the same step builds the same names, such as n7_1, and a
          // repeated identity would stop the list being kept as rows.
          if (std::none_of(list.begin(), list.end(), [&](auto& r) { return r.first == nid; }))
            list.insert(list.begin() + pick(static_cast<int>(list.size()) + 1),
                        {nid, toJsonText(JsonObject{{"id", nid}})});
        }
        if (!list.empty()) {
          auto& changed = list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))];
          changed.second = toJsonText(JsonObject{{"id", changed.first}, {"v", "changed"}});
        }
        next.records = list;
        JsonArray value;
        for (auto& r : next.records) value.push_back(*parseJsonText(r.second));
        batch.writeJson(kKey, value);
      }
    }
    bool fail = pick(8) == 0;
    store().failWritesForTest(fail ? WriteFailure::Error : WriteFailure::None);
    EXPECT_EQ(batch.commit(), !fail) << "step " << step;
    store().failWritesForTest(WriteFailure::None);
    // After a failed commit the model stays put, so the next check demands that the undo restored
    // the earlier list.
    if (!fail) model = next;

    ASSERT_EQ(readText(kKey), model.text()) << "step " << step;
    // Reopening compares what reached the disk, which rows held in memory could otherwise hide.
    if (pick(10) == 0) {
      reopen();
      ASSERT_EQ(readText(kKey), model.text()) << "reopened at step " << step;
    }
    Store::Measure walked;
    for (const auto& [key, text] : store().exportTexts()) {
      walked.bytes += 2 * (utf16Length(key) + utf16Length(text));
      ++walked.keys;
    }
    ASSERT_EQ(store().measure().bytes, walked.bytes) << "step " << step;
  }
}

}  // namespace
}  // namespace veldo::store
