// Opening the database and reading the loaded stores.
#include "core/store/store_impl.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/store/error_log.hpp"
#include "core/store/keys.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {

namespace {

// A key is held in one of two forms: as one text in kv, or as a row in lists whose records are
// rows tied to it by records.list = lists.id. Opening creates these tables, adds the columns read
// from the JSON, prepares the statements and then reads only keys, counts and lengths into
// entries_. The read methods look a key up there, load its content when needed, and give both
// forms out as the same JSON array. The units columns count UTF-16 units, so they can be summed
// with key lengths.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS kv(
  key TEXT PRIMARY KEY NOT NULL,
  units INTEGER NOT NULL,
  text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS lists(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  count INTEGER NOT NULL,
  units INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS records(
  list INTEGER NOT NULL,
  pos INTEGER NOT NULL,
  identity TEXT NOT NULL,
  text TEXT NOT NULL,
  PRIMARY KEY(list, pos)) WITHOUT ROWID;
CREATE UNIQUE INDEX IF NOT EXISTS records_identity ON records(list, identity);
CREATE TABLE IF NOT EXISTS figure_keepers(
  name TEXT PRIMARY KEY NOT NULL,
  version INTEGER NOT NULL);
)sql";

// Columns read from each record's JSON, for the queries of long lists (a product's
// movements, a person's purchases, a day's records) through their indexes. Virtual: the
// record text stays the only stored form, and a record that lacks the field gives NULL.
struct RecordColumn {
  const char* name;
  const char* expression;
};
// Columns are looked up by name only: a new line here reaches old files at the next open, but a
// changed expression under an old name does not. For person, the top-level field wins, so
// {"money":{"person":"p1"}} gives p1 only when the record has no person of its own.
constexpr RecordColumn kRecordColumns[] = {
    {"product", "json_extract(text, '$.productId')"},
    {"person", "coalesce(json_extract(text, '$.person'), json_extract(text, '$.money.person'))"},
    {"day", "json_extract(text, '$.jalaliDate')"},
    {"kind", "json_extract(text, '$.kind')"},
    {"invoice", "json_extract(text, '$.invoiceNo')"},
};
// Each index leads with list, so a query has to name the list to seek in it. The indexes are
// partial: SQLite uses one only when the query's own terms rule out NULL, as product=?2 does.
constexpr const char* kRecordIndexes = R"sql(
CREATE INDEX IF NOT EXISTS records_product ON records(list, product, pos) WHERE product IS NOT NULL;
CREATE INDEX IF NOT EXISTS records_person ON records(list, person, day) WHERE person IS NOT NULL;
CREATE INDEX IF NOT EXISTS records_day ON records(list, day) WHERE day IS NOT NULL;
CREATE INDEX IF NOT EXISTS records_invoice ON records(list, invoice) WHERE invoice IS NOT NULL;
)sql";

// A key that does not parse gives an empty name instead of an error.
std::string_view storeNameOf(std::string_view key) {
  auto parts = parseStoreKey(key);
  return parts ? parts->store : std::string_view{};
}

// A store kept as text read as a list: the array it holds, or none.
std::optional<JsonArray> arrayOfText(std::string_view text) {
  auto parsed = parseJsonText(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  return std::move(parsed->get_array());
}

}  // namespace

// For a list, the loaded copy is the authority while it exists; the stored number counts only when
// no copy is in memory. Code that drops the copy must first carry its number over, as settle()
// does.
std::uint64_t StoreImpl::Entry::units() const {
  if (!rows) return textUnits;
  return list ? list->units() : storedUnits;
}

// The order matters: the tables must exist before columns are added to records, and both before
// the statements are prepared. On failure, error gets SQLite's message, or a plain one with the
// path when there is none.
bool StoreImpl::open(const std::string& path, std::string* error) {
  // Files SQLite creates now (the database, its -wal and -shm) are for the owner only.
  mode_t oldMask = ::umask(077);
  bool ok = db_.open(path);
  std::string why;
  if (ok) {
    // Done while the narrowed umask still holds, because this switch and the schema writes below
    // are what bring the -wal and -shm files into being.
    SqliteStatement wal = db_.prepare("PRAGMA journal_mode=WAL");
    wal.step();
    wal.reset();
    // FULL syncs the log at every commit, so a change the user was told is saved
    // survives a power cut, not only a crash of the program.
    db_.exec("PRAGMA synchronous=FULL");
    // Waits up to 3000 ms for another connection's lock before a statement gives up as busy.
    db_.exec("PRAGMA busy_timeout=3000");
    ok = db_.exec(kSchema) == SQLITE_OK && addRecordColumns();
    if (!ok) why = db_.error();
  } else {
    why = db_.error();
  }
  ::umask(oldMask);
  if (ok) {
    // Files that existed before keep whatever mode they had: narrow them too.
    for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
    ok = prepareStatements() && loadIndex();
    if (!ok) why = db_.error();
  }
  if (!ok && error) *error = why.empty() ? "cannot open " + path : why;
  return ok;
}

