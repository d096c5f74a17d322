// Committing a batch: every staged write in one SQLite transaction, mirrored in the loaded
// stores. Each change to memory leaves an undo step, so a transaction the database refuses
// leaves memory exactly as it was.
#include <sqlite3.h>

#include <unordered_set>

#include "core/store/clock.hpp"
#include "core/store/error_log.hpp"
#include "core/store/keys.hpp"
#include "core/store/record_positions.hpp"
#include "core/store/store_impl.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {

namespace {

// Only a full disk or database counts as Quota. Every other code, including the SQLITE_MISUSE that
// applyPut and applyRemove set themselves, is an Error.
WriteFailure failureOf(int code) { return code == SQLITE_FULL ? WriteFailure::Quota : WriteFailure::Error; }

// No value means the text is damaged or not a list, which callers must tell apart from a valid
// empty array.
std::optional<JsonArray> arrayOfText(std::string_view text) {
  auto parsed = parseJsonText(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  return std::move(parsed->get_array());
}

}  // namespace

// Keeps the code in `lastCode_`, where commit() reads it after a false result to choose the kind
// of failure. A step that fails without going through here must set `lastCode_` itself.
bool StoreImpl::check(int code) {
  lastCode_ = code;
  return code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW;
}

// Runs in fixed phases: load the entries the batch edits, apply the ops in staging order inside
// one transaction, write the counts of touched lists, commit, then tell listeners. Memory changes
// along with the database, so any failure before the end of COMMIT goes through the rollback
// branch. An empty batch succeeds with no transaction, no listener call and no new write sequence.
bool StoreImpl::commit(Batch& batch) {
  const auto& ops = batch.ops_;
  if (ops.empty()) return true;

  // Listeners hear of every JSON or record write, each key once.
  std::vector<std::string> heard;
  // Holds views into the keys of the ops, which the batch keeps alive until commit returns.
  std::unordered_set<std::string_view> seen;
  for (const auto& op : ops)
    if (op->kind != Batch::Op::Kind::WriteText && op->kind != Batch::Op::Kind::RemoveKey && seen.insert(op->key).second)
      heard.push_back(op->key);

  WriteFailure failure = WriteFailure::None;
  // The first key is the one reported when no single op is to blame, as when BEGIN or COMMIT
  // fails.
  std::string failedKey = ops.front()->key;
  // Load what the batch edits before the transaction, so no load reads half-written rows.
  // A key that is only removed need not be loaded, unless a replace listener is to hear
  // what it held. Record writes into a growing store go through SQL: its rows are loaded
  // only for a whole-list write, which needs them all anyway.
  std::unordered_set<std::string_view> whole;
  for (const auto& op : ops)
    if (op->kind == Batch::Op::Kind::WriteJson || op->kind == Batch::Op::Kind::WriteText) whole.insert(op->key);
  for (const auto& op : ops) {
    if (op->kind == Batch::Op::Kind::RemoveKey && !watched(op->key)) continue;
    Entry* entry = find(op->key);
    // An absent key has nothing to load; its op creates the entry later if it needs one.
    if (!entry) continue;
    bool load = whole.count(op->key) || op->kind == Batch::Op::Kind::RemoveKey;
    if (!(load ? ensureLoaded(*entry, op->key) : ready(*entry, op->key))) {
      failure = WriteFailure::Error;
      failedKey = op->key;
      break;
    }
  }

  // The totals are put back from these two copies after a failure; the undo steps restore entries
  // and records but not the totals.
  const std::uint64_t savedUnits = totalUnits_;
  const std::uint64_t savedKeys = totalKeys_;
  clearUndo();
  touchedLists_.clear();
  try {
    // IMMEDIATE takes SQLite's write lock at once, so a locked database is refused here, before
    // any row or loaded store has changed.
    if (failure == WriteFailure::None && !check(db_.exec("BEGIN IMMEDIATE"))) failure = failureOf(lastCode_);
    for (std::size_t i = 0; failure == WriteFailure::None && i < ops.size(); ++i) {
      if (!apply(*ops[i])) {
        failure = failureOf(lastCode_);
        failedKey = ops[i]->key;
      }
    }
    // Counts and lengths are written once per list after all ops, however many of its records
    // changed: a hundred puts into one list cost one update here.
    for (const std::string& key : touchedLists_) {
      if (failure != WriteFailure::None) break;
      Entry* entry = find(key);
      // A later op of the same batch may have removed a touched list or turned it into text; then
      // there is no list row to update.
      if (!entry || !entry->rows) continue;
      auto& st = sql_.updateList;
      st.bind(1, entry->listId)
          .bind(2, static_cast<std::int64_t>(entry->count()))
          .bind(3, static_cast<std::int64_t>(entry->units()));
      if (!check(st.run())) {
        failure = failureOf(lastCode_);
        failedKey = key;
      }
    }
    // Injected only after the real writes have run, so a test failure has actual changes in the
    // database and in memory to take back.
    if (failure == WriteFailure::None && injectedFailure_ != WriteFailure::None) failure = injectedFailure_;
    // A write that lands shows there is room again: the full-storage marker goes with it.
    if (failure == WriteFailure::None && find(kQuotaMarkerKey) && !dropEntry(std::string(kQuotaMarkerKey))) {
      failure = failureOf(lastCode_);
      failedKey = kQuotaMarkerKey;
    }
    // COMMIT itself can fail, for instance on a full disk. Memory already holds the new state by
    // then, which is why this result leads to the undo branch as well.
    if (failure == WriteFailure::None && !check(db_.exec("COMMIT"))) failure = failureOf(lastCode_);
  } catch (...) {  // out of memory while building texts: the transaction is abandoned
    failure = WriteFailure::Error;
  }

  if (failure != WriteFailure::None) {
    // SQLite ends the transaction by itself on some errors, a full disk among them, and a ROLLBACK
    // without a transaction would be an error.
    if (db_.inTransaction()) db_.exec("ROLLBACK");
    undoAll();
    totalUnits_ = savedUnits;
    totalKeys_ = savedKeys;
    touchedLists_.clear();
    for (const auto& op : ops) settle(op->key);
    // Must follow the rollback: it may write the quota marker, which inside the abandoned
    // transaction would be taken back with the rest.
    reportFailure(failedKey, failure);
    notifyCommit(ops, failure);
    notifyWrite(heard, false);
    return false;
  }
  // Must come before clearUndo(), because what the listeners receive are views into the undo
  // steps.
  notifyReplaced();
  clearUndo();
  touchedLists_.clear();
  for (const auto& op : ops) settle(op->key);
  // Advanced before the listeners run, so one that asks for the write sequence or a key's version
  // already sees this commit.
  ++writeSequence_;
  for (const auto& op : ops) keyVersions_[op->key] = writeSequence_;
  notifyCommit(ops, WriteFailure::None);
  notifyWrite(heard, true);
  return true;
}

// One interested listener is enough. A listener that throws counts as not interested, and the next
// one is still asked.
bool StoreImpl::watched(std::string_view key) const {
  for (const auto& [id, listener] : replaceListeners_) {
    try {
      if (listener.watches && listener.watches(key)) return true;
    } catch (...) {  // a listener's failure is its own
    }
  }
  return false;
}

int StoreImpl::onReplace(Store::ReplaceListener listener) {
  // Replace and commit listeners draw their ids from the same counter, so an id given to one kind
  // is not given again to the other.
  int id = nextListenerId_++;
  replaceListeners_[id] = std::move(listener);
  return id;
}

// Tells the replace listeners what the commit changed, from its undo steps in the order
// they were made.
void StoreImpl::notifyReplaced() {
  if (replaceListeners_.empty() || undo_.empty()) return;
  // Works on copies, so a listener that adds or removes listeners during the call does not disturb
  // the loops below.
  std::vector<Store::ReplaceListener> listeners;
  for (const auto& [id, listener] : replaceListeners_) listeners.push_back(listener);
  std::vector<const Store::ReplaceListener*> hearing;
  // The largest value stands for "no key yet". Listeners are asked about a key only when the key
  // index changes, so a run of steps on one key costs one question to each listener.
  std::uint32_t hearingKey = UINT32_MAX;
  auto tell = [&](const Replaced& before) {
    for (const auto* listener : hearing) {
      try {
        listener->heard(before);
      } catch (...) {  // a listener's failure is its own
      }
    }
  };
  for (const UndoStep& step : undo_) {
    const std::string& key = undoKeys_[step.key];
    if (step.key != hearingKey) {
      hearingKey = step.key;
      hearing.clear();
      for (const auto& listener : listeners) {
        bool wants = false;
        try {
          wants = listener.watches && listener.heard && listener.watches(key);
        } catch (...) {
        }
        if (wants) hearing.push_back(&listener);
      }
    }
    if (hearing.empty()) continue;
    Replaced before;
    before.key = key;
    if (step.entry < 0) {
      // A replaced or erased record is in `record`; an insert has only `inserted`, which supplies
      // the identity while `existed` stays false.
      const RecordText& record = step.record ? step.record : step.inserted;
      if (!record) continue;
      before.identity = record.identity();
      before.existed = static_cast<bool>(step.record);
      before.position = step.position;
      before.record = step.record ? &step.record : nullptr;
      tell(before);
      continue;
    }
    // What the whole key held before: no value when it was absent, otherwise the former entry,
    // moved here by takeEntry().
    const auto& entry = undoEntries_[static_cast<std::size_t>(step.entry)];
    if (!entry) {
      before.what = Replaced::What::Absent;
      tell(before);
    } else if (!entry->rows) {
      before.what = Replaced::What::Text;
      before.text = entry->text;
      tell(before);
    } else {
      before.what = Replaced::What::Rows;
      tell(before);
      if (!entry->list) continue;
      for (const auto& [position, record] : entry->list->order()) {
        Replaced row;
        row.key = key;
        row.identity = record.identity();
        row.existed = true;
        row.position = position;
        row.record = &record;
        tell(row);
      }
    }
  }
}

// Absent keys add nothing, and a key listed twice is counted twice. A key of 10 units with a text
// of 20 gives 2 × (10 + 20) = 60 bytes.
Store::Measure StoreImpl::measure(const std::vector<std::string>& keys) const {
  Store::Measure m;
  for (const auto& key : keys) {
    auto it = entries_.find(key);
    if (it == entries_.end()) continue;
    m.bytes += 2 * (utf16Length(key) + it->second.units());
    ++m.keys;
  }
  return m;
}

// Goes backwards, since each step describes the state just before it. A record moved from position
// 0 to 50 left an erase at 0 and an insert at 50: undoing clears 50 first, then sets the record at
// 0 again.
void StoreImpl::undoAll() {
  for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
    UndoStep& step = *it;
    const std::string& key = undoKeys_[step.key];
    if (step.entry >= 0) {
      // Whatever the key holds now is dropped. The former entry comes back when there was one;
      // otherwise the key is absent again.
      entries_.erase(key);
      auto& entry = undoEntries_[static_cast<std::size_t>(step.entry)];
      if (entry) entries_.emplace(key, std::move(*entry));
      continue;
    }
    Entry* entry = find(key);
    if (!entry) continue;
    if (!entry->list) {  // kept on disk: the rollback took the row back
      if (step.counted) {
        // The step holds the count and length from before its change, so after the earliest step
        // has been handled the values are those the batch began with.
        entry->storedCount = step.count;
        entry->storedUnits = step.units;
      }
      continue;
    }
    if (step.record)
      entry->list->set(step.position, std::move(step.record));
    else
      entry->list->erase(step.position);
  }
  clearUndo();
}

