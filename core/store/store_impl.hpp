#pragma once
// Inside the store: the SQLite tables, the loaded stores and the commit of a batch.
//
// Tables:
//   kv(key, units, text)               every key that is not kept as rows
//   lists(id, key, count, units)       an entity store kept a row per record
//   records(list, pos, identity, text) its records, ordered by pos, with the virtual
//                                      columns product, person, day, kind, invoice from
//                                      the text, and their indexes
//   figure_keepers(name, version)      the version of each keeper's figures the file holds
// `units` is the UTF-16 length of the key's text, kept so that measuring the store needs
// no walk over the data. A key is in kv or in lists, never in both.
//
// The rows of an entity store are loaded into memory on first use, except those of a
// growing store (isGrowingStore): their entry holds only the list's id, count and units,
// and every read or record write goes through SQL. A whole-list write of one loads it for
// the commit and lets it go afterwards.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/store/record_list.hpp"
#include "core/store/sqlite_db.hpp"
#include "core/store/store.hpp"

namespace veldo::store {

// A record list ready to be kept as rows: identities and texts in list order.
struct RowItem {
  std::string identity;
  std::string text;
};
// The rows a value becomes when written to this key: only for an entity store key and a
// JSON array of records that each have an identity of their own. Nothing otherwise.
std::optional<std::vector<RowItem>> rowItemsOf(std::string_view key, const JsonArray& list);
// The JSON text of a list.
std::string listText(const JsonArray& list);

struct Batch::Op {
  enum class Kind { Put, Remove, WriteJson, WriteText, RemoveKey };
  Kind kind = Kind::WriteJson;
  std::string key;
  std::string identity;  // Put, Remove
  Place place = Place::Keep;
  bool atPosition = false;  // Put: at `position` (Batch::putAt)
  std::int64_t position = 0;
  Json value;  // Put: the record
  // WriteJson and WriteText: the text; WriteJson of a list of records: its rows instead.
  std::string text;
  bool asRows = false;
  std::vector<RowItem> rows;
};

// List edits on parsed values, for stores kept as text and for Batch::readJson.
void putInArray(JsonArray& list, std::string_view store, std::string_view identity, JsonObject record, Place place);
bool removeFromArray(JsonArray& list, std::string_view store, std::string_view identity);

class FigureStatements;

class StoreImpl {
 public:
  explicit StoreImpl(Store& owner);
  ~StoreImpl();
  bool open(const std::string& path, std::string* error);

  // Reading.
  std::optional<std::string> readText(std::string_view key);
  bool has(std::string_view key) const { return entries_.find(key) != entries_.end(); }
  Json readJson(std::string_view key, const Json& fallback);
  std::vector<std::string> keys(std::string_view prefix) const;
  std::optional<JsonObject> getRecord(std::string_view key, std::string_view identity);
  std::size_t recordCount(std::string_view key);
  void forEachRecordText(std::string_view key, const std::function<bool(std::string_view, std::string_view)>& fn);
  Store::Measure measure() const { return {2 * totalUnits_, totalKeys_}; }
  Store::Measure measure(const std::vector<std::string>& keys) const;
  SqliteStatement query(std::string_view sql);

  // Writing.
  bool commit(Batch& batch);
  // Writes one plain text outside any batch, listener or failure path (error log, quota
  // marker). Memory keeps the new text even when the database refuses it, so the running
  // program still sees it; it is dropped from disk only.
  void writeDirect(std::string_view key, std::string text);
  void failWritesForTest(WriteFailure failure) { injectedFailure_ = failure; }
  // For tests: how often a list of rows was read whole (loaded, or scanned from disk).
  std::uint64_t listLoadsForTest() const { return listLoads_; }
  std::uint64_t listScansForTest() const { return listScans_; }

  // Running figures (store_figures.cpp).
  bool keepFigures(FigureKeeper keeper);
  bool rebuildFigures(std::string_view name);

