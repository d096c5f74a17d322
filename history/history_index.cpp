/*
 * Holds a workspace's history as a sorted array of small entries whose texts lie end to end in one
 * shared string, and keeps that array in step with the store. Commits reach it through heard(),
 * which only notes what changed and where the row stood before. The work waits for the next
 * historyIndex() call, where refresh() either takes the noted records in one by one or, when the
 * notes are not enough, reads everything again. Both ways end in the one order that less()
 * defines, which the binary search in find() relies on.
 */
#include "history/history_index.hpp"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/i18n/text.hpp"
#include "core/store/derived.hpp"
#include "core/store/keys.hpp"
#include "core/store/record_text.hpp"
#include "core/store/store.hpp"
#include "history/history_figures.hpp"
#include "history/history_rows.hpp"

namespace veldo::history {

namespace {

// Position matters here: an index copies the store names when it is made and later picks a source
// by its store number less one. A source added after that is not part of the index.
std::vector<HistorySource>& sourceList() {
  static std::vector<HistorySource> sources;
  return sources;
}

// Past this many changed records since the last read, a build costs less than taking
// each in (an import, a restore).
constexpr std::size_t kMaxChanges = 4096;
// Stands for "no extra" and "no texts", and is also the arena size makeEntry will not go past,
// since Entry::text has 32 bits.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint8_t kRowLong = 0x40;  // its texts are too long for the entry: kept in its extra
constexpr std::uint8_t kRowDead = 0x80;  // left by a change, dropped before the read ends

// One row, 40 bytes: identity, createdAt and search text follow one another in the arena.
struct Entry {
  double qty = 0, amount = 0;
  // Where the row starts in the arena. With text 100, idLength 3 and createdLength 24, the
  // identity is at 100, createdAt at 103 and the search text at 127.
  std::uint32_t text = 0;
  std::uint32_t product = 0;
  std::uint32_t extra = kNone;  // discount, tax, returned quantity, a source's name
  std::int32_t day = 0;
  std::uint8_t idLength = 0, createdLength = 0;
  // The note is the first noteLength bytes of the search text, so it needs no copy of its own.
  std::uint16_t searchLength = 0, noteLength = 0;
  // `store` numbers stores_ and keys_ alike; 0 is the transactions.
  std::uint8_t flags = 0, store = 0;
};

// What few rows have: money besides the amount, and texts kept apart.
struct Extra {
  double discount = 0, tax = 0, returnedQty = 0;
  std::uint32_t texts = kNone;
};
struct ExtraTexts {
  std::string name;
  std::string identity, createdAt, search;  // a long row's texts
};

// A row as read from a record or the kept rows, before it takes its place.
struct Taken {
  RowFields fields;
  std::string name;
};

// A record without an id gives no row, because the id is what a later change finds the row by.
std::optional<Taken> takenOfTransaction(const records::Transaction& t) {
  if (t.id.empty()) return std::nullopt;
  return Taken{transactionFields(t), {}};
}

// Gives nothing when the source has no reader, when the reader declines the record or when the row
// has no identity. The row's views may point into the record, so each text is copied before the
// caller lets the record go.
std::optional<Taken> takenOfSource(const HistorySource& source, const JsonObject& record) {
  auto read = source.read ? source.read(record) : std::nullopt;
  if (!read || read->row.identity.empty()) return std::nullopt;
  const IndexedRow& r = read->row;
  Taken t;
  RowFields& f = t.fields;
  f.identity = std::string(r.identity);
  f.createdAt = std::string(r.createdAt);
  f.productId = std::string(r.productId);
  f.flags = static_cast<std::uint8_t>((r.out ? kRowOut : 0) | (r.refunded ? kRowRefunded : 0) |
                                      (r.hasPerson ? kRowPerson : 0));
  f.qty = r.qty;
  f.amount = r.amount;
  f.discount = r.discount;
  f.tax = r.tax;
  f.returnedQty = r.returnedQty;
  f.day = r.day;
  f.search = i18n::searchText(read->searchText);
  t.name = std::move(read->name);
  return t;
}

// The kept value behind historyIndex(). The store's side (watches, heard) gathers changes, the
// reading side answers from the entries as they were at the last refresh(), and only refresh()
// moves the one to the other.
class KeptHistory : public store::DerivedValue, public HistoryIndex {
 public:
  explicit KeptHistory(std::string workspaceId) : workspaceId_(std::move(workspaceId)) {
    // Slot 0 has to be the transactions, since takenOfText, facts and loadTransactions go by that
    // number. The first source takes slot 1, and so on in the order they were added.
    stores_.emplace_back("transactions");
    for (const auto& s : sourceList()) stores_.push_back(s.store);
    for (const auto& s : stores_) keys_.push_back(store::workspaceKey(workspaceId_, s));
    versions_.assign(keys_.size(), 0);
    heardKey_.assign(keys_.size(), false);
    // The empty id takes number 0 before any row comes in, so a row without a product gets 0 and
    // the first real product gets 1.
    productIds_.emplace_back();
    productNumbers_.emplace(productIds_.back(), 0);
  }

