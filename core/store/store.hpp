#pragma once
// The local store: every `veldo:` key with its text, kept in one SQLite database.
//
// Logically the store is a map from keys to texts (JSON, or plain text for a few keys):
// backups, the transfer code, sync and undo all speak that form, and exportTexts /
// importTexts give it whole. Physically an entity store (a JSON array of records) is kept
// a row per record with its position, so that writing one record costs the same in a
// store of ten records or of a million; every other key is one row.
//
// A record's identity is idOf (persons by `name`, others by `id`). A list that cannot be
// rows (not an array, an element that is not an object, a missing or repeated identity,
// or a text that is not JSON or not in the exact form rows give back) is kept as its text,
// byte for byte; record writes into such a store edit the list it holds and write it
// whole.
//
// The core is the only writer, so loaded stores are kept in memory; a store is loaded on
// first use. The growing stores (isGrowingStore: transactions, payments, debts…) are
// never loaded: their records are read and written through SQL, and a whole read of one
// is assembled from a scan. Every call runs on the core thread. Nothing here throws to
// its caller.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/figures.hpp"
#include "core/store/json_text.hpp"
#include "core/store/sqlite_db.hpp"

namespace veldo::store {

class StoreImpl;
class Store;
class RecordText;

// Where a record put into an entity store goes.
enum class Place {
  Keep,   // an existing record keeps its position; a new one goes to the back
  Front,  // first in the list (newest-first stores such as transactions)
  Back,   // last in the list
};

// How a write failed; None when it did not.
enum class WriteFailure { None, Quota, Error };

// The plain-text key holding the time of the last commit that failed for lack of room;
// removed by the next commit that lands.
inline constexpr std::string_view kQuotaMarkerKey = "veldo:storage:quota";

// One thing a committed batch changed, as it was just before the change (see
// Store::onReplace). A record change says whether the record was in its list and, when it
// was, where it stood and its text. A change of a key's whole value says what the key
// held; when that was a list kept as rows, each of its records follows as a record change.
struct Replaced {
  enum class What {
    Record,  // a record of an entity store kept a row per record
    Absent,  // the whole key: it was absent
    Text,    // the whole key: it held `text`
    Rows,    // the whole key: a list kept as rows, whose records follow
  };
  What what = What::Record;
  std::string_view key;
  // Record: its identity; whether it was there; its position and record when it was.
  std::string_view identity;
  bool existed = false;
  std::int64_t position = 0;
  const RecordText* record = nullptr;
  // Text: the text the key held.
  std::string_view text;
};

// The writes of one operation. Nothing reaches the database or the loaded stores until
// commit(), which puts them all in one SQLite transaction: they land whole or not at all.
class Batch {
 public:
  explicit Batch(Store& store);
  // The moment that stamps records put with put(); nowIso() when the batch was made.
  const std::string& time() const { return time_; }
  void setTime(std::string time) { time_ = std::move(time); }

  // A new or rebuilt record: it gets `updatedAt` = time(). This is how a feature marks
  // exactly the records it changed; every record it does not put keeps its stamp.
  void put(std::string_view key, JsonObject record, Place place = Place::Keep);
  // A record written as it came (pulled by sync, put back by a restore or an undo):
  // never re-stamped.
  void putAsCame(std::string_view key, JsonObject record, Place place = Place::Keep);
  // A record put back at a position its list had (as a replace listener heard it), for
  // the undo: put() and putAsCame() there. When another record holds that position, or
  // the store is kept as text, the record goes where Place::Keep would put it.
  void putAt(std::string_view key, JsonObject record, std::int64_t position);
  void putAsCameAt(std::string_view key, JsonObject record, std::int64_t position);
  // Removes the record with this identity (see idOf); nothing when it is absent.
  // Tombstones are the caller's: see tombstones.hpp.
  void remove(std::string_view key, std::string_view identity);

