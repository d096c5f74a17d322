#include "core/undo/undo_stack.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/clock.hpp"
#include "core/store/error_log.hpp"
#include "core/store/keys.hpp"
#include "core/store/record_text.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/utf16.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::undo {

using store::Replaced;

namespace detail {

// A record of a list kept as rows, as it was at the push.
struct RecordBefore {
  bool existed = false;
  std::int64_t position = 0;
  store::RecordText record;  // when it existed
};

// A key of the entry's workspace that changed after the push, as it was at the push.
struct KeyBefore {
  enum class Form { Rows, Absent, Text };
  Form form = Form::Rows;
  // Rows: its whole value was replaced since the push (a form change, a renumbered list,
  // a removal), so `records` holds every record it had then, not only the changed ones.
  bool rebuilt = false;
  std::string text;  // Text
  // Rows: each record that changed, as first heard after the push.
  std::unordered_map<std::string, RecordBefore> records;
};

}  // namespace detail

using detail::KeyBefore;
using detail::RecordBefore;

struct UndoStack::Entry {
  std::string label;
  std::string workspaceId;
  std::int64_t at = 0;  // when its push was confirmed
  std::uint64_t bytes = 0;
  std::map<std::string, KeyBefore, std::less<>> keys;
};

namespace {

std::optional<JsonObject> recordOf(std::string_view text) {
  auto parsed = parseJsonText(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(parsed->as_object());
}

// An entry dropped unanswered hands what it heard to the older entry of its workspace, so
// that an undo of that one still reaches the state of its own push. The older entry's
// knowledge comes first: it is the earlier state.
void absorb(UndoStack::Entry& older, UndoStack::Entry&& later) {
  for (auto& [key, was] : later.keys) {
    auto found = older.keys.find(key);
    if (found == older.keys.end()) {
      older.keys.emplace(key, std::move(was));
      continue;
    }
    KeyBefore& kept = found->second;
    if (kept.form != KeyBefore::Form::Rows) continue;
    for (auto& [identity, record] : was.records) kept.records.try_emplace(identity, std::move(record));
    kept.rebuilt = kept.rebuilt || was.rebuilt;
  }
}

// The one place records the undo takes away (created after the snapshot) pass through:
// they get tombstones so that other devices drop them too. When the deletion outbox is
// sent to the team's archive, store::queueDeletion is called here as well.
void bury(store::Batch& batch, std::string_view workspaceId, std::string_view storeName,
          const std::vector<std::string>& identities) {
  store::addTombstones(batch, workspaceId, storeName, identities, batch.time());
}

}  // namespace

std::shared_ptr<UndoStack> newUndoStack(store::Store& store) { return std::make_shared<UndoStack>(store); }

UndoStack::UndoStack(store::Store& store) : store_(store) {}

UndoStack::~UndoStack() {
  if (listener_) store_.offReplace(listener_);
  if (commitListener_) store_.offCommit(commitListener_);
}

// The store is asked to report changes only once there is something to keep them for.
void UndoStack::listen() {
  if (listener_) return;
  listener_ = store_.onReplace(
      {[this](std::string_view key) { return watches(key); }, [this](const Replaced& before) { heard(before); }});
  commitListener_ = store_.onCommit([this](const store::Store::Committed& c) { committed(c); });
}

void UndoStack::committed(const store::Store::Committed& commit) {
  if (restoring_) return;
  if (commit.failure != store::WriteFailure::None) {
    dropPending();
    return;
  }
  // One commit over the stores of two workspaces: no entry can take it back whole.
  std::string_view first;
  for (auto key : commit.keys) {
    auto parts = store::parseStoreKey(key);
    if (!parts) continue;
    if (first.empty()) {
      first = parts->workspaceId;
    } else if (parts->workspaceId != first) {
      clear();
      return;
    }
  }
  if (pending_) confirm();
}

void UndoStack::confirm() {
  pending_ = false;
  // Strictly later than the push before, so that a moment names one entry.
  std::int64_t at = std::max(clock::nowMs(), lastAt_ + 1);
  lastAt_ = at;
  entries_.back()->at = at;
  trim();
  lastPushAt_ = at;
  ++pushCount_;
  auto confirmed = std::move(onConfirmed_);
  onConfirmed_ = nullptr;
  if (confirmed) confirmed(at);
}

void UndoStack::dropPending() {
  if (!pending_) return;
  pending_ = false;
  onConfirmed_ = nullptr;
  bytes_ -= entries_.back()->bytes;
  entries_.pop_back();  // no commit followed it, so it heard nothing an older one needs
}

void UndoStack::settle() { dropPending(); }

void UndoStack::clear() {
  pending_ = false;
  onConfirmed_ = nullptr;
  entries_.clear();
  bytes_ = 0;
  lastPushAt_ = 0;
}

bool UndoStack::watches(std::string_view key) const {
  if (restoring_) return false;  // the undo's own write is not a change to keep
  auto parts = store::parseStoreKey(key);
  if (!parts) return false;
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const auto& e) { return e->workspaceId == parts->workspaceId; });
}