  // --- DerivedValue ----------------------------------------------------------------------
  bool watches(std::string_view key) const override { return keyNumber(key) >= 0; }

  void heard(const store::Replaced& before) override {
    int k = keyNumber(before.key);
    if (k < 0) return;
    // Set even when the change itself is not noted below: refresh() takes a new key version
    // without this mark as a write nobody told it about.
    heardKey_[k] = true;
    // With a build already due, the records will all be read again, so there is nothing to note.
    if (!built_ || whole_) return;
    // A change that is not of a single record cannot be noted as one. Once a build is decided, the
    // notes so far are dropped as well, as the build covers them.
    if (before.what != store::Replaced::What::Record || changes_.size() >= kMaxChanges) {
      whole_ = true;
      changes_.clear();
      seen_.clear();
      return;
    }
    // The first change heard of a record says where it stood at the last read.
    if (!seen_.emplace(k, std::string(before.identity)).second) return;
    // A record created and then edited twice before the next read leaves one note with `existed`
    // false. takeChanges reads its final state from the store, so the steps between do not matter.
    Change c{k, std::string(before.identity), false, {}};
    if (before.existed && before.record) {
      // An old text that gave no row was not in the index either, so `existed` stays false and
      // takeChanges does not look for it.
      if (auto old = takenOfText(k, before.record->text())) {
        c.existed = true;
        c.createdAt = std::move(old->fields.createdAt);
      }
    }
    changes_.push_back(std::move(c));
  }

  // --- HistoryIndex ----------------------------------------------------------------------
  std::size_t size() const override { return entries_.size(); }

  RowFacts facts(std::size_t i) const override {
    const Entry& e = entries_[i];
    RowFacts f;
    f.amount = e.amount;
    f.day = e.day;
    f.product = e.product;
    f.out = e.flags & kRowOut;
    f.refunded = e.flags & kRowRefunded;
    f.hasPerson = e.flags & kRowPerson;
    f.transaction = e.store == 0;
    return f;
  }

  // The views point into the arena, the product ids, the store names or the kept texts, so they
  // must not be held over another historyIndex() call. A row without an extra leaves discount, tax
  // and returnedQty at 0.
  IndexedRow row(std::size_t i) const override {
    const Entry& e = entries_[i];
    IndexedRow r;
    r.identity = identityOf(e);
    r.store = stores_[e.store];
    r.productId = productIds_[e.product];
    r.createdAt = createdOf(e);
    r.out = e.flags & kRowOut;
    r.refunded = e.flags & kRowRefunded;
    r.hasPerson = e.flags & kRowPerson;
    r.qty = e.qty;
    r.amount = e.amount;
    if (e.extra != kNone) {
      const Extra& x = extras_[e.extra];
      r.discount = x.discount;
      r.tax = x.tax;
      r.returnedQty = x.returnedQty;
    }
    r.day = e.day;
    return r;
  }

  std::string_view searchText(std::size_t i) const override { return searchOf(entries_[i]); }
  std::string_view noteText(std::size_t i) const override {
    const Entry& e = entries_[i];
    return searchOf(e).substr(0, e.noteLength);
  }
  std::string_view name(std::size_t i) const override {
    const ExtraTexts* x = textsOf(entries_[i]);
    return x ? std::string_view(x->name) : std::string_view{};
  }

