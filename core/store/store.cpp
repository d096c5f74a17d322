// The public face of the store and of a batch; the work is in StoreImpl.
#include "core/store/store.hpp"

#include <unordered_set>

#include "core/store/clock.hpp"
#include "core/store/keys.hpp"
#include "core/store/store_impl.hpp"

namespace veldo::store {

namespace {
// Gives an empty name for a key that does not parse. Staging such a record goes on regardless; it
// is the commit that refuses the key and fails the batch.
std::string_view storeNameOf(std::string_view key) {
  auto parts = parseStoreKey(key);
  return parts ? parts->store : std::string_view{};
}
}  // namespace

// --- Batch ----------------------------------------------------------------------------

Batch::Batch(Store& store) : store_(store), time_(clock::nowIso()) {}

// The batch's time overwrites whatever `updatedAt` the record brought, so records put in one batch
// share one stamp unless setTime() is called in between.
void Batch::put(std::string_view key, JsonObject record, Place place) {
  record["updatedAt"] = time_;
  putAsCame(key, std::move(record), place);
}

void Batch::putAsCame(std::string_view key, JsonObject record, Place place) {
  auto op = std::make_shared<Op>();
  op->kind = Op::Kind::Put;
  op->key = key;
  // Read before the next lines move the record into the op; afterwards there would be no fields
  // left to take an identity from.
  op->identity = idOf(storeNameOf(key), record);
  op->place = place;
  op->value = Json(std::move(record));
  ops_.push_back(std::move(op));
}

void Batch::putAt(std::string_view key, JsonObject record, std::int64_t position) {
  record["updatedAt"] = time_;
  putAsCameAt(key, std::move(record), position);
}

void Batch::putAsCameAt(std::string_view key, JsonObject record, std::int64_t position) {
  // Stages the op with the default Place::Keep, then marks that same op, now the last in the list,
  // with the position. Keep stays in it as the fallback for a position that turns out to be taken.
  putAsCame(key, std::move(record));
  ops_.back()->atPosition = true;
  ops_.back()->position = position;
}

void Batch::remove(std::string_view key, std::string_view identity) {
  auto op = std::make_shared<Op>();
  op->kind = Op::Kind::Remove;
  op->key = key;
  op->identity = identity;
  ops_.push_back(std::move(op));
}

void Batch::writeJson(std::string_view key, const Json& value) {
  // Arrays take the list path, so an entity list arrives at the commit as separate rows and not as
  // one text.
  if (value.is_array()) return writeList(key, value.get_array());
  auto op = std::make_shared<Op>();
  op->kind = Op::Kind::WriteJson;
  op->key = key;
  op->text = toJsonText(value);
  ops_.push_back(std::move(op));
}

void Batch::writeList(std::string_view key, const JsonArray& list) {
  // The rows (or the text) are made now, so the list is neither copied nor kept.
  auto op = std::make_shared<Op>();
  op->kind = Op::Kind::WriteJson;
  op->key = key;
  // Rows come back only when the key names an entity store and each element is an object with an
  // identity of its own; otherwise the list is staged as one text.
  if (auto rows = rowItemsOf(key, list)) {
    op->asRows = true;
    op->rows = std::move(*rows);
  } else {
    op->text = listText(list);
  }
  ops_.push_back(std::move(op));
}

void Batch::writeText(std::string_view key, std::string text) {
  auto op = std::make_shared<Op>();
  op->kind = Op::Kind::WriteText;
  op->key = key;
  op->text = std::move(text);
  ops_.push_back(std::move(op));
}

void Batch::removeKey(std::string_view key) {
  auto op = std::make_shared<Op>();
  op->kind = Op::Kind::RemoveKey;
  op->key = key;
  ops_.push_back(std::move(op));
}

// Works in two passes: the first finds the base value, the second replays the later record writes
// on it. For the staged writes put a, writeJson L, put b, the base is L and `start` is 2, so only
// b is applied; the put of a was already overwritten by L.
Json Batch::readJson(std::string_view key, const Json& fallback) {
  // The last whole-value write of the key in this batch, if any, is the base; record
  // writes staged after it are applied on top.
  std::size_t start = 0;
  const Op* whole = nullptr;
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    const Op& op = *ops_[i];
    // Record writes cannot be a base. The loop runs to the end without stopping, so the last whole
    // write of the key wins.
    if (op.key != key || op.kind == Op::Kind::Put || op.kind == Op::Kind::Remove) continue;
    whole = &op;
    start = i + 1;
  }
  Json value = fallback;
  if (!whole) {
    value = store_.readJson(key, fallback);
  } else if (whole->asRows) {
    JsonArray list;
    for (const auto& row : whole->rows)
      if (auto parsed = parseJsonText(row.text)) list.push_back(std::move(*parsed));
    value = std::move(list);
  } else if (whole->kind != Op::Kind::RemoveKey && !whole->text.empty()) {
    // Reached only by a staged text that is not empty. A staged removal, an empty text and a text
    // that does not parse all leave the caller's fallback in place.
    if (auto parsed = parseJsonText(whole->text)) value = std::move(*parsed);
  }
  bool edited = false;
  JsonArray list;
  for (std::size_t i = start; i < ops_.size(); ++i) {
    const Op& op = *ops_[i];
    if (op.key != key) continue;
    // The first record write turns the value into a list, once. A base that is not an array, such
    // as a null fallback, is edited as an empty list.
    if (!edited) {
      if (value.is_array()) list = value.get_array();
      edited = true;
    }
    if (op.kind == Op::Kind::Put)
      putInArray(list, storeNameOf(key), op.identity, op.value.get_object(), op.place);
    else
      removeFromArray(list, storeNameOf(key), op.identity);
  }
  if (edited) value = std::move(list);
  return value;
}

