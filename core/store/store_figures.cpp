// The running figures: keepers are told of every record change inside the commit's
// transaction, so their tables land or roll back with the records they sum.
#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <map>

#include "core/store/keys.hpp"
#include "core/store/store_impl.hpp"

namespace veldo::store {

namespace {

bool isFailure(int code) { return code != 0 && code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE; }

}  // namespace

// The statements keepers use, prepared once. Every statement handed out during one call
// of a keeper is checked when the call ends: a failed step fails the commit even when the
// keeper did not look at it.
class FigureStatements final : public FigureDb {
 public:
  explicit FigureStatements(SqliteDb& db) : db_(db) {}

  SqliteStatement& statement(std::string_view sql) override {
    SqliteStatement* statement = nullptr;
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
      statement = &it->second;
    } else if (SqliteStatement prepared = db_.prepare(sql); prepared.valid()) {
      statement = &cache_.emplace(std::string(sql), std::move(prepared)).first->second;
    } else {
      // Refused SQL: an empty statement, whose steps fail. Not kept, so a table made
      // later can still be used.
      refused_.emplace_back();
      statement = &refused_.back();
    }
    if (std::find(handedOut_.begin(), handedOut_.end(), statement) != handedOut_.end()) {
      if (isFailure(statement->code())) failedCode_ = statement->code();
    } else {
      handedOut_.push_back(statement);
    }
    statement->clear();
    return *statement;
  }

  // Ends one call of a keeper: resets what it was handed and gives the code of the
  // first failed step (0 when none failed).
  int finish() {
    for (SqliteStatement* statement : handedOut_) {
      if (!failedCode_ && isFailure(statement->code())) failedCode_ = statement->code();
      statement->clear();
    }
    handedOut_.clear();
    refused_.clear();
    return std::exchange(failedCode_, 0);
  }

 private:
  SqliteDb& db_;
  std::map<std::string, SqliteStatement, std::less<>> cache_;
  std::deque<SqliteStatement> refused_;  // stays put as it grows: keepers hold references
  std::vector<SqliteStatement*> handedOut_;
  int failedCode_ = 0;
};

StoreImpl::StoreImpl(Store& owner) : owner_(owner), figureDb_(std::make_unique<FigureStatements>(db_)) {}
StoreImpl::~StoreImpl() = default;

std::vector<const FigureKeeper*> StoreImpl::keepersOf(std::string_view key) const {
  std::vector<const FigureKeeper*> found;
  if (keepers_.empty()) return found;
  auto parts = parseStoreKey(key);
  if (!parts) return found;
  for (const auto& keeper : keepers_)
    if (std::find(keeper->stores.begin(), keeper->stores.end(), parts->store) != keeper->stores.end())
      found.push_back(keeper.get());
  return found;
}

bool StoreImpl::callKeeper(const std::function<bool()>& call) {
  bool ok = false;
  try {
    ok = call();
  } catch (...) {  // a keeper that throws refuses the change
    ok = false;
  }
  if (int code = figureDb_->finish()) {
    lastCode_ = code;
    return false;
  }
  if (!ok) lastCode_ = SQLITE_ABORT;
  return ok;
}

bool StoreImpl::tellRecord(const std::string& key, std::string_view before, std::string_view after) {
  for (const FigureKeeper* keeper : opKeepers_) {
    if (!keeper->change) continue;
    if (!callKeeper([&] { return keeper->change(*figureDb_, key, before, after); })) return false;
  }
  return true;
}

// The key was written whole (or removed): its figures are forgotten and every record it
// now holds is given as new.
bool StoreImpl::tellWhole(const std::string& key, const std::vector<const FigureKeeper*>& keepers) {
  if (keepers.empty()) return true;
  for (const FigureKeeper* keeper : keepers)
    if (keeper->clear && !callKeeper([&] { return keeper->clear(*figureDb_, key); })) return false;
  Entry* entry = find(key);
  if (!entry) return true;
  auto tell = [&](std::string_view text) {
    for (const FigureKeeper* keeper : keepers)
      if (keeper->change && !callKeeper([&] { return keeper->change(*figureDb_, key, "", text); })) return false;
    return true;
  };
  if (entry->rows) {
    bool told = true;
    bool read =
        forEachRow(*entry, [&](std::int64_t, std::string_view, std::string_view text) { return (told = tell(text)); });
    return told && read;
  }
  auto parsed = parseJsonText(entry->text);
  if (!parsed || !parsed->is_array()) return true;
  for (const auto& element : parsed->get_array())
    if (element.is_object() && !tell(toJsonText(element))) return false;
  return true;
}

bool StoreImpl::rebuild(const FigureKeeper& keeper) {
  const std::vector<const FigureKeeper*> only{&keeper};
  std::vector<std::string> keys;
  for (auto& [key, entry] : entries_) {
    auto parts = parseStoreKey(key);
    if (!parts || std::find(keeper.stores.begin(), keeper.stores.end(), parts->store) == keeper.stores.end()) continue;
    if (!ready(entry, key)) return false;
    keys.push_back(key);
  }
  if (!check(db_.exec("BEGIN IMMEDIATE"))) return false;
  // A rebuild writes every figure of a large list in one transaction: with the default
  // cache of 2 MB its tables' pages would be read and written again and again.
  db_.exec("PRAGMA cache_size=-131072");
  bool ok = true;
  try {
    for (const auto& key : keys)
      if (!(ok = tellWhole(key, only))) break;
  } catch (...) {
    ok = false;
  }
  if (ok) {
    SqliteStatement& version = figureDb_->statement(
        "INSERT INTO figure_keepers(name, version) VALUES(?1, ?2) "
        "ON CONFLICT(name) DO UPDATE SET version=excluded.version");
    version.bind(1, std::string_view(keeper.name)).bind(2, static_cast<std::int64_t>(keeper.version));
    ok = check(version.run()) && figureDb_->finish() == 0;
  }
  if (ok && !check(db_.exec("COMMIT"))) ok = false;
  if (!ok && db_.inTransaction()) db_.exec("ROLLBACK");
  db_.exec("PRAGMA cache_size=-2000");
  return ok;
}

bool StoreImpl::keepFigures(FigureKeeper keeper) {
  if (keeper.name.empty()) return false;
  if (!keeper.schema.empty() && db_.exec(keeper.schema.c_str()) != SQLITE_OK) return false;
  SqliteStatement& kept = figureDb_->statement("SELECT version FROM figure_keepers WHERE name=?1");
  kept.bind(1, std::string_view(keeper.name));
  std::optional<std::int64_t> version;
  if (kept.step()) version = kept.columnInt(0);
  if (figureDb_->finish() != 0) return false;
  if (version != keeper.version && !rebuild(keeper)) return false;
  auto same = [&](const auto& k) { return k->name == keeper.name; };
  keepers_.erase(std::remove_if(keepers_.begin(), keepers_.end(), same), keepers_.end());
  keepers_.push_back(std::make_unique<FigureKeeper>(std::move(keeper)));
  return true;
}

bool StoreImpl::rebuildFigures(std::string_view name) {
  for (const auto& keeper : keepers_)
    if (keeper->name == name) return rebuild(*keeper);
  return false;
}

}  // namespace veldo::store
