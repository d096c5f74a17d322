#include "stock/product_store.hpp"

#include <boost/json/monotonic_resource.hpp>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/store/derived.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "stock/product_photos.hpp"

namespace veldo::stock {

ProductTable loadProductTable(store::Store& store, std::string_view key) {
  auto arena = boost::json::make_shared_resource<boost::json::monotonic_resource>();
  JsonArray records(arena);
  records.reserve(store.recordCount(key));
  store.forEachRecordText(key, [&](std::string_view, std::string_view text) {
    boost::system::error_code ec;
    Json value = boost::json::parse(text, ec, arena);
    if (!ec) records.push_back(std::move(value));
    return true;
  });
  return ProductTable(std::move(records));
}

namespace {

// Past this many changed records since the last read, one build costs less than taking
// each in (an import, a restore of many products).
constexpr std::size_t kMaxChanged = 256;

class KeptCatalog : public store::DerivedValue {
 public:
  explicit KeptCatalog(std::string key) : key_(std::move(key)) {}

  bool watches(std::string_view key) const override { return key == key_; }

  void heard(const store::Replaced& before) override {
    if (!index_ || whole_) return;
    if (before.what != store::Replaced::What::Record || changed_.size() >= kMaxChanged) {
      forgetChanges();
      whole_ = true;
      return;
    }
    // The first change heard says where the record stood at the last read.
    if (seen_.emplace(before.identity).second)
      changed_.push_back({std::string(before.identity), before.existed, before.position});
  }

  std::shared_ptr<const ProductIndex> read(store::Store& store) {
    if (index_ && !whole_ && !takeChanges(store)) whole_ = true;
    if (index_ && !whole_) return index_;
    migratePhotos(store);
    index_ = std::make_shared<ProductIndex>(loadProductTable(store, key_));
    whole_ = false;
    forgetChanges();
    ++builds_;
    return index_;
  }

  std::uint64_t builds() const { return builds_; }

 private:
  void forgetChanges() {
    changed_.clear();
    seen_.clear();
  }

  // The changed records as they are now, into the index; false when only a build can
  // give the right catalog (a record that moved in the list, a new record that is not
  // last, a record without its id).
  bool takeChanges(store::Store& store) {
    std::vector<Change> changed = std::move(changed_);
    forgetChanges();
    if (!where_.valid())
      where_ =
          store.query("SELECT r.pos FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1 AND r.identity = ?2");
    if (!where_.valid()) return false;
    std::unordered_map<std::string, JsonObject> added;
    for (const auto& change : changed) {
      const std::string& id = change.identity;
      auto record = store.getRecord(key_, id);
      if (!record) {
        index_->remove(id);
        continue;
      }
      if (jsonString(*record, "id") != id) return false;
      if (change.existed) {
        where_.bind(1, std::string_view(key_)).bind(2, std::string_view(id));
        bool stays = where_.step() && where_.columnInt(0) == change.position;
        where_.reset();
        if (!stays) return false;
      }
      // Parsed into the default resource, never into the index's arena.
      if (index_->table().find(id))
        index_->put(std::move(*record));
      else
        added.emplace(id, std::move(*record));
    }
    if (added.empty()) return true;
    // New records go last, in list order: taken in only when they are the last ones.
    store::SqliteStatement q = store.query(
        "SELECT r.identity FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1 ORDER BY r.pos DESC "
        "LIMIT ?2");
    if (!q.valid()) return false;
    q.bind(1, std::string_view(key_)).bind(2, static_cast<std::int64_t>(added.size()));
    std::vector<std::string> last;
    while (q.step()) last.emplace_back(q.columnText(0));
    if (last.size() != added.size()) return false;
    for (const auto& id : last)
      if (!added.count(id)) return false;
    for (auto it = last.rbegin(); it != last.rend(); ++it) index_->put(std::move(added.at(*it)));
    return true;
  }

  std::string key_;
  store::SqliteStatement where_;  // a record's position now; kept, as the store outlives it
  std::shared_ptr<ProductIndex> index_;
  bool whole_ = false;
  struct Change {
    std::string identity;
    bool existed = false;
    std::int64_t position = 0;
  };
  std::vector<Change> changed_;  // in the order first heard
  std::unordered_set<std::string> seen_;
  std::uint64_t builds_ = 0;
};

std::string catalogName(std::string_view key) { return "stock.catalog " + std::string(key); }

KeptCatalog& keptCatalog(store::Store& store, std::string_view key) {
  return store.derived().get<KeptCatalog>(catalogName(key),
                                          [&] { return std::make_unique<KeptCatalog>(std::string(key)); });
}

}  // namespace

std::shared_ptr<const ProductIndex> productCatalog(store::Store& store, std::string_view key) {
  return keptCatalog(store, key).read(store);
}

std::uint64_t productCatalogBuilds(store::Store& store, std::string_view key) {
  auto* kept = store.derived().find<KeptCatalog>(catalogName(key));
  return kept ? kept->builds() : 0;
}

JsonArray productTransactions(store::Store& store, std::string_view workspaceId, std::string_view productId) {
  std::string key = store::workspaceKey(workspaceId, "transactions");
  store::SqliteStatement rows = store.query("SELECT 1 FROM lists WHERE key = ?1");
  bool keptAsRows = rows.valid() && rows.bind(1, std::string_view(key)).step();
  if (!keptAsRows) return store.readList(key);  // a list kept as its text is read whole
  JsonArray out;
  // Named, as the planner does not take the partial index for an equality by itself.
  store::SqliteStatement q = store.query(
      "SELECT r.text FROM records r INDEXED BY records_product JOIN lists l ON r.list = l.id WHERE l.key = ?1 AND "
      "r.product = ?2 ORDER BY r.pos");
  if (!q.valid()) return store.readList(key);
  q.bind(1, std::string_view(key)).bind(2, productId);
  while (q.step())
    if (auto parsed = parseJsonText(q.columnText(0))) out.push_back(std::move(*parsed));
  return out;
}

void deleteProduct(store::Batch& batch, store::Store& store, std::string_view workspaceId,
                   const ProductDeletion& plan) {
  if (!plan.ok) return;
  std::string id(jsonString(plan.product, "id"));
  batch.remove(store::workspaceKey(workspaceId, "products"), id);
  store::addTombstone(batch, workspaceId, "products", id, batch.time());
  store::queueDeletion(batch, workspaceId, "products", id, plan.product);
  std::string transactionsKey = store::workspaceKey(workspaceId, "transactions");
  std::vector<std::string> transactionIds;
  for (const auto& t : plan.transactions) {
    transactionIds.emplace_back(jsonString(t, "id"));
    batch.remove(transactionsKey, transactionIds.back());
    store::queueDeletion(batch, workspaceId, "transactions", transactionIds.back(), t);
  }
  store::addTombstones(batch, workspaceId, "transactions", transactionIds, batch.time());
  deletePhoto(batch, store, workspaceId, id);
}

}  // namespace veldo::stock