  // Listeners and counters.
  int onWrite(Store::WriteListener listener);
  void offWrite(int id) { writeListeners_.erase(id); }
  int onReplace(Store::ReplaceListener listener);
  void offReplace(int id) { replaceListeners_.erase(id); }
  int onCommit(Store::CommitListener listener);
  void offCommit(int id) { commitListeners_.erase(id); }
  std::uint64_t quotaFailures() const { return quotaFailures_; }
  std::uint64_t writeSequence() const { return writeSequence_; }
  std::uint64_t keyVersion(std::string_view key) const {
    auto it = keyVersions_.find(std::string(key));
    return it == keyVersions_.end() ? 0 : it->second;
  }
  std::vector<std::string> keysWrittenAfter(std::uint64_t sequence) const;
  std::uint64_t dataRevision() const { return dataRevision_; }
  void bumpDataRevision();
  int onDataRevision(std::function<void(std::uint64_t)> listener);
  void offDataRevision(int id) { revisionListeners_.erase(id); }

 private:
  // One key as the store holds it.
  struct Entry {
    bool rows = false;  // an entity store kept a row per record
    // Kept as text (kv).
    bool textLoaded = false;
    std::string text;
    std::uint64_t textUnits = 0;
    // Kept as rows (lists/records); the list is loaded on first use, never for a
    // growing store outside a whole-list write.
    std::int64_t listId = 0;
    std::uint64_t storedCount = 0;  // from the lists table, until loaded
    std::uint64_t storedUnits = 0;
    std::unique_ptr<RecordList> list;

    std::uint64_t units() const;
    std::uint64_t count() const { return list ? list->size() : storedCount; }
  };
  using Entries = std::map<std::string, Entry, std::less<>>;

  // How to put the loaded stores back when a commit fails: a row change gives the record
  // that was at the position, a whole-entry change the entry as it was (none: absent).
  // After a commit that succeeded the same steps tell the replace listeners what changed.
  struct UndoStep {
    std::uint32_t key = 0;    // index into undoKeys_
    std::int32_t entry = -1;  // index into undoEntries_ for a whole-entry change
    std::int64_t position = 0;
    RecordText record;
    RecordText inserted;  // a row put into a free position: the record put there
    // A row change of a list kept on disk: its count and units before the change.
    bool counted = false;
    std::uint64_t count = 0;
    std::uint64_t units = 0;
  };

  bool addRecordColumns();
  bool prepareStatements();
  bool loadIndex();
  bool ensureLoaded(Entry& entry, std::string_view key);
  // ensureLoaded, except that the rows of a growing store stay on disk.
  bool ready(Entry& entry, std::string_view key);
  Entry* find(std::string_view key);
  // Lets the rows of a growing store go once a commit is over.
  void settle(const std::string& key);

  // Rows of a list, loaded or on disk. False when the database fails a read.
  // The record with this identity (empty when absent) and its position.
  bool findRow(const Entry& entry, std::string_view identity, std::int64_t& position, RecordText& record);
  bool rowAt(const Entry& entry, std::int64_t position, RecordText& record);
  // The lowest (front) or highest position; 0 for an empty list.
  bool edgePosition(const Entry& entry, bool front, std::int64_t& position);
  // Every row in position order; stops when fn returns false.
  bool forEachRow(const Entry& entry,
                  const std::function<bool(std::int64_t position, std::string_view identity, std::string_view text)>& fn);
  bool readFailed(int code);

  // Applying staged writes inside the open transaction; false with lastCode_ set when
  // the database refuses one.
  bool apply(Batch::Op& op);
  bool applyPut(const std::string& key, const std::string& identity, const JsonObject& record, Place place,
                const std::int64_t* position);
  bool applyRemove(const std::string& key, const std::string& identity);
  bool applyList(const std::string& key, const JsonArray& list);
  bool applyText(const std::string& key, const std::string& text);
  bool applyRows(const std::string& key, std::vector<RowItem> items);
  bool putRow(const std::string& key, Entry& entry, RecordText record, Place place, const std::int64_t* at);
  bool placeRow(const std::string& key, Entry& entry, RecordText record, Place place, const std::int64_t* at,
                const std::int64_t* current, const RecordText& currentRecord);