void StoreImpl::clearUndo() {
  undo_.clear();
  undoKeys_.clear();
  undoEntries_.clear();
}

std::uint32_t StoreImpl::undoKey(const std::string& key) {
  // Steps in a row on one key share a slot. Changes to A, A, B, A get the indexes 0, 0, 1, 2: only
  // the last slot is compared, so a key can appear more than once.
  if (undoKeys_.empty() || undoKeys_.back() != key) undoKeys_.push_back(key);
  return static_cast<std::uint32_t>(undoKeys_.size() - 1);
}

void StoreImpl::undoRow(const std::string& key, const Entry& entry, std::int64_t position, RecordText record,
                        RecordText inserted) {
  UndoStep step{undoKey(key), -1, position, std::move(record), std::move(inserted)};
  // With no list in memory the row itself needs no undo, but the kept count and length do. They
  // are read here, so callers must record the step before they change them.
  if (!entry.list) {
    step.counted = true;
    step.count = entry.storedCount;
    step.units = entry.storedUnits;
  }
  undo_.push_back(std::move(step));
}

void StoreImpl::undoEntry(const std::string& key, std::optional<Entry> entry) {
  // Pushed first, because the step below refers to it by the index of the last element.
  undoEntries_.push_back(std::move(entry));
  undo_.push_back(
      UndoStep{undoKey(key), static_cast<std::int32_t>(undoEntries_.size() - 1), 0, RecordText{}, RecordText{}});
}