bool Batch::commit() {
  bool ok = store_.impl_->commit(*this);
  // Emptied after a failure too, so calling commit() again does not retry: it finds nothing staged
  // and returns true. The batch keeps its time and can be filled again.
  ops_.clear();
  return ok;
}

// --- Store ----------------------------------------------------------------------------

Store::Store() : impl_(std::make_unique<StoreImpl>(*this)) {}
Store::~Store() = default;

std::unique_ptr<Store> Store::open(const std::string& path, std::string* error) {
  // The constructor is private, so std::make_unique cannot reach it. When opening fails, the
  // unique_ptr destroys the store on return.
  std::unique_ptr<Store> store(new Store());
  if (!store->impl_->open(path, error)) return nullptr;
  return store;
}

std::optional<std::string> Store::readText(std::string_view key) { return impl_->readText(key); }
bool Store::has(std::string_view key) { return impl_->has(key); }
Json Store::readJson(std::string_view key, const Json& fallback) { return impl_->readJson(key, fallback); }

JsonArray Store::readList(std::string_view key) {
  Json value = impl_->readJson(key, JsonArray{});
  if (!value.is_array()) return {};
  // get_array() gives a reference into the local value; without the move the whole list would be
  // copied on return.
  return std::move(value.get_array());
}

bool Store::writeJson(std::string_view key, const Json& value) {
  Batch batch(*this);
  batch.writeJson(key, value);
  return batch.commit();
}

bool Store::writeList(std::string_view key, const JsonArray& list) {
  Batch batch(*this);
  batch.writeList(key, list);
  return batch.commit();
}

bool Store::writeText(std::string_view key, std::string text) {
  Batch batch(*this);
  batch.writeText(key, std::move(text));
  return batch.commit();
}

bool Store::removeKey(std::string_view key) {
  // An absent key counts as removed without a commit, so the write sequence does not advance and
  // no commit listener is called.
  if (!impl_->has(key)) return true;
  Batch batch(*this);
  batch.removeKey(key);
  return batch.commit();
}

std::vector<std::string> Store::keys(std::string_view prefix) { return impl_->keys(prefix); }

std::optional<JsonObject> Store::getRecord(std::string_view key, std::string_view identity) {
  return impl_->getRecord(key, identity);
}

std::size_t Store::recordCount(std::string_view key) { return impl_->recordCount(key); }

SqliteStatement Store::query(std::string_view sql) { return impl_->query(sql); }

void Store::forEachRecordText(std::string_view key, const std::function<bool(std::string_view, std::string_view)>& fn) {
  impl_->forEachRecordText(key, fn);
}

bool Store::keepFigures(FigureKeeper keeper) { return impl_->keepFigures(std::move(keeper)); }
bool Store::rebuildFigures(std::string_view name) { return impl_->rebuildFigures(name); }

std::vector<std::pair<std::string, std::string>> Store::exportTexts(std::string_view prefix) {
  std::vector<std::pair<std::string, std::string>> texts;
  // The key is moved into the result only after readText has used it; the condition of the `if`
  // runs first.
  for (auto& key : impl_->keys(prefix))
    if (auto text = impl_->readText(key)) texts.emplace_back(std::move(key), std::move(*text));
  return texts;
}

// Everything goes through one batch, so a failed import leaves the old texts. With keys a and b
// under the prefix and texts for b and c coming in, a is removed, b is written over and c is
// created. Without a prefix nothing is removed.
bool Store::importTexts(const std::vector<std::pair<std::string, std::string>>& texts,
                        std::optional<std::string_view> replacePrefix) {
  Batch batch(*this);
  if (replacePrefix) {
    // Keys that come again are written over (only their changed rows), not removed first.
    std::unordered_set<std::string_view> incoming;
    // The set holds views into `texts`, which stays unchanged for the whole call.
    for (const auto& [key, text] : texts) incoming.insert(key);
    for (const auto& key : impl_->keys(*replacePrefix))
      if (!incoming.count(key)) batch.removeKey(key);
  }
  for (const auto& [key, text] : texts) batch.writeText(key, text);
  return batch.commit();
}

int Store::onWrite(WriteListener listener) { return impl_->onWrite(std::move(listener)); }
void Store::offWrite(int id) { impl_->offWrite(id); }
int Store::onReplace(ReplaceListener listener) { return impl_->onReplace(std::move(listener)); }
void Store::offReplace(int id) { impl_->offReplace(id); }
int Store::onCommit(CommitListener listener) { return impl_->onCommit(std::move(listener)); }
void Store::offCommit(int id) { impl_->offCommit(id); }
std::uint64_t Store::quotaFailedCommits() const { return impl_->quotaFailures(); }
std::uint64_t Store::writeSequence() const { return impl_->writeSequence(); }
std::uint64_t Store::keyVersion(std::string_view key) const { return impl_->keyVersion(key); }
std::vector<std::string> Store::keysWrittenAfter(std::uint64_t sequence) const {
  return impl_->keysWrittenAfter(sequence);
}
std::uint64_t Store::dataRevision() const { return impl_->dataRevision(); }
void Store::bumpDataRevision() { impl_->bumpDataRevision(); }
int Store::onDataRevision(std::function<void(std::uint64_t)> listener) {
  return impl_->onDataRevision(std::move(listener));
}
void Store::offDataRevision(int id) { impl_->offDataRevision(id); }
Store::Measure Store::measure() { return impl_->measure(); }
Store::Measure Store::measure(const std::vector<std::string>& keys) { return impl_->measure(keys); }
void Store::failWritesForTest(WriteFailure failure) { impl_->failWritesForTest(failure); }

}  // namespace veldo::store