// Files made before the columns existed get them (and their indexes) once.
bool StoreImpl::addRecordColumns() {
  for (const auto& column : kRecordColumns) {
    // table_xinfo, not table_info: the latter leaves generated columns out, so every open would
    // try to add them again and fail on the duplicate name.
    SqliteStatement has = db_.prepare("SELECT 1 FROM pragma_table_xinfo('records') WHERE name=?1");
    has.bind(1, std::string_view(column.name));
    bool present = has.step();
    // step() gives false both for no row and for an error; only the code tells a missing column
    // from a failed look.
    if (has.code() != SQLITE_ROW && has.code() != SQLITE_DONE) return false;
    if (present) continue;
    // VIRTUAL is also the only kind of generated column that SQLite lets ALTER TABLE add.
    std::string sql = std::string("ALTER TABLE records ADD COLUMN ") + column.name + " GENERATED ALWAYS AS (" +
                      column.expression + ") VIRTUAL";
    if (db_.exec(sql.c_str()) != SQLITE_OK) return false;
  }
  // Runs at every open and comes last, since the indexes name the columns added above.
  return db_.exec(kRecordIndexes) == SQLITE_OK;
}

// Statements that could write are dropped and an empty one is returned: a write made here would
// bypass entries_ and the totals, which would then no longer match the tables.
SqliteStatement StoreImpl::query(std::string_view sql) {
  SqliteStatement statement = db_.prepare(sql);
  if (!statement.readOnly()) return {};
  return statement;
}

bool StoreImpl::prepareStatements() {
  sql_.selectText = db_.prepare("SELECT text FROM kv WHERE key=?1");
  sql_.upsertText = db_.prepare(
      "INSERT INTO kv(key, units, text) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET units=excluded.units, text=excluded.text");
  sql_.deleteText = db_.prepare("DELETE FROM kv WHERE key=?1");
  sql_.selectRows = db_.prepare("SELECT pos, identity, text FROM records WHERE list=?1 ORDER BY pos");
  sql_.insertRow = db_.prepare("INSERT INTO records(list, pos, identity, text) VALUES(?1, ?2, ?3, ?4)");
  // Changes the text alone; pos and identity stay as they were inserted.
  sql_.updateRow = db_.prepare("UPDATE records SET text=?3 WHERE list=?1 AND pos=?2");
  sql_.deleteRow = db_.prepare("DELETE FROM records WHERE list=?1 AND pos=?2");
  sql_.deleteRows = db_.prepare("DELETE FROM records WHERE list=?1");
  sql_.selectIdentity = db_.prepare("SELECT pos, text FROM records WHERE list=?1 AND identity=?2");
  sql_.selectAt = db_.prepare("SELECT identity, text FROM records WHERE list=?1 AND pos=?2");
  sql_.selectFront = db_.prepare("SELECT pos FROM records WHERE list=?1 ORDER BY pos LIMIT 1");
  sql_.selectBack = db_.prepare("SELECT pos FROM records WHERE list=?1 ORDER BY pos DESC LIMIT 1");
  // A new list starts with 0 records and 2 units, the length of "[]", which is what readText()
  // gives for it.
  sql_.insertList = db_.prepare("INSERT INTO lists(key, count, units) VALUES(?1, 0, 2)");
  sql_.updateList = db_.prepare("UPDATE lists SET count=?2, units=?3 WHERE id=?1");
  sql_.deleteList = db_.prepare("DELETE FROM lists WHERE id=?1");
  for (SqliteStatement* s :
       {&sql_.selectText, &sql_.upsertText, &sql_.deleteText, &sql_.selectRows, &sql_.insertRow, &sql_.updateRow,
        &sql_.deleteRow, &sql_.deleteRows, &sql_.insertList, &sql_.updateList, &sql_.deleteList, &sql_.selectIdentity,
        &sql_.selectAt, &sql_.selectFront, &sql_.selectBack})
    if (!s->valid()) return false;
  return true;
}