  // Turns the id into its number once, then compares numbers over all entries, which also gives
  // the positions in ascending order.
  std::vector<std::uint32_t> rowsOfProduct(std::string_view productId) const override {
    std::vector<std::uint32_t> out;
    auto it = productNumbers_.find(productId);
    // Number 0 is refused so that asking for an empty id does not return the rows that have no
    // product.
    if (it == productNumbers_.end() || it->second == 0) return out;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].product == it->second) out.push_back(static_cast<std::uint32_t>(i));
    return out;
  }
  std::uint32_t productNumber(std::size_t i) const override { return entries_[i].product; }
  // Counts number 0 too. Numbers outlive the rows that brought them, so a product may be counted
  // that no row names now.
  std::size_t productCount() const override { return productIds_.size(); }
  std::string_view productOfNumber(std::uint32_t n) const override {
    return n < productIds_.size() ? std::string_view(productIds_[n]) : std::string_view{};
  }
  std::uint64_t version() const override { return version_; }

  // Reads the store as it is now, by the identity the index holds, so a record deleted since the
  // last refresh gives nothing.
  std::optional<JsonObject> record(store::Store& store, std::size_t i) const override {
    if (i >= entries_.size()) return std::nullopt;
    const Entry& e = entries_[i];
    return store.getRecord(keys_[e.store], identityOf(e));
  }

  // Brings the index up to date with every commit so far.
  void refresh(store::Store& store) {
    // The first read builds, and so does the one after heard() gave up on single changes.
    bool build = !built_ || whole_;
    // A key that changed without a record change heard (a text written whole) builds.
    for (std::size_t k = 0; k < keys_.size() && !build; ++k)
      build = store.keyVersion(keys_[k]) != versions_[k] && !heardKey_[k];
    // Garbage is judged after the changes are in, as they add to it. The limit is half the arena
    // plus 1 MiB: an arena of 4 MiB is built again once more than 3 MiB of it belongs to replaced
    // rows, while a small one is left alone.
    if (!build && !changes_.empty()) build = !takeChanges(store) || garbage_ > arena_.size() / 2 + (1u << 20);
    if (build) this->build(store);
    // The versions, marks and notes are reset together, so that the next refresh compares against
    // exactly this state.
    for (std::size_t k = 0; k < keys_.size(); ++k) versions_[k] = store.keyVersion(keys_[k]);
    heardKey_.assign(keys_.size(), false);
    changes_.clear();
    seen_.clear();
  }

 private:
  // The old createdAt is kept because find() searches by it; the record in the store may already
  // have another.
  struct Change {
    int key = 0;
    std::string identity;
    bool existed = false;
    std::string createdAt;  // when it existed
  };

  int keyNumber(std::string_view key) const {
    for (std::size_t k = 0; k < keys_.size(); ++k)
      if (keys_[k] == key) return static_cast<int>(k);
    return -1;
  }

  // Null for a row with neither a long text nor a name. A row flagged kRowLong has texts by
  // construction in makeEntry, so the three readers below use the result unchecked.
  const ExtraTexts* textsOf(const Entry& e) const {
    if (e.extra == kNone || extras_[e.extra].texts == kNone) return nullptr;
    return &extraTexts_[extras_[e.extra].texts];
  }
  std::string_view identityOf(const Entry& e) const {
    if (e.flags & kRowLong) return textsOf(e)->identity;
    return std::string_view(arena_).substr(e.text, e.idLength);
  }
  std::string_view createdOf(const Entry& e) const {
    if (e.flags & kRowLong) return textsOf(e)->createdAt;
    return std::string_view(arena_).substr(e.text + e.idLength, e.createdLength);
  }
  std::string_view searchOf(const Entry& e) const {
    if (e.flags & kRowLong) return textsOf(e)->search;
    return std::string_view(arena_).substr(e.text + e.idLength + e.createdLength, e.searchLength);
  }

