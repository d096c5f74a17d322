#pragma once
// The undo stack: a changing operation pushes an entry with a label right before it
// writes, and undo() brings the current workspace back to the state of the newest entry.
//
// A push is pending until the next batch commit ends: a commit that lands confirms it,
// a commit that fails drops it (the change never happened, so there is nothing to take
// back), and settle() at the end of the operation drops one that no commit followed.
// A commit that changes the stores of two workspaces at once (a stock move) empties the
// stack: an entry holds one workspace, so it could take back only one side of it, and
// no older entry may reach back past it. clear() empties it too, for a reload of the
// interface, a workspace switch or deletion.
//
// An entry does not copy the workspace. It keeps, for each record and value of its
// workspace's 36 stores that changes after its push, how it was at the push (the store's
// replace listener tells what each commit changed, before-images shared with the store),
// until the next push in that workspace opens a newer entry. Memory follows what changed;
// the byte figure the limits count is the workspace's logical size at the push, taken
// from the store's kept lengths.
//
// The undo itself is a new write in one batch, so that every device ends with the undone
// state: records it brings back or changes are stamped anew, records it takes away get
// tombstones, and the tombstones of records it brings back are withdrawn.
//
// Kept in memory for as long as the program runs. Every call runs on the core thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/store.hpp"

namespace veldo::undo {

inline constexpr std::size_t kMaxEntries = 25;
inline constexpr std::uint64_t kMaxBytes = 4000000;

// What an undo did: the success text ("Undone: <label>") or the error text.
struct UndoResult {
  bool ok = false;
  std::string message;
};

class UndoStack {
 public:
  explicit UndoStack(store::Store& store);
  ~UndoStack();
  UndoStack(const UndoStack&) = delete;
  UndoStack& operator=(const UndoStack&) = delete;

  // Takes the snapshot of the current workspace for the change about to be written, as
  // the pending entry (a pending entry not yet confirmed is dropped first). When the next
  // commit lands it is confirmed: then, while there are more than 25 entries or more than
  // 4000000 bytes in all, and more than one entry, the oldest goes; the moment becomes the
  // last undoable action and `confirmed` is called with it. A snapshot above 4000000
  // bytes is logged as "undo.large-snapshot".
  void push(std::string_view label, std::function<void(std::int64_t at)> confirmed = {});
  // Drops the pending entry, if any: the operation that pushed it ends without a commit.
  void settle();
  // Empties the stack (pending entry included). The counter stays.
  void clear();

  // Takes the newest entry back. None: `undo.nothing`. With `expectAt` (the moment of the
  // push a toast offers to take back) and another entry on top: `undo.notNewest`, nothing
  // changes. Of another workspace than the
  // current one: the entry is dropped and the reply is `undo.wrongWarehouse`. Otherwise the
  // workspace is written back to the state of its push and the counter goes up; when that
  // write fails the entry and the moment of the last undoable action stay and the reply is
  // `common.error`; otherwise that moment is cleared.
  UndoResult undo(std::int64_t expectAt = 0);

  // Confirmed entries.
  std::size_t size() const { return entries_.size() - (pending_ ? 1 : 0); }
  // The snapshots' sizes summed: 2 × (key length + text length) over their 36 store keys.
  std::uint64_t bytes() const { return bytes_; }
  // Undos done so far; pages re-read when it changes.
  std::uint64_t counter() const { return counter_; }
  // When the last confirmed push was, in ms (later than the one before it); 0 after an
  // undo or a clear, or before the first push.
  std::int64_t lastPushAt() const { return lastPushAt_; }
  // Counts every confirmed push, so a caller can tell whether an operation pushed.
  std::uint64_t pushCount() const { return pushCount_; }
  // The confirmed entries' labels, oldest first.
  std::vector<std::string> labels() const;

  struct Entry;

 private:
  void listen();
  bool watches(std::string_view key) const;
  void heard(const store::Replaced& before);
  void committed(const store::Store::Committed& commit);
  void confirm();
  void dropPending();
  Entry* newestOf(std::string_view workspaceId);
  void trim();
  bool restore(const Entry& entry);

  store::Store& store_;
  int listener_ = 0;
  int commitListener_ = 0;
  bool restoring_ = false;
  bool pending_ = false;  // the newest entry waits for its commit
  std::function<void(std::int64_t)> onConfirmed_;
  std::vector<std::unique_ptr<Entry>> entries_;  // oldest first
  std::uint64_t bytes_ = 0;
  std::uint64_t counter_ = 0;
  std::int64_t lastPushAt_ = 0;
  std::int64_t lastAt_ = 0;  // the newest moment ever given to an entry
  std::uint64_t pushCount_ = 0;
  // Workspaces whose oversized snapshot was logged already in this run: on a large
  // workspace every push is oversized, and logging each would push real errors out of
  // the 200-entry log.
  std::set<std::string, std::less<>> loggedLarge_;
};

}  // namespace veldo::undo