// Learns every key and its length; texts and rows are read on first use.
bool StoreImpl::loadIndex() {
  SqliteStatement texts = db_.prepare("SELECT key, units FROM kv");
  while (texts.step()) {
    Entry entry;
    entry.textUnits = static_cast<std::uint64_t>(texts.columnInt(1));
    entries_.emplace(std::string(texts.columnText(0)), std::move(entry));
  }
  if (texts.code() != SQLITE_DONE) return false;
  SqliteStatement lists = db_.prepare("SELECT id, key, count, units FROM lists");
  while (lists.step()) {
    Entry entry;
    entry.rows = true;
    entry.listId = lists.columnInt(0);
    entry.storedCount = static_cast<std::uint64_t>(lists.columnInt(2));
    entry.storedUnits = static_cast<std::uint64_t>(lists.columnInt(3));
    // Replaces an entry of the same key read from kv, so the list form wins when a key is in both
    // tables.
    entries_.insert_or_assign(std::string(lists.columnText(1)), std::move(entry));
  }
  if (lists.code() != SQLITE_DONE) return false;
  // Totals are added only after both tables are read, so a key found in both is counted once, with
  // the entry that was kept.
  for (const auto& [key, entry] : entries_) addTotals(key, &entry, +1);
  return true;
}

StoreImpl::Entry* StoreImpl::find(std::string_view key) {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

// Brings the whole content into memory once; later calls return at once. A failed read leaves the
// entry unloaded, so the next call tries again.
bool StoreImpl::ensureLoaded(Entry& entry, std::string_view key) {
  if (!entry.rows) {
    if (entry.textLoaded) return true;
    auto& st = sql_.selectText;
    st.bind(1, key);
    if (st.step()) entry.text = std::string(st.columnText(0));
    int code = st.code();
    st.reset();
    // DONE means kv has no row for the key. That counts as loaded, with the text left as it was.
    entry.textLoaded = code == SQLITE_ROW || code == SQLITE_DONE;
    return entry.textLoaded;
  }
  if (entry.list) return true;
  auto list = std::make_unique<RecordList>();
  list->reserve(static_cast<std::size_t>(entry.storedCount));
  auto& st = sql_.selectRows;
  st.bind(1, entry.listId);
  while (st.step()) list->append(st.columnInt(0), RecordText::make(st.columnText(1), st.columnText(2)));
  int code = st.code();
  st.reset();
  if (code != SQLITE_DONE) return false;
  ++listLoads_;
  list->setLoadedUnits(entry.storedUnits);
  // units() changes its source from storedUnits to the list when the list is attached. The entry
  // is therefore taken out under the old source and added back under the new one, which leaves
  // totalKeys_ unchanged.
  addTotals(key, &entry, -1);
  entry.list = std::move(list);
  addTotals(key, &entry, +1);
  return true;
}

// For a growing store kept as rows, true does not mean that entry.list is set: such lists are not
// loaded just to be read. Callers go through forEachRow() or findRow() instead of touching the
// list.
bool StoreImpl::ready(Entry& entry, std::string_view key) {
  if (entry.rows && isGrowingStore(storeNameOf(key))) return true;
  return ensureLoaded(entry, key);
}

// Frees the loaded copy of a growing store. Count and units are saved first, so units() gives the
// same number before and after, and the totals need no correction.
void StoreImpl::settle(const std::string& key) {
  Entry* entry = find(key);
  if (!entry || !entry->rows || !entry->list || !isGrowingStore(storeNameOf(key))) return;
  entry->storedCount = entry->list->size();
  entry->storedUnits = entry->list->units();
  entry->list.reset();
}

// Only keys starting with "veldo:" count, each with its own length: "veldo:a" holding an empty
// list adds 7 + 2 = 9 units. The totals are unsigned, so an entry must be taken out with the same
// units it was added with.
void StoreImpl::addTotals(std::string_view key, const Entry* entry, int sign) {
  if (!entry || !key.starts_with("veldo:")) return;
  std::uint64_t units = utf16Length(key) + entry->units();
  if (sign > 0) {
    totalUnits_ += units;
    ++totalKeys_;
  } else {
    totalUnits_ -= units;
    --totalKeys_;
  }
}

std::optional<std::string> StoreImpl::readText(std::string_view key) {
  Entry* entry = find(key);
  if (!entry || !ready(*entry, key)) return std::nullopt;
  if (!entry->rows) return entry->text;
  std::string text;
  // Only a first guess at the size: units are UTF-16 units while the string holds UTF-8 bytes, so
  // text beyond ASCII makes it grow further.
  text.reserve(static_cast<std::size_t>(entry->units()));
  text += '[';
  bool first = true;
  bool ok = forEachRow(*entry, [&](std::int64_t, std::string_view, std::string_view record) {
    if (!first) text += ',';
    first = false;
    text += record;
    return true;
  });
  // A read that broke off midway gives nothing, never a shortened array.
  if (!ok) return std::nullopt;
  text += ']';
  return text;
}

Json StoreImpl::readJson(std::string_view key, const Json& fallback) {
  Entry* entry = find(key);
  if (!entry || !ready(*entry, key)) return fallback;
  if (!entry->rows) {
    if (entry->text.empty()) return fallback;
    auto parsed = parseJsonText(entry->text);
    if (!parsed) {
      logError(owner_, "storage.corrupt", key);
      return fallback;
    }
    return std::move(*parsed);
  }
  JsonArray list;
  list.reserve(static_cast<std::size_t>(entry->count()));
  // Kept apart from ok so that only a record that does not parse is logged; a failed read gives
  // the fallback without a log entry. Either way one bad record costs the whole list, not just
  // itself.
  bool corrupt = false;
  bool ok = forEachRow(*entry, [&](std::int64_t, std::string_view, std::string_view text) {
    auto parsed = parseJsonText(text);
    if (!parsed) {  // only when the file was changed behind the program's back
      corrupt = true;
      return false;
    }
    list.push_back(std::move(*parsed));
    return true;
  });
  if (corrupt) logError(owner_, "storage.corrupt", key);
  if (!ok || corrupt) return fallback;
  return Json(std::move(list));
}

// Keys are ordered, so those sharing a prefix stand together and the walk stops at the first that
// differs. An empty prefix gives every key.
std::vector<std::string> StoreImpl::keys(std::string_view prefix) const {
  std::vector<std::string> out;
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it)
    out.push_back(it->first);
  return out;
}

