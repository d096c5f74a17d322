#pragma once
// The lock state of the running interface, kept in memory on the context (never stored):
// whether the program is locked, whether the security tab was opened with the app PIN,
// and which locked sections were opened with their PIN. The wrong-entry counter is kept
// here too, written through to the store so that it survives a restart.
//
// Locked or not starts as "locked" exactly when an app PIN exists; every start of an
// interface (app.boot) locks again when one exists; a right unlock ends it.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/locks/locks.hpp"
#include "core/store/json_text.hpp"

namespace veldo::api {
struct Context;
}

namespace veldo::locks {

class LockSession {
 public:
  bool started = false;  // the first use set `locked` from the store
  bool locked = false;
  bool securityOpen = false;
  std::set<std::string, std::less<>> openedSections;
  std::optional<PinFails> fails;  // read from the store on first use
};

LockSession& session(api::Context& ctx);

// Locked now: the session says so and an app PIN exists.
bool isAppLocked(api::Context& ctx);
// Sets the state; publishes "lock" {locked} when it changed. Locking also closes the
// security tab and every opened section.
void setAppLocked(api::Context& ctx, bool locked);
// A new interface starts: the security tab and opened sections close, and it is locked
// again when an app PIN exists.
void onInterfaceStart(api::Context& ctx);

// A PIN or code entry, counted against the one wrong-entry counter.
enum class Entry { Right, Wrong, Wait };
struct EntryResult {
  Entry what = Entry::Wrong;
  int waitSeconds = 0;  // Wait: left to wait; Wrong: the wait the entry brought on
};
// During a wait the entry is refused unchecked; otherwise `check` decides, a right entry
// resets the counter and a wrong one counts.
EntryResult checkEntry(api::Context& ctx, const std::function<bool()>& check);
// The seconds a try must still wait now; 0 when it may be made.
int waitSeconds(api::Context& ctx);
// The refusal for an entry that was not right: `pin.wait` with the seconds, or the
// given wrong-entry text; both carry waitSeconds.
Json entryRefusal(const EntryResult& result, std::string_view wrongKey);

}  // namespace veldo::locks