void StoreImpl::reportFailure(const std::string& key, WriteFailure failure) {
  bool quota = failure == WriteFailure::Quota;
  if (quota) ++quotaFailures_;
  logError(owner_, "storage.save-failed", key + (quota ? ": quota" : ": error"));
  // Writes the marker directly and not through a batch, whose own failure would lead back to this
  // method.
  if (quota) writeDirect(kQuotaMarkerKey, clock::nowIso());
}

int StoreImpl::onCommit(Store::CommitListener listener) {
  int id = nextListenerId_++;
  commitListeners_[id] = std::move(listener);
  return id;
}

// Covers keys of every kind of op, texts and removals included, unlike the `heard` list that
// commit() builds for the write listeners. The report refers to the local `keys`, so it is good
// only during the call.
void StoreImpl::notifyCommit(const std::vector<std::shared_ptr<Batch::Op>>& ops, WriteFailure failure) {
  if (commitListeners_.empty()) return;
  std::vector<std::string_view> keys;
  std::unordered_set<std::string_view> seen;
  for (const auto& op : ops)
    if (seen.insert(op->key).second) keys.push_back(op->key);
  Store::Committed report{failure, keys};
  std::vector<Store::CommitListener> listeners;
  for (const auto& [id, fn] : commitListeners_) listeners.push_back(fn);
  for (const auto& fn : listeners) {
    try {
      fn(report);
    } catch (...) {  // a listener's failure is its own
    }
  }
}