UndoStack::Entry* UndoStack::newestOf(std::string_view workspaceId) {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if ((*it)->workspaceId == workspaceId) return it->get();
  return nullptr;
}

// A change goes to the newest entry of its workspace: the state at that entry's push is
// what an undo of it must come back to. Only the first word about each record or key
// counts; later changes of the same one add nothing.
void UndoStack::heard(const Replaced& before) {
  auto parts = store::parseStoreKey(before.key);
  if (!parts) return;
  Entry* entry = newestOf(parts->workspaceId);
  if (!entry) return;
  auto found = entry->keys.find(before.key);
  const bool fresh = found == entry->keys.end();
  if (fresh) found = entry->keys.emplace(std::string(before.key), KeyBefore{}).first;
  KeyBefore& key = found->second;
  if (before.what == Replaced::What::Record) {
    // A record change first: the key was a list kept as rows at the push. Records of a key
    // that was absent or text then are all newer than the push and need no image.
    if (key.form != KeyBefore::Form::Rows) return;
    key.records.try_emplace(std::string(before.identity),
                            RecordBefore{before.existed, before.position,
                                         before.existed && before.record ? *before.record : store::RecordText{}});
    return;
  }
  if (fresh) {
    switch (before.what) {
      case Replaced::What::Absent: key.form = KeyBefore::Form::Absent; break;
      case Replaced::What::Text:
        key.form = KeyBefore::Form::Text;
        key.text = before.text;
        break;
      default: key.form = KeyBefore::Form::Rows; break;
    }
  }
  key.rebuilt = true;
}

void UndoStack::push(std::string_view label, std::function<void(std::int64_t)> confirmed) {
  listen();
  dropPending();
  auto entry = std::make_unique<Entry>();
  entry->label = label;
  entry->workspaceId = store::currentWorkspace(store_);
  std::vector<std::string> keys;
  keys.reserve(store::kStoreNames.size());
  for (auto name : store::kStoreNames) {
    std::string key = store::workspaceKey(entry->workspaceId, name);
    if (!store_.has(key)) entry->bytes += 2 * store::utf16Length(key);  // an absent key counts its name
    keys.push_back(std::move(key));
  }
  entry->bytes += store_.measure(keys).bytes;
  if (entry->bytes > kMaxBytes && loggedLarge_.insert(entry->workspaceId).second)
    store::logError(store_, "undo.large-snapshot", std::string(label) + ": " + std::to_string(entry->bytes) + "B");
  bytes_ += entry->bytes;
  entries_.push_back(std::move(entry));
  pending_ = true;
  onConfirmed_ = std::move(confirmed);
}

void UndoStack::trim() {
  while (entries_.size() > 1 && (entries_.size() > kMaxEntries || bytes_ > kMaxBytes)) {
    bytes_ -= entries_.front()->bytes;
    entries_.erase(entries_.begin());
  }
}

UndoResult UndoStack::undo(std::int64_t expectAt) {
  dropPending();
  if (entries_.empty()) {
    lastPushAt_ = 0;
    return {false, i18n::t("undo.nothing")};
  }
  Entry& newest = *entries_.back();
  if (expectAt > 0 && newest.at != expectAt) return {false, i18n::t("undo.notNewest")};
  if (newest.workspaceId != store::currentWorkspace(store_)) {
    lastPushAt_ = 0;
    std::unique_ptr<Entry> dropped = std::move(entries_.back());
    entries_.pop_back();
    bytes_ -= dropped->bytes;
    if (Entry* older = newestOf(dropped->workspaceId)) absorb(*older, std::move(*dropped));
    return {false, i18n::t("undo.wrongWarehouse")};
  }
  // A write that fails changes nothing: the entry and the moment stay as they were.
  if (!restore(newest)) return {false, i18n::t("common.error")};
  lastPushAt_ = 0;
  std::string message = i18n::t("undo.restored") + " " + newest.label;
  bytes_ -= newest.bytes;
  entries_.pop_back();
  ++counter_;
  return {true, std::move(message)};
}

std::vector<std::string> UndoStack::labels() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < size(); ++i) out.push_back(entries_[i]->label);
  return out;
}

