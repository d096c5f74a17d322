#pragma once
// The operations the interface calls: POST /api/<area>.<operation> with a JSON body,
// answered with a JSON object holding `ok` and, on failure, `error` (a message text of
// the current language). Each feature module registers its own operations.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
class ReadConnection;
}  // namespace veldo::store

namespace veldo::undo {
class UndoStack;
// A new, empty undo stack over the store (core/undo/undo_stack.hpp).
std::shared_ptr<UndoStack> newUndoStack(store::Store& store);
}  // namespace veldo::undo

namespace veldo::locks {
class LockSession;
// The interface's lock state for a new context: locked or not, the opened security tab
// and sections (core/locks/session.hpp).
std::shared_ptr<LockSession> newLockSession();
}  // namespace veldo::locks

namespace veldo::api {

class EventHub;
class CoreLoop;

// What an operation may use. Every operation runs on the core thread.
struct Context {
  store::Store& store;
  EventHub& events;
  // The core loop, for operations that hand slow work (network waits) to a worker
  // thread and post the result back; absent in unit tests that run operations directly.
  CoreLoop* loop = nullptr;
  // The undo stack of the running program (core/undo/): changing operations push onto
  // it through undo::pushUndo. Copies of a context share it.
  std::shared_ptr<undo::UndoStack> undo = undo::newUndoStack(store);
  // The lock state of the running interface (core/locks/): kept in memory, shared by
  // copies of the context.
  std::shared_ptr<locks::LockSession> locks = locks::newLockSession();
};

using Handler = std::function<Json(Context& ctx, const JsonObject& body)>;

// Replies.
Json ok();
Json ok(JsonObject fields);  // `ok: true` plus the fields
Json fail(std::string_view message);
// The one place a failed write becomes the reply's message: a reply that is not ok, of an
// operation during which a commit failed for lack of room (`quota`), says so
// (`storage.saveFailedQuota`) and carries `storage: "quota"`, so that the page raises the
// full-storage banner. Any other reply is returned as it came. Registry::call applies it
// to every operation.
Json saveFailedReply(Json reply, bool quota);

// A long read: an operation whose work reads much (a report, an export) and so runs off
// the core thread, on a read-only connection of its own inside one snapshot, while every
// other operation (a sale) answers at once. Its prepare step runs on the core thread like
// any handler: it checks access and captures what the work needs (language, today, the
// small lists), then hands back either the reply (a refusal) or the work. The work must
// not touch the Context or the Store: everything it reads comes through its connection
// or was captured.
using LongReadWork = std::function<Json(store::ReadConnection& db)>;
struct LongRead {
  std::optional<Json> reply;  // set: answered on the core thread, no work
  LongReadWork work;
};
using LongReadPrepare = std::function<LongRead(Context& ctx, const JsonObject& body)>;

// A call begun on the core thread: its reply, or the work of a long read still to run
// (then `reply` is empty and `dbPath` names the file the work reads).
struct Started {
  Json reply;
  LongReadWork work;
  std::string dbPath;
  std::string name;
};
// Runs a long read's work on the calling thread: opens its connection, takes the
// snapshot, runs it. A failure (no connection, a throw) answers errors.generic and puts
// the reason in `failure` for the caller to log on the core thread.
Json runLongRead(const Started& started, std::string* failure);

// Asked before every operation runs: a reply refuses the call with it, nothing lets it
// run. The access locks use it to keep everything but the lock screen closed while the
// program is locked.
using Gate = std::function<std::optional<Json>(Context& ctx, std::string_view name)>;

class Registry {
 public:
  // Names are "<area>.<operation>"; a second registration of a name replaces the first.
  void add(std::string name, Handler handler);
  // A long read under this name (see LongRead); replaces any operation of the name.
  void addLongRead(std::string name, LongReadPrepare prepare);
  bool has(std::string_view name) const;
  std::vector<std::string> names() const;
  // Runs an operation on the calling (core) thread. An unknown name, a body that is not
  // an object or an operation that throws gives ok:false with an error text; the failure
  // of a throwing operation is logged. When it ends, an undo entry it pushed but did not
  // commit is dropped, and a failure for lack of room answers as saveFailedReply says.
  // A long read called this way runs its work at once on the calling thread.
  Json call(Context& ctx, std::string_view name, const Json& body) const;
  // As call, on the core thread, but a long read's work is handed back instead of run:
  // the server runs it on a reader thread and sends its reply when it is done.
  Started start(Context& ctx, std::string_view name, const Json& body) const;
  bool isLongRead(std::string_view name) const;
  // One gate per registry; a second call replaces the first, an empty one removes it.
  void setGate(Gate gate);

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
  std::map<std::string, LongReadPrepare, std::less<>> longReads_;
  Gate gate_;
};

}  // namespace veldo::api