void StoreImpl::notifyWrite(const std::vector<std::string>& keys, bool ok) {
  if (writeListeners_.empty()) return;
  std::vector<Store::WriteListener> listeners;
  // Copied so that a listener may unregister itself or others while the calls are being made.
  for (const auto& [id, fn] : writeListeners_) listeners.push_back(fn);
  for (const auto& key : keys) {
    for (const auto& fn : listeners) {
      try {
        fn(key, ok);
      } catch (...) {  // a listener's failure is its own
      }
    }
  }
}

// Stores a text outside any batch: it records no undo step, calls no listener and leaves the write
// sequence as it is.
void StoreImpl::writeDirect(std::string_view key, std::string text) {
  Entry* entry = find(key);
  if (entry && entry->rows) return;  // only plain values are written this way
  std::uint64_t units = utf16Length(text);
  auto& st = sql_.upsertText;
  st.bind(1, key).bind(2, static_cast<std::int64_t>(units)).bind(3, text);
  st.run();
  if (!entry) {
    entry = &entries_.emplace(std::string(key), Entry{}).first->second;
  } else {
    // The old length leaves the totals before the text is replaced, and the new one is added at
    // the end, so they move by the difference.
    addTotals(key, entry, -1);
  }
  entry->textLoaded = true;
  entry->text = std::move(text);
  entry->textUnits = units;
  addTotals(key, entry, +1);
}

// --- Staged writes ------------------------------------------------------------------

// Record writes tell the figure keepers of the record they change (putRow, applyRemove);
// whole-value writes tell them the key's whole new content.
bool StoreImpl::apply(Batch::Op& op) {
  // Looked up once per op and kept in a member, because putRow() needs to know whether anyone
  // wants the record's old and new text.
  opKeepers_ = keepersOf(op.key);
  switch (op.kind) {
    case Batch::Op::Kind::Put:
      return applyPut(op.key, op.identity, op.value.get_object(), op.place, op.atPosition ? &op.position : nullptr);
    case Batch::Op::Kind::Remove: return applyRemove(op.key, op.identity);
    case Batch::Op::Kind::WriteJson:
      // Keepers are told only after the new content is in place, since tellWhole() gets just the
      // key. The rows or text are moved out of the op, so an op can be applied only once.
      if (!(op.asRows ? applyRows(op.key, std::move(op.rows)) : setTextEntry(op.key, std::move(op.text)))) return false;
      return tellWhole(op.key);
    case Batch::Op::Kind::WriteText: return applyText(op.key, op.text) && tellWhole(op.key);
    case Batch::Op::Kind::RemoveKey: return (find(op.key) ? dropEntry(op.key) : true) && tellWhole(op.key);
  }
  return true;
}