  // Ascending createdAt, then store, then identity: one order however the rows came in.
  bool less(const Entry& a, const Entry& b) const {
    // Bytes are compared, which puts times in order because they are written year first with fixed
    // widths.
    if (auto c = createdOf(a).compare(createdOf(b)); c != 0) return c < 0;
    // Sources follow the transactions in the order they were added.
    if (a.store != b.store) return a.store < b.store;
    return identityOf(a) < identityOf(b);
  }

  std::optional<Taken> takenOfText(int k, std::string_view text) const {
    if (k == 0) {
      auto t = records::parseTransaction(text);
      return t ? takenOfTransaction(*t) : std::nullopt;
    }
    auto parsed = parseJsonText(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return takenOfSource(sourceList()[k - 1], parsed->get_object());
  }

  // Numbers are handed out by first appearance and stay the same over a rebuild, as clear() leaves
  // them alone.
  std::uint32_t productNumberOf(std::string_view id) {
    if (id == productIds_[lastProduct_]) return lastProduct_;
    auto it = productNumbers_.find(id);
    if (it != productNumbers_.end()) return lastProduct_ = it->second;
    productIds_.emplace_back(id);  // a deque: the views the map keys hold stay put
    auto n = static_cast<std::uint32_t>(productIds_.size() - 1);
    productNumbers_.emplace(productIds_.back(), n);
    return n;
  }

  // The parts of a row as views (the kept rows are read straight from their columns).
  struct Parts {
    std::string_view identity, createdAt, productId, search;
    std::uint8_t flags = 0;
    std::uint16_t noteLength = 0;
    double qty = 0, amount = 0, discount = 0, tax = 0, returnedQty = 0;
    std::int32_t day = 0;
  };

  // Only the name is moved out; the fields stay whole in `t` while the views in Parts point at
  // them.
  Entry makeEntry(int k, Taken&& t) {
    const RowFields& f = t.fields;
    return makeEntry(k,
                     Parts{f.identity, f.createdAt, f.productId, f.search, f.flags, f.noteLength, f.qty, f.amount,
                           f.discount, f.tax, f.returnedQty, f.day},
                     std::move(t.name));
  }

  // Copies the texts into the arena or the extras and returns an entry that is not yet placed: the
  // caller puts it where the order wants it.
  Entry makeEntry(int k, const Parts& f, std::string name = {}) {
    Entry e;
    e.qty = f.qty;
    e.amount = f.amount;
    e.product = productNumberOf(f.productId);
    e.day = f.day;
    // Masks the flags that come in, so a stored value cannot set kRowLong or kRowDead, which have
    // a meaning only in here.
    e.flags = f.flags & (kRowOut | kRowRefunded | kRowPerson);
    e.store = static_cast<std::uint8_t>(k);
    e.noteLength = f.noteLength;
    bool extra = f.discount != 0 || f.tax != 0 || f.returnedQty != 0 || !name.empty();
    // A text goes apart when its length does not fit its field: an identity of 255 bytes stays in
    // the arena, one of 256 makes the row long. So does a row that would push the arena past
    // 32-bit offsets.
    bool longRow = f.identity.size() > 0xFF || f.createdAt.size() > 0xFF || f.search.size() > 0xFFFF ||
                   arena_.size() + f.identity.size() + f.createdAt.size() + f.search.size() > kNone;
    if (extra || longRow) {
      e.extra = static_cast<std::uint32_t>(extras_.size());
      Extra x{f.discount, f.tax, f.returnedQty, kNone};
      if (longRow || !name.empty()) {
        x.texts = static_cast<std::uint32_t>(extraTexts_.size());
        ExtraTexts& texts = extraTexts_.emplace_back();
        texts.name = std::move(name);
        if (longRow) {
          e.flags |= kRowLong;
          texts.identity = f.identity;
          texts.createdAt = f.createdAt;
          texts.search = f.search;
        }
      }
      extras_.push_back(x);
      // Nothing went into the arena, so the offset and lengths stay 0.
      if (longRow) return e;
    }
    // Must be read before the append, which moves the end.
    e.text = static_cast<std::uint32_t>(arena_.size());
    e.idLength = static_cast<std::uint8_t>(f.identity.size());
    e.createdLength = static_cast<std::uint8_t>(f.createdAt.size());
    e.searchLength = static_cast<std::uint16_t>(f.search.size());
    arena_.append(f.identity).append(f.createdAt).append(f.search);
    return e;
  }

  // Product numbers and version_ are left as they are: version_ has to go on growing over a
  // rebuild for a kept result to notice it.
  void clear() {
    entries_.clear();
    arena_.clear();
    extras_.clear();
    extraTexts_.clear();
    garbage_ = 0;
  }

  // Every transaction from the rows the store keeps beside them (no JSON read), or
  // parsed from the records when this store keeps none.
  void loadTransactions(store::Store& store) {
    const std::string& key = keys_[0];
    if (historyRowsKept(store)) {
      store::SqliteStatement q = store.query(
          "SELECT created, id, flags, product, qty, amount, discount, tax, returned, day, search, note_len "
          "FROM history_row WHERE list = ?1 ORDER BY created, id");
      if (q.valid()) {
        q.bind(1, std::string_view(key));
        std::size_t count = store.recordCount(key);
        entries_.reserve(count);
        // Only room set aside; a workspace with longer texts makes the arena grow.
        arena_.reserve(count * 52);
        // makeEntry copies the texts before the next step(), after which SQLite may reuse the
        // column memory.
        while (q.step()) {
          Parts f;
          f.createdAt = q.columnText(0);
          f.identity = q.columnText(1);
          f.flags = static_cast<std::uint8_t>(q.columnInt(2));
          f.productId = q.columnText(3);
          f.qty = q.columnDouble(4);
          f.amount = q.columnDouble(5);
          f.discount = q.columnDouble(6);
          f.tax = q.columnDouble(7);
          f.returnedQty = q.columnDouble(8);
          f.day = static_cast<std::int32_t>(q.columnInt(9));
          f.search = q.columnText(10);
          f.noteLength = static_cast<std::uint16_t>(q.columnInt(11));
          entries_.push_back(makeEntry(0, f));
        }
        // A query that could not be prepared falls through to parsing the records instead.
        return;
      }
    }
    entries_.reserve(store.recordCount(key));
    store.forEachRecordText(key, [&](std::string_view, std::string_view text) {
      if (auto t = takenOfText(0, text)) entries_.push_back(makeEntry(0, std::move(*t)));
      return true;
    });
  }

  void build(store::Store& store) {
    clear();
    loadTransactions(store);
    for (std::size_t k = 1; k < keys_.size(); ++k)
      store.forEachRecordText(keys_[k], [&](std::string_view, std::string_view text) {
        if (auto t = takenOfText(static_cast<int>(k), text))
          entries_.push_back(makeEntry(static_cast<int>(k), std::move(*t)));
        return true;
      });
    auto byOrder = [this](const Entry& a, const Entry& b) { return less(a, b); };
    // Checking takes one pass, and rows already in order then need no sort. Rows of several stores
    // are loaded one store after another, so they usually have to be sorted.
    if (!std::is_sorted(entries_.begin(), entries_.end(), byOrder))
      std::stable_sort(entries_.begin(), entries_.end(), byOrder);
    built_ = true;
    whole_ = false;
    ++version_;
  }

  // The position of the row of this store and identity at this moment, when there.
  std::optional<std::size_t> find(int k, std::string_view identity, std::string_view createdAt) const {
    // Needs the entries sorted by createdAt. That holds in the middle of takeChanges too, since a
    // dead row keeps its texts and a replaced one keeps its time.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), createdAt,
                               [this](const Entry& e, std::string_view c) { return createdOf(e) < c; });
    for (; it != entries_.end() && createdOf(*it) == createdAt; ++it)
      if (it->store == k && identityOf(*it) == identity && !(it->flags & kRowDead))
        return static_cast<std::size_t>(it - entries_.begin());
    return std::nullopt;
  }