// Writes every key the entry heard of back to its state at the push, in one batch.
bool UndoStack::restore(const Entry& entry) {
  store::Batch batch(store_);
  const std::string& wid = entry.workspaceId;
  std::vector<std::string> broughtBackKeys;                              // tombstone keys of the records brought back
  std::map<std::string, std::vector<std::string>, std::less<>> removed;  // store name → identities
  auto broughtBack = [&](std::string_view storeName, std::string_view identity) {
    broughtBackKeys.push_back(store::tombstoneKey(wid, storeName, identity));
  };
  auto currentIdentities = [&](const std::string& key) {
    std::unordered_map<std::string, std::string> now;
    store_.forEachRecordText(key, [&](std::string_view identity, std::string_view text) {
      if (!identity.empty()) now.emplace(identity, text);
      return true;
    });
    return now;
  };

  for (const auto& [key, was] : entry.keys) {
    auto parts = store::parseStoreKey(key);
    if (!parts) continue;
    const std::string storeName(parts->store);
    const bool entity = store::isEntityStore(storeName);

    switch (was.form) {
      case KeyBefore::Form::Absent: {
        if (!store_.has(key)) break;
        if (entity)
          for (auto& [identity, text] : currentIdentities(key)) removed[storeName].push_back(identity);
        batch.removeKey(key);
        break;
      }

      case KeyBefore::Form::Text: {
        std::optional<std::string> now = store_.readText(key);
        if (!entity) {
          // A document is written back whole.
          if (now == was.text) break;
          if (auto parsed = parseJsonText(was.text))
            batch.writeJson(key, *parsed);
          else
            batch.writeText(key, was.text);
          break;
        }
        // A list that could not be kept as rows goes back byte for byte.
        std::unordered_set<std::string> then;
        if (auto parsed = parseJsonText(was.text); parsed && parsed->is_array())
          for (const auto& element : parsed->as_array())
            if (element.is_object())
              if (auto identity = store::idOf(storeName, element.as_object()); !identity.empty())
                then.insert(std::move(identity));
        for (auto& [identity, text] : currentIdentities(key))
          if (!then.count(identity)) removed[storeName].push_back(identity);
        for (const auto& identity : then) broughtBack(storeName, identity);
        if (now != was.text) batch.writeText(key, was.text);
        break;
      }

      case KeyBefore::Form::Rows: {
        struct Back {
          std::int64_t position;
          JsonObject record;
          bool same;  // as it is now, in content: put back as it came
        };
        std::vector<Back> back;
        if (was.rebuilt) {
          // Every record the list had at the push is known: the list is made again from them.
          auto now = currentIdentities(key);
          batch.removeKey(key);
          for (const auto& [identity, before] : was.records) {
            if (!before.existed) continue;
            auto record = recordOf(before.record.text());
            if (!record) continue;
            auto current = now.find(identity);
            back.push_back(
                {before.position, std::move(*record), current != now.end() && current->second == before.record.text()});
            broughtBack(storeName, identity);
          }
          for (auto& [identity, text] : now) {
            auto then = was.records.find(identity);
            if (then == was.records.end() || !then->second.existed) removed[storeName].push_back(identity);
          }
          if (back.empty()) batch.writeList(key, JsonArray{});  // it was an empty list
        } else {
          // Only the changed records: each is taken out first, so that none holds a place
          // another one comes back to, then put back where it stood.
          for (const auto& [identity, before] : was.records) {
            auto current = store_.getRecord(key, identity);
            if (current) batch.remove(key, identity);
            if (!before.existed) {
              if (current) removed[storeName].push_back(identity);
              continue;
            }
            auto record = recordOf(before.record.text());
            if (!record) continue;
            bool same = current && *current == *record;
            back.push_back({before.position, std::move(*record), same});
            broughtBack(storeName, identity);
          }
        }
        std::sort(back.begin(), back.end(), [](const Back& a, const Back& b) { return a.position < b.position; });
        for (auto& b : back) {
          if (b.same)
            batch.putAsCameAt(key, std::move(b.record), b.position);
          else
            batch.putAt(key, std::move(b.record), b.position);  // stamped: every device takes it
        }
        break;
      }
    }
  }

  for (auto& [storeName, identities] : removed) {
    std::sort(identities.begin(), identities.end());
    bury(batch, wid, storeName, identities);
  }
  if (!broughtBackKeys.empty()) {
    const JsonObject tombstones = store::readTombstones(store_);
    std::vector<std::string> withdrawn;
    for (auto& key : broughtBackKeys)
      if (tombstones.contains(key)) withdrawn.push_back(std::move(key));
    store::dropTombstones(batch, withdrawn);
  }
  if (batch.empty()) return true;
  restoring_ = true;
  bool ok = batch.commit();
  restoring_ = false;
  return ok;
}

}  // namespace veldo::undo