bool StoreImpl::applyPut(const std::string& key, const std::string& identity, const JsonObject& record, Place place,
                         const std::int64_t* position) {
  auto parts = parseStoreKey(key);
  // Records go only into entity stores, and only with an identity.
  if (!parts || !isEntityStore(parts->store) || identity.empty()) {
    // No SQLite call has failed here, so a code is set by hand; without it commit() would classify
    // the failure by an older result.
    lastCode_ = SQLITE_MISUSE;
    return false;
  }
  Entry* entry = find(key);
  if (!entry) {
    if (!createList(key)) return false;
    // Looked up again because createList() puts a new entry in the map.
    entry = find(key);
  }
  if (entry->rows) return putRow(key, *entry, RecordText::make(identity, toJsonText(record)), place, position);
  // Kept as text: edit the list it holds (none when damaged) and write it whole.
  JsonArray list = arrayOfText(entry->text).value_or(JsonArray{});
  putInArray(list, parts->store, identity, record, place);
  // The edited list is judged afresh: if it now qualifies for rows, the key changes from text to
  // rows here.
  return applyList(key, list) && tellWhole(key);
}

// Finds the record's present row, lets placeRow() write the new one, then tells the keepers the
// text before and after. An empty text before means the record is new.
bool StoreImpl::putRow(const std::string& key, Entry& entry, RecordText record, Place place, const std::int64_t* at) {
  std::int64_t position = 0;
  RecordText current;
  if (!findRow(entry, record.identity(), position, current)) return false;
  // Taken before the record is moved away below, and only when a keeper will need it.
  RecordText after = opKeepers_.empty() ? RecordText{} : record;
  if (!placeRow(key, entry, std::move(record), place, at, current ? &position : nullptr, current)) return false;
  if (opKeepers_.empty()) return true;
  // A record only moved tells the keepers nothing.
  std::string_view before = current ? current.text() : std::string_view{};
  return before == after.text() || tellRecord(key, before, after.text());
}

// `current` is the position of the record with the same identity (none when absent),
// `currentRecord` that record.
bool StoreImpl::placeRow(const std::string& key, Entry& entry, RecordText record, Place place, const std::int64_t* at,
                         const std::int64_t* current, const RecordText& currentRecord) {
  auto replaceInPlace = [&] {
    // An unchanged text writes nothing: no row update, no undo step and no touched list.
    if (currentRecord.text() == record.text()) return true;
    return replaceRow(key, entry, *current, std::move(record), &currentRecord);
  };
  if (at) {
    if (current && *current == *at) return replaceInPlace();
    RecordText holder;
    if (!rowAt(entry, *at, holder)) return false;
    if (!holder) {
      // The record gives up its old row before it takes the free position, so its identity is not
      // held by two rows at once.
      if (current && !eraseRow(key, entry, *current, &currentRecord)) return false;
      return insertRow(key, entry, *at, std::move(record));
    }
    place = Place::Keep;  // held by another record
  }
  std::int64_t edge = 0;
  if (place == Place::Keep) {
    if (current) return replaceInPlace();
    if (!edgePosition(entry, false, edge)) return false;
    // The first record of an empty list stands at 0, later ones a gap behind the last. The gaps
    // leave room to insert between neighbours without renumbering.
    return insertRow(key, entry, entry.count() == 0 ? 0 : edge + kPositionGap, std::move(record));
  }
  bool front = place == Place::Front;
  if (!edgePosition(entry, front, edge)) return false;
  // Already first or last as asked, so only the text may need writing.
  if (current && *current == edge) return replaceInPlace();
  if (current && !eraseRow(key, entry, *current, &currentRecord)) return false;
  if (!edgePosition(entry, front, edge)) return false;
  std::int64_t position = 0;
  // Front positions count downwards and may be negative: with the first record at 0, a new front
  // record gets 0 minus the gap, and no other row has to move.
  if (entry.count() > 0) position = front ? edge - kPositionGap : edge + kPositionGap;
  return insertRow(key, entry, position, std::move(record));
}