  std::optional<Taken> takenNow(store::Store& store, int k, const std::string& identity) const {
    auto record = store.getRecord(keys_[k], identity);
    if (!record) return std::nullopt;
    std::optional<Taken> t =
        k == 0 ? takenOfTransaction(records::readTransaction(*record)) : takenOfSource(sourceList()[k - 1], *record);
    // The row must carry the id the change was heard under, or the next change to it could not be
    // matched.
    if (t && t->fields.identity != identity) return std::nullopt;
    return t;
  }

  // A long row keeps its texts outside the arena and leaves no garbage there.
  std::size_t bytesOf(const Entry& e) const {
    return (e.flags & kRowLong) ? 0 : std::size_t(e.idLength) + e.createdLength + e.searchLength;
  }

  // The changed records as they are now, into the index; false when the index does not
  // hold what the changes say it held (only a build gives the right rows then).
  bool takeChanges(store::Store& store) {
    // New rows wait here so that the positions find() gives stay right until all changes are
    // looked up.
    std::vector<Entry> added;
    bool dead = false;
    for (auto& c : changes_) {
      std::optional<std::size_t> at;
      if (c.existed) {
        at = find(c.key, c.identity, c.createdAt);
        // Some changes may already be in, which does no harm: refresh() answers false with a
        // build, and that starts from empty.
        if (!at) return false;
      }
      if (auto now = takenNow(store, c.key, c.identity)) {
        Entry e = makeEntry(c.key, std::move(*now));
        // Store and identity are the same as before, so with an equal createdAt the new entry
        // sorts where the old one did.
        if (at && createdOf(e) == c.createdAt) {  // its place stays
          garbage_ += bytesOf(entries_[*at]);
          entries_[*at] = e;
          continue;
        }
        added.push_back(e);
      }
      if (at) {
        garbage_ += bytesOf(entries_[*at]);
        // Only flagged for now, because erasing here would shift the entries once per change. A
        // row whose time changed is both flagged here and waiting in `added`.
        entries_[*at].flags |= kRowDead;
        dead = true;
      }
    }
    if (dead)
      entries_.erase(
          std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return (e.flags & kRowDead) != 0; }),
          entries_.end());
    if (!added.empty()) {
      auto byOrder = [this](const Entry& a, const Entry& b) { return less(a, b); };
      std::sort(added.begin(), added.end(), byOrder);
      // New movements tend to be the latest, and then appending is enough. Otherwise two sorted
      // runs are merged, without sorting the whole array.
      bool atEnd = entries_.empty() || !less(added.front(), entries_.back());
      // Kept as a number, since the insert may reallocate and make iterators invalid.
      std::size_t middle = entries_.size();
      entries_.insert(entries_.end(), added.begin(), added.end());
      if (!atEnd) std::inplace_merge(entries_.begin(), entries_.begin() + middle, entries_.end(), byOrder);
    }
    ++version_;
    return true;
  }

  std::string workspaceId_;
  std::vector<std::string> stores_, keys_;
  // Each key's version at the last refresh.
  std::vector<std::uint64_t> versions_;
  std::vector<bool> heardKey_;
  // `whole_` asks for a build at the next refresh; build() clears it.
  bool built_ = false, whole_ = false;
  std::vector<Change> changes_;
  std::set<std::pair<int, std::string>> seen_;

  std::vector<Entry> entries_;
  std::string arena_;
  std::vector<Extra> extras_;
  std::vector<ExtraTexts> extraTexts_;
  std::size_t garbage_ = 0;  // arena bytes of rows replaced since the build
  // A vector would move its strings as it grows, and short strings hold their characters inside,
  // so the map's views would be left dangling.
  std::deque<std::string> productIds_;
  std::unordered_map<std::string_view, std::uint32_t> productNumbers_;
  std::uint32_t lastProduct_ = 0;  // the number looked up last (rows of one product often follow)
  std::uint64_t version_ = 0;
};

}  // namespace

void addHistorySource(HistorySource source) { sourceList().push_back(std::move(source)); }

// One index per workspace, found by name in the store's derived values and made on first use. Each
// call refreshes, so a reference from an earlier call sees the new rows too, while views taken
// from it before may no longer hold.
HistoryIndex& historyIndex(store::Store& store, std::string_view workspaceId) {
  std::string name = "history.index " + std::string(workspaceId);
  auto& kept =
      store.derived().get<KeptHistory>(name, [&] { return std::make_unique<KeptHistory>(std::string(workspaceId)); });
  kept.refresh(store);
  return kept;
}

}  // namespace veldo::history
