/*
 * Keeps the lock state on the context and decides whether a PIN or code entry may be tried. The
 * functions that need the state reach it through session(), which creates and fills it on first
 * use; fails() does the same for the wrong-entry counter. checkEntry applies the wait, runs the
 * caller's check and updates the counter, and entryRefusal turns a failed result into the reply.
 */
#include "core/locks/session.hpp"

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/store/clock.hpp"
#include "core/store/store.hpp"

namespace veldo::locks {

std::shared_ptr<LockSession> newLockSession() { return std::make_shared<LockSession>(); }

namespace {

// Returns a reference into the session, so changes reach the store only when writePinFails
// follows.
PinFails& fails(api::Context& ctx) {
  LockSession& s = session(ctx);
  if (!s.fails) s.fails = readPinFails(ctx.store);
  return *s.fails;
}

}  // namespace

LockSession& session(api::Context& ctx) {
  if (!ctx.locks) ctx.locks = newLockSession();
  LockSession& s = *ctx.locks;
  if (!s.started) {
    s.started = true;
    s.locked = hasPin(ctx.store);
  }
  return s;
}

// Asking the store again means that a removed PIN ends the lock even while the flag is still set.
bool isAppLocked(api::Context& ctx) { return session(ctx).locked && hasPin(ctx.store); }

void setAppLocked(api::Context& ctx, bool locked) {
  LockSession& s = session(ctx);
  bool was = s.locked;
  s.locked = locked;
  if (locked) {
    s.securityOpen = false;
    s.openedSections.clear();
  }
  // Locking an already locked session still closes what was open but publishes nothing.
  if (was != locked) ctx.events.publish("lock", JsonObject{{"locked", locked}});
}

void onInterfaceStart(api::Context& ctx) {
  // A new page is a new session: what the last one opened is closed again.
  LockSession& s = session(ctx);
  s.securityOpen = false;
  s.openedSections.clear();
  if (hasPin(ctx.store)) setAppLocked(ctx, true);
}

EntryResult checkEntry(api::Context& ctx, const std::function<bool()>& check) {
  PinFails& f = fails(ctx);
  std::int64_t now = clock::nowMs();
  if (std::int64_t wait = backoffWaitMs(f, now); wait > 0) return {Entry::Wait, waitSecondsOf(wait)};
  if (check()) {
    if (f.count > 0) {
      f = PinFails{};
      writePinFails(ctx.store, f);
    }
    return {Entry::Right, 0};
  }
  // The count is kept in memory as well, so that a failing disk does not give unlimited
  // tries.
  f.count += 1;
  f.lastAt = now;
  writePinFails(ctx.store, f);
  // `now` equals lastAt here, so this is the wait with no time yet elapsed.
  return {Entry::Wrong, waitSecondsOf(backoffWaitMs(f, now))};
}

int waitSeconds(api::Context& ctx) { return waitSecondsOf(backoffWaitMs(fails(ctx), clock::nowMs())); }

Json entryRefusal(const EntryResult& result, std::string_view wrongKey) {
  std::string message = result.what == Entry::Wait
                            ? i18n::fill(i18n::t("pin.wait"), {{"n", i18n::localDigits(result.waitSeconds)}})
                            : i18n::t(wrongKey);
  Json reply = api::fail(message);
  reply.as_object()["waitSeconds"] = result.waitSeconds;
  return reply;
}

}  // namespace veldo::locks