// A missing key or identity is a success with nothing written; only a key that is not an entity
// store fails the batch. The keepers are given an empty new text for a record that is gone.
bool StoreImpl::applyRemove(const std::string& key, const std::string& identity) {
  auto parts = parseStoreKey(key);
  if (!parts || !isEntityStore(parts->store)) {
    lastCode_ = SQLITE_MISUSE;
    return false;
  }
  Entry* entry = find(key);
  if (!entry) return true;
  if (entry->rows) {
    std::int64_t position = 0;
    RecordText before;
    if (!findRow(*entry, identity, position, before)) return false;
    if (!before) return true;
    return eraseRow(key, *entry, position, &before) && tellRecord(key, before.text(), "");
  }
  auto list = arrayOfText(entry->text);
  if (!list || !removeFromArray(*list, parts->store, identity)) return true;  // damaged text stays
  return applyList(key, *list) && tellWhole(key);
}

bool StoreImpl::applyList(const std::string& key, const JsonArray& list) {
  if (auto items = rowItemsOf(key, list)) return applyRows(key, std::move(*items));
  return setTextEntry(key, listText(list));
}

// Compares the text piece by piece with what rows would give back. For items A and B, `[A,B]`
// loses `[`, A, the comma and B, leaving `]`, and becomes rows. With a space after the comma, B no
// longer matches and the text is kept as it came.
bool StoreImpl::applyText(const std::string& key, const std::string& text) {
  if (isEntityKey(key)) {
    // Rows give back "[" + texts + "]": only a text in exactly that form can become rows.
    if (auto parsed = parseJsonText(text); parsed && parsed->is_array()) {
      if (auto items = rowItemsOf(key, parsed->get_array())) {
        std::string_view rest = text;
        bool same = rest.starts_with('[');
        rest.remove_prefix(same ? 1 : 0);
        for (std::size_t i = 0; same && i < items->size(); ++i) {
          if (i > 0) same = rest.starts_with(',');
          rest.remove_prefix(same && i > 0 ? 1 : 0);
          same = same && rest.starts_with((*items)[i].text);
          if (same) rest.remove_prefix((*items)[i].text.size());
        }
        if (same && rest == "]") return applyRows(key, std::move(*items));
      }
    }
  }
  return setTextEntry(key, text);
}

// Gives the same form that applyText() accepts as rows: brackets, commas and no spaces between
// elements. An empty list gives `[]`.
std::string listText(const JsonArray& list) {
  std::string text = "[";
  bool first = true;
  for (const auto& element : list) {
    if (!first) text += ',';
    first = false;
    appendJsonText(text, element);
  }
  text += ']';
  return text;
}

std::optional<std::vector<RowItem>> rowItemsOf(std::string_view key, const JsonArray& list) {
  auto parts = parseStoreKey(key);
  // The one test of whether a list can be rows. Both staging and applying go through it, so they
  // agree on the form a list takes.
  if (!parts || !isEntityStore(parts->store)) return std::nullopt;
  std::vector<RowItem> items;
  items.reserve(list.size());  // no reallocation: `seen` holds views into the items
  std::unordered_set<std::string_view> seen;
  seen.reserve(list.size());
  for (const auto& element : list) {
    if (!element.is_object()) return std::nullopt;
    RowItem item{idOf(parts->store, element.get_object()), toJsonText(element)};
    if (item.identity.empty()) return std::nullopt;
    items.push_back(std::move(item));
    // The view is taken from the item inside the vector, not from the local one: a short string
    // lives inside its object, and a view of it would dangle after the move.
    if (!seen.insert(items.back().identity).second) return std::nullopt;
  }
  return items;
}