  // Stores the JSON text of a whole value (documents, global values, whole lists).
  // For an entity store the list replaces the old one as given, unstamped; only the
  // records whose text or place changed are written. The list overload spares the copy
  // a JsonArray would cost on its way to a Json.
  void writeJson(std::string_view key, const Json& value);
  template <typename List>
  requires std::same_as<List, JsonArray>
  void writeJson(std::string_view key, const List& list) { writeList(key, list); }
  void writeList(std::string_view key, const JsonArray& list);
  // Raw text access for the plain-text keys, and for texts that come whole (imports,
  // the old layout); write listeners are not called for these. The text is kept exactly.
  void writeText(std::string_view key, std::string text);
  void removeKey(std::string_view key);

  // The value of a key as this batch would leave it (staged writes first, then the
  // store): lets read-modify-write helpers such as the tombstones compose in one batch.
  Json readJson(std::string_view key, const Json& fallback = nullptr);

  bool empty() const { return ops_.empty(); }
  // Writes everything in one transaction. On failure the old state stays, the failure is
  // logged once ("storage.save-failed"), the quota marker is set when the disk is full,
  // listeners hear (key, false) and the result is false. Either way the batch is empty
  // afterwards. A record put into a key that is not an entity store, or without an
  // identity, fails the whole batch.
  //
  // Listeners hear every key written with put, putAsCame, remove or writeJson, once each.
  bool commit();

  struct Op;  // one staged write

 private:
  Store& store_;
  std::string time_;
  std::vector<std::shared_ptr<Op>> ops_;
  friend class StoreImpl;
};

class Store {
 public:
  // Opens (creating when missing) the database file with owner-only permissions, in WAL
  // mode. Nothing when the file cannot be opened; `error` then says why.
  static std::unique_ptr<Store> open(const std::string& path, std::string* error = nullptr);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // --- Logical key/value access -------------------------------------------------------
  // The text of a key (an entity store is assembled from its rows); nothing when absent.
  std::optional<std::string> readText(std::string_view key);
  bool has(std::string_view key);
  // The parsed value, or the fallback when absent or empty. Text that is not JSON gives
  // the fallback and logs one "storage.corrupt" with the key; the text stays as it is.
  Json readJson(std::string_view key, const Json& fallback = nullptr);
  // readJson with fallback [], and [] when the value is not an array.
  JsonArray readList(std::string_view key);

  // One-write batches.
  bool writeJson(std::string_view key, const Json& value);
  template <typename List>
  requires std::same_as<List, JsonArray>
  bool writeJson(std::string_view key, const List& list) { return writeList(key, list); }
  bool writeList(std::string_view key, const JsonArray& list);
  bool writeText(std::string_view key, std::string text);  // no listeners
  bool removeKey(std::string_view key);                    // no listeners

  // Every key beginning with the prefix, in key order.
  std::vector<std::string> keys(std::string_view prefix = "veldo:");

  // --- Entity stores, a record at a time ----------------------------------------------
  // The record with this identity, parsed; nothing when absent.
  std::optional<JsonObject> getRecord(std::string_view key, std::string_view identity);
  std::size_t recordCount(std::string_view key);
  // Calls fn for each record in list order with its identity and JSON text; stops when
  // fn returns false. The texts stay valid only during the call.
  void forEachRecordText(std::string_view key,
                         const std::function<bool(std::string_view identity, std::string_view text)>& fn);

  // --- Queries ------------------------------------------------------------------------
  // A read-only statement on the store's connection, for the core thread: the caller binds
  // and steps it. It may read `lists(id, key, count)` and `records(list, pos, identity,
  // text)` with the virtual columns `product` (productId), `person` (person, or
  // money.person), `day` (jalaliDate), `kind` and `invoice` (invoiceNo), indexed by
  // (list, product, pos), (list, person, day), (list, day) and (list, invoice) for the
  // rows that have them. A list's records are
  // found by joining `lists` on its key. Empty (not valid()) when the SQL is refused or
  // could write.
  SqliteStatement query(std::string_view sql);

  // --- Running figures (core/store/figures.hpp) ----------------------------------------
  // Adds a keeper: its schema is made and, when the file holds no figures of this
  // version, they are rebuilt from the records in one transaction. From then on every
  // commit that changes a record of a watched store tells the keeper inside the same
  // transaction; a whole-list write, a removal or an import clears the list's figures and
  // gives every record it now holds. False (nothing kept) when the schema or the rebuild
  // fails. A second keeper with the same name replaces the first.
  bool keepFigures(FigureKeeper keeper);
  // Clears and rebuilds one keeper's figures from the records, in one transaction: a
  // repair, and the full recount tests compare against.
  bool rebuildFigures(std::string_view name);