std::optional<JsonObject> StoreImpl::getRecord(std::string_view key, std::string_view identity) {
  Entry* entry = find(key);
  if (!entry || !ready(*entry, key)) return std::nullopt;
  if (entry->rows) {
    std::int64_t position = 0;
    RecordText record;
    if (!findRow(*entry, identity, position, record) || !record) return std::nullopt;
    auto parsed = parseJsonText(record.text());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::move(parsed->get_object());
  }
  auto list = arrayOfText(entry->text);
  if (!list) return std::nullopt;
  // A store kept as text is parsed whole for each call and searched from the front, so the first
  // of two records with the same identity is returned.
  for (auto& element : *list)
    if (element.is_object() && idOf(storeNameOf(key), element.get_object()) == identity)
      return std::move(element.get_object());
  return std::nullopt;
}

std::size_t StoreImpl::recordCount(std::string_view key) {
  Entry* entry = find(key);
  if (!entry) return 0;
  // The count of a list is known without loading its records. A text store has to be parsed, and
  // elements that are not objects count too.
  if (entry->rows) return static_cast<std::size_t>(entry->count());
  if (!ensureLoaded(*entry, key)) return 0;
  auto list = arrayOfText(entry->text);
  return list ? list->size() : 0;
}

void StoreImpl::forEachRecordText(std::string_view key,
                                  const std::function<bool(std::string_view, std::string_view)>& fn) {
  Entry* entry = find(key);
  if (!entry || !ready(*entry, key)) return;
  if (entry->rows) {
    forEachRow(*entry, [&](std::int64_t, std::string_view identity, std::string_view text) { return fn(identity, text); });
    return;
  }
  auto list = arrayOfText(entry->text);
  if (!list) return;
  for (const auto& element : *list) {
    // Elements that are not objects are still handed over, with an empty identity. The text is
    // written anew from the parsed value, so its spacing may differ from the stored text.
    std::string identity = element.is_object() ? idOf(storeNameOf(key), element.get_object()) : std::string();
    if (!fn(identity, toJsonText(element))) return;
  }
}

int StoreImpl::onWrite(Store::WriteListener listener) {
  // The counter is shared with onDataRevision(), so an id never stands for a listener of both
  // kinds.
  int id = nextListenerId_++;
  writeListeners_[id] = std::move(listener);
  return id;
}

// Strictly after: with sequence 7, a key at version 7 is left out and one at 8 is given. The
// result is sorted by key, not by time of writing.
std::vector<std::string> StoreImpl::keysWrittenAfter(std::uint64_t sequence) const {
  std::vector<std::string> keys;
  if (sequence >= writeSequence_) return keys;
  for (const auto& [key, version] : keyVersions_)
    if (version > sequence) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

void StoreImpl::bumpDataRevision() {
  ++dataRevision_;
  // Calls go to a copy, so a listener may add or remove listeners without upsetting the loop. One
  // added during the round is first called at the next bump; one removed during it may still be
  // called.
  std::vector<std::function<void(std::uint64_t)>> listeners;
  for (const auto& [id, fn] : revisionListeners_) listeners.push_back(fn);
  for (const auto& fn : listeners) {
    try {
      // The number is read anew for each call: if a listener bumps 5 to 6, the listeners after it
      // in this round get 6, not 5.
      fn(dataRevision_);
    } catch (...) {  // a subscriber's failure is its own
    }
  }
}

int StoreImpl::onDataRevision(std::function<void(std::uint64_t)> listener) {
  int id = nextListenerId_++;
  revisionListeners_[id] = std::move(listener);
  return id;
}

}  // namespace veldo::store