// A whole list written over rows: only the records whose text or place changed are written.
bool StoreImpl::applyRows(const std::string& key, std::vector<RowItem> items) {
  Entry* entry = find(key);
  std::optional<std::vector<std::int64_t>> placed;
  std::vector<std::optional<std::int64_t>> current(items.size());
  if (entry && entry->rows) {
    // Uses the list in memory, which commit() loaded beforehand for every key with a whole write.
    // An item without a row yet gets no position here.
    for (std::size_t i = 0; i < items.size(); ++i) current[i] = entry->list->positionOf(items[i].identity);
    placed = placePositions(current);
    if (!placed) {
      // No room between neighbours: renumber the whole list.
      if (!clearList(key)) return false;
      entry = find(key);
      // The old rows are gone, so each item must now count as new; with its former position it
      // would be taken for a row still in place.
      current.assign(items.size(), std::nullopt);
    }
  } else {
    if (!createList(key)) return false;
    entry = find(key);
  }
  if (!placed) placed = evenPositions(items.size());

  // Records that left the list, and records that move, give up their rows first so that
  // no position is ever held twice.
  std::vector<std::int64_t> vacated;
  std::size_t staying = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!current[i]) continue;
    ++staying;
    if ((*placed)[i] != *current[i]) vacated.push_back(*current[i]);
  }
  // Fewer staying than held means some records left. With A, B, C held and A, C written, `staying`
  // is 2 of 3 and B's position is added. When none left, the set is never built.
  if (staying < entry->list->size()) {
    std::unordered_set<std::string_view> kept;
    kept.reserve(items.size());
    for (const auto& item : items) kept.insert(item.identity);
    for (const auto& [position, record] : entry->list->order())
      if (!kept.count(record.identity())) vacated.push_back(position);
  }
  // Positions are collected first and erased here, because eraseRow() changes the very order that
  // the loop above walks.
  for (std::int64_t position : vacated)
    if (!eraseRow(key, *entry, position)) return false;

  for (std::size_t i = 0; i < items.size(); ++i) {
    std::int64_t position = (*placed)[i];
    // A record that keeps its position is at most rewritten. One that moved lost its row above, so
    // it goes through insertRow() like a new one.
    if (current[i] && position == *current[i]) {
      if (entry->list->order().find(position)->second.text() == items[i].text) continue;
      if (!replaceRow(key, *entry, position, RecordText::make(items[i].identity, items[i].text))) return false;
    } else if (!insertRow(key, *entry, position, RecordText::make(items[i].identity, items[i].text))) {
      return false;
    }
  }
  return true;
}

// --- Primitive changes ----------------------------------------------------------------

bool StoreImpl::insertRow(const std::string& key, Entry& entry, std::int64_t position, RecordText record) {
  // The order here holds for all three row changes: the database first, so a refused write leaves
  // memory alone, then the undo step, which must see the old counts, then memory between the two
  // total updates.
  auto& st = sql_.insertRow;
  st.bind(1, entry.listId).bind(2, position).bind(3, record.identity()).bind(4, record.text());
  if (!check(st.run())) return false;
  undoRow(key, entry, position, RecordText{}, record);
  addTotals(key, &entry, -1);
  if (entry.list)
    entry.list->set(position, std::move(record));
  else
    countRows(entry, 1, static_cast<std::int64_t>(record.units()));
  addTotals(key, &entry, +1);
  touchedLists_.insert(key);
  return true;
}

bool StoreImpl::replaceRow(const std::string& key, Entry& entry, std::int64_t position, RecordText record,
                           const RecordText* old) {
  // The old record is needed for the undo step and for the change in length. It is read from the
  // row only when the caller has not passed it.
  RecordText was;
  if (old)
    was = *old;
  else if (!rowAt(entry, position, was))
    return false;
  auto& st = sql_.updateRow;
  st.bind(1, entry.listId).bind(2, position).bind(3, record.text());
  if (!check(st.run())) return false;
  undoRow(key, entry, position, was);
  addTotals(key, &entry, -1);
  if (entry.list)
    entry.list->set(position, std::move(record));
  else
    countRows(entry, 0, static_cast<std::int64_t>(record.units()) - static_cast<std::int64_t>(was.units()));
  addTotals(key, &entry, +1);
  touchedLists_.insert(key);
  return true;
}