  // --- The whole store as texts -------------------------------------------------------
  // Every key with the prefix and its text, exactly as readText gives it.
  std::vector<std::pair<std::string, std::string>> exportTexts(std::string_view prefix = "veldo:");
  // Writes the texts in one transaction; with replacePrefix set, every other key with
  // that prefix is removed first. Rows are taken as they came (no stamping).
  bool importTexts(const std::vector<std::pair<std::string, std::string>>& texts,
                   std::optional<std::string_view> replacePrefix = std::nullopt);

  // --- Write listeners ----------------------------------------------------------------
  using WriteListener = std::function<void(std::string_view key, bool ok)>;
  // Called after every committed (or failed) JSON write with the key and the success
  // flag; a listener's failure is ignored. Returns the id for offWrite.
  int onWrite(WriteListener listener);
  void offWrite(int id);

  // Hears, after each successful commit and before the write listeners, every record and
  // value the batch changed, as it was before (see Replaced), in the order the changes
  // were made; only for the keys `watches` accepts. A key the batch removes whole is
  // loaded first when watched, so that what it held can be told. This is what lets the
  // undo keep only what changed since a snapshot instead of a copy of the workspace.
  // The views are valid during the call only; a listener must not write to the store,
  // and its failure is ignored.
  struct ReplaceListener {
    std::function<bool(std::string_view key)> watches;
    std::function<void(const Replaced& before)> heard;
  };
  int onReplace(ReplaceListener listener);
  void offReplace(int id);

  // Hears the end of every batch commit that had something to write, landed or not,
  // after the replace listeners and before the write listeners: whether it failed and
  // how, and every key it wrote (each once, in staging order). The undo stack confirms
  // or drops the entry pushed for the change with it, and tells a change spanning two
  // workspaces. A listener must not write to the store; its failure is ignored.
  struct Committed {
    WriteFailure failure = WriteFailure::None;
    const std::vector<std::string_view>& keys;
  };
  using CommitListener = std::function<void(const Committed& commit)>;
  int onCommit(CommitListener listener);
  void offCommit(int id);
  // Commits that failed for lack of room since the store was opened: a caller compares
  // the count around an operation to tell whether its writes met a full disk.
  std::uint64_t quotaFailedCommits() const;

  // Counts committed batches; the API layer uses it to tell pages that data changed.
  std::uint64_t writeSequence() const;
  // The write sequence of the last committed batch that changed this key (0 when none
  // did since the store was opened): a cache built from a key stays good while this holds.
  std::uint64_t keyVersion(std::string_view key) const;
  // Every key a batch committed after write sequence `sequence` changed (any kind of
  // write, text and removals included), each once, in key order: what open pages must
  // re-read.
  std::vector<std::string> keysWrittenAfter(std::uint64_t sequence) const;

  // --- Data revision ------------------------------------------------------------------
  // A counter that tells screens to re-read after a bulk change. In memory only.
  std::uint64_t dataRevision() const;
  void bumpDataRevision();
  int onDataRevision(std::function<void(std::uint64_t)> listener);
  void offDataRevision(int id);

  // --- Measuring ----------------------------------------------------------------------
  struct Measure {
    std::uint64_t bytes = 0;  // 2 × (key length + text length), lengths in UTF-16 units
    std::uint64_t keys = 0;
  };
  // Over every `veldo:` key, from running totals (no walk over the data).
  Measure measure();
  // Over the given keys that are present, from the kept lengths (no walk over the data).
  Measure measure(const std::vector<std::string>& keys);

  // Fault injection for tests: the next commits fail as the disk would.
  void failWritesForTest(WriteFailure failure);

  StoreImpl& impl() { return *impl_; }

 private:
  Store();
  std::unique_ptr<StoreImpl> impl_;
  friend class Batch;
};

}  // namespace veldo::store