  // The primitive changes: each writes the database, changes memory, keeps the running
  // totals and leaves an undo step.
  bool insertRow(const std::string& key, Entry& entry, std::int64_t position, RecordText record);
  // `old` is the record at the position when the caller has it.
  bool replaceRow(const std::string& key, Entry& entry, std::int64_t position, RecordText record,
                  const RecordText* old = nullptr);
  bool eraseRow(const std::string& key, Entry& entry, std::int64_t position, const RecordText* old = nullptr);
  bool setTextEntry(const std::string& key, std::string text);
  bool createList(const std::string& key);
  bool clearList(const std::string& key);
  bool dropEntry(const std::string& key);
  bool deleteStoredForm(const Entry& entry, std::string_view key);
  std::optional<Entry> takeEntry(const std::string& key);
  void undoRow(const std::string& key, const Entry& entry, std::int64_t position, RecordText record,
               RecordText inserted = {});
  // A row change of a list kept on disk: its count and units move by these.
  static void countRows(Entry& entry, std::int64_t rows, std::int64_t textUnits);
  void undoEntry(const std::string& key, std::optional<Entry> entry);
  std::uint32_t undoKey(const std::string& key);
  bool check(int code);

  // Telling the figure keepers, inside the open transaction; false with lastCode_ set
  // when a keeper refuses or one of its statements fails.
  std::vector<const FigureKeeper*> keepersOf(std::string_view key) const;
  bool callKeeper(const std::function<bool()>& call);
  bool tellRecord(const std::string& key, std::string_view before, std::string_view after);
  bool tellWhole(const std::string& key) { return tellWhole(key, opKeepers_); }
  bool tellWhole(const std::string& key, const std::vector<const FigureKeeper*>& keepers);
  bool rebuild(const FigureKeeper& keeper);

  void addTotals(std::string_view key, const Entry* entry, int sign);
  void undoAll();
  void clearUndo();
  void reportFailure(const std::string& key, WriteFailure failure);
  void notifyWrite(const std::vector<std::string>& keys, bool ok);
  bool watched(std::string_view key) const;
  void notifyReplaced();
  void notifyCommit(const std::vector<std::shared_ptr<Batch::Op>>& ops, WriteFailure failure);

  Store& owner_;
  SqliteDb db_;
  struct Statements {
    SqliteStatement selectText, upsertText, deleteText;
    SqliteStatement selectRows, insertRow, updateRow, deleteRow, deleteRows;
    SqliteStatement selectIdentity, selectAt, selectFront, selectBack;
    SqliteStatement insertList, updateList, deleteList;
  } sql_;
  Entries entries_;
  std::vector<std::unique_ptr<FigureKeeper>> keepers_;
  std::unique_ptr<FigureStatements> figureDb_;
  std::vector<const FigureKeeper*> opKeepers_;  // the keepers of the op being applied
  std::uint64_t totalUnits_ = 0;  // over `veldo:` keys: key length + text length
  std::uint64_t totalKeys_ = 0;

  // State of the commit under way.
  std::vector<UndoStep> undo_;
  std::vector<std::string> undoKeys_;
  std::vector<std::optional<Entry>> undoEntries_;
  std::unordered_set<std::string> touchedLists_;
  int lastCode_ = 0;
  WriteFailure injectedFailure_ = WriteFailure::None;
  std::uint64_t listLoads_ = 0;
  std::uint64_t listScans_ = 0;

  std::map<int, Store::WriteListener> writeListeners_;
  std::map<int, Store::ReplaceListener> replaceListeners_;
  std::map<int, Store::CommitListener> commitListeners_;
  std::uint64_t quotaFailures_ = 0;  // commits failed for lack of room since open
  std::map<int, std::function<void(std::uint64_t)>> revisionListeners_;
  int nextListenerId_ = 1;
  std::uint64_t writeSequence_ = 0;
  // The write sequence of each key's last committed change (0: not changed since open).
  std::unordered_map<std::string, std::uint64_t> keyVersions_;
  std::uint64_t dataRevision_ = 0;
};

}  // namespace veldo::store