bool StoreImpl::eraseRow(const std::string& key, Entry& entry, std::int64_t position, const RecordText* old) {
  RecordText was;
  if (old)
    was = *old;
  else if (!rowAt(entry, position, was))
    return false;
  // The erased record goes into the undo step, from which undoAll() can set it back and the
  // replace listeners learn what was there.
  auto& st = sql_.deleteRow;
  st.bind(1, entry.listId).bind(2, position);
  if (!check(st.run())) return false;
  undoRow(key, entry, position, was);
  addTotals(key, &entry, -1);
  if (entry.list)
    entry.list->erase(position);
  else
    countRows(entry, -1, -static_cast<std::int64_t>(was.units()));
  addTotals(key, &entry, +1);
  touchedLists_.insert(key);
  return true;
}

// Removes only what the database holds, either the one text row or the records and then their list
// row. The entry in memory is left for the caller to take out.
bool StoreImpl::deleteStoredForm(const Entry& entry, std::string_view key) {
  if (!entry.rows) {
    auto& st = sql_.deleteText;
    st.bind(1, key);
    return check(st.run());
  }
  auto& rows = sql_.deleteRows;
  rows.bind(1, entry.listId);
  if (!check(rows.run())) return false;
  auto& list = sql_.deleteList;
  list.bind(1, entry.listId);
  return check(list.run());
}

std::optional<StoreImpl::Entry> StoreImpl::takeEntry(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // Done before the move, while the entry still has the length to be taken off the totals. The
  // result goes to undoEntry(), where no value records that the key was absent.
  addTotals(key, &it->second, -1);
  std::optional<Entry> entry(std::move(it->second));
  entries_.erase(it);
  return entry;
}

bool StoreImpl::setTextEntry(const std::string& key, std::string text) {
  Entry* entry = find(key);
  // Only rows need deleting first; an older text is simply written over by the upsert.
  if (entry && entry->rows && !deleteStoredForm(*entry, key)) return false;
  std::uint64_t units = utf16Length(text);
  auto& st = sql_.upsertText;
  st.bind(1, key).bind(2, static_cast<std::int64_t>(units)).bind(3, text);
  if (!check(st.run())) return false;
  // Memory is touched only now, after the database has accepted every write. From here on, Entry
  // pointers taken earlier for this key are no longer valid.
  undoEntry(key, takeEntry(key));
  Entry fresh;
  fresh.textLoaded = true;
  fresh.text = std::move(text);
  fresh.textUnits = units;
  Entry& placed = entries_.emplace(key, std::move(fresh)).first->second;
  addTotals(key, &placed, +1);
  return true;
}

bool StoreImpl::createList(const std::string& key) {
  Entry* entry = find(key);
  // Whatever the key held, text or rows, is deleted, so the new list starts empty and a caller
  // that wants old records kept must have them in hand.
  if (entry && !deleteStoredForm(*entry, key)) return false;
  auto& st = sql_.insertList;
  st.bind(1, key);
  if (!check(st.run())) return false;
  undoEntry(key, takeEntry(key));
  Entry fresh;
  fresh.rows = true;
  // SQLite reports the id of the latest insert on the connection, so this must be read before
  // another row is inserted.
  fresh.listId = db_.lastInsertId();
  fresh.list = std::make_unique<RecordList>();
  Entry& placed = entries_.emplace(key, std::move(fresh)).first->second;
  addTotals(key, &placed, +1);
  touchedLists_.insert(key);
  return true;
}

// Empties a list but keeps its list row and id, unlike createList(), which makes new ones. The key
// must already be kept as rows, and callers must look the entry up again afterwards.
bool StoreImpl::clearList(const std::string& key) {
  Entry* entry = find(key);
  auto& st = sql_.deleteRows;
  st.bind(1, entry->listId);
  if (!check(st.run())) return false;
  std::int64_t listId = entry->listId;
  undoEntry(key, takeEntry(key));
  Entry fresh;
  fresh.rows = true;
  fresh.listId = listId;
  fresh.list = std::make_unique<RecordList>();
  Entry& placed = entries_.emplace(key, std::move(fresh)).first->second;
  addTotals(key, &placed, +1);
  touchedLists_.insert(key);
  return true;
}

// The former entry moves into the undo steps, so a failed commit can put it back and replace
// listeners can hear what the key held. An absent key is a success.
bool StoreImpl::dropEntry(const std::string& key) {
  Entry* entry = find(key);
  if (!entry) return true;
  if (!deleteStoredForm(*entry, key)) return false;
  undoEntry(key, takeEntry(key));
  return true;
}

}  // namespace veldo::store
