/*
 * Answers the interface's requests about the access locks and decides which operations may run
 * while the program is locked. A call meets lockGate first, then its own operation, which checks
 * the role, the security tab and the typed PIN as needed before it changes anything. PINs, locks
 * and roles are kept in ctx.store and outlast a restart; what has been opened for the moment is
 * kept in session(ctx). Typed PINs and recovery codes go through checkEntry, which keeps one
 * shared count of wrong entries. The operations can be called once registerLocksApi has run.
 */
#include "core/locks/locks_api.hpp"

#include <array>

#include "core/api/registry.hpp"
#include "core/base_api/store_api.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/access.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/locks/session.hpp"
#include "core/store/store.hpp"

namespace veldo::locks {

namespace {

using api::Context;

// Names are compared whole, so an operation missing here is closed while locked, a newly added one
// included. The size is written out: a tenth name does not compile until the 9 is raised, and
// dropping one without lowering it leaves an empty name in the list.
constexpr std::array<std::string_view, 9> kOpenWhileLocked = {
    "app.boot",    "i18n.catalog", "settings.get", "desktop.info",  "errors.log",
    "shell.clock", "locks.state",  "locks.unlock", "locks.recover",
};

Json failed(std::string_view key) { return api::fail(i18n::t(key)); }

std::string_view text(const JsonObject& body, std::string_view key) { return jsonString(body, key); }

// When an app PIN exists, the security operations need the security tab opened with it
// in this session.
std::optional<Json> refuseClosedSecurity(Context& ctx) {
  // Without an app PIN there is nothing to open the tab with, so the flag is not asked; otherwise
  // the first PIN could not be set.
  if (!hasPin(ctx.store) || session(ctx).securityOpen) return std::nullopt;
  return failed("pin.enter");
}

// The order every security change runs: viewers first, then the security tab.
std::optional<Json> refuseSecurityChange(Context& ctx) {
  // A viewer is turned down even with the tab open, and gets the viewer's message rather than a
  // request for a PIN.
  if (auto r = refuseViewer(ctx)) return r;
  return refuseClosedSecurity(ctx);
}

// A new PIN and its repeat: pin.short or pin.mismatch, or nothing when they are fine.
std::optional<Json> refuseNewPin(const std::string& pin, const std::string& confirm) {
  // Both texts must have been through normalPin, or "۱۲۳۴" and "1234" would count as different.
  // The form is judged first: "123" repeated as "1234" gives pin.short, not pin.mismatch.
  if (!validNewPin(pin)) return failed("pin.short");
  if (pin != confirm) return failed("pin.mismatch");
  return std::nullopt;
}

Json stateOp(Context& ctx, const JsonObject&) {
  // Read once for both hasPin and securityOpen, so the two fields agree: with no PIN the tab is
  // reported open whatever the session flag says.
  bool pin = hasPin(ctx.store);
  return api::ok(JsonObject{
      {"locked", isAppLocked(ctx)},
      {"hasPin", pin},
      {"hasSectionPin", hasSectionPin(ctx.store)},
      {"locks", readLocks(ctx.store)},
      {"sections", sectionTree()},
      {"role", localRole(ctx.store)},
      {"teamRole", teamRole(ctx.store)},
      {"seller", isSeller(ctx.store)},
      {"viewer", isViewer(ctx.store)},
      {"autoLockMin", readAutoLockMinutes(ctx.store)},
      {"securityOpen", !pin || session(ctx).securityOpen},
      {"waitSeconds", waitSeconds(ctx)},
  });
}

Json lockOp(Context& ctx, const JsonObject&) {
  // Without a PIN there would be nothing to unlock with, so the call succeeds without locking and
  // the reply gives the real state.
  if (hasPin(ctx.store)) setAppLocked(ctx, true);
  return api::ok(JsonObject{{"locked", isAppLocked(ctx)}});
}

Json unlockOp(Context& ctx, const JsonObject& body) {
  if (!hasPin(ctx.store)) {
    setAppLocked(ctx, false);
    return api::ok(JsonObject{{"locked", false}});
  }
  std::string_view pin = text(body, "pin");
  // The check is passed as a function because checkEntry may refuse without running it: during the
  // wait after wrong entries even the right PIN is not compared.
  auto result = checkEntry(ctx, [&] { return checkPin(ctx.store, pin); });
  if (result.what != Entry::Right) return entryRefusal(result, "pin.wrong");
  setAppLocked(ctx, false);
  return api::ok(JsonObject{{"locked", false}});
}

Json recoverOp(Context& ctx, const JsonObject& body) {
  if (!hasPin(ctx.store)) {
    setAppLocked(ctx, false);
    return api::ok(JsonObject{{"locked", false}});
  }
  std::string_view code = text(body, "code");
  auto result = checkEntry(ctx, [&] { return checkRecoveryCode(ctx.store, code); });
  if (result.what != Entry::Right) return entryRefusal(result, "pin.recoveryWrong");
  // The code has done its job: the program is unprotected until a new PIN is set.
  if (!clearPin(ctx.store)) return failed("common.error");
  // Comes after the PIN is gone: if clearing fails, the reply is an error and the page stays
  // locked.
  setAppLocked(ctx, false);
  return api::ok(JsonObject{{"locked", false}});
}

Json securityOpenOp(Context& ctx, const JsonObject& body) {
  if (hasPin(ctx.store)) {
    std::string_view pin = text(body, "pin");
    auto result = checkEntry(ctx, [&] { return checkPin(ctx.store, pin); });
    if (result.what != Entry::Right) return entryRefusal(result, "pin.wrong");
  }
  // Held in the session, not in the store, so a restart closes the tab. The gate refuses this
  // operation while the app is locked, so unlocking comes first and the PIN is typed a second time
  // here.
  session(ctx).securityOpen = true;
  return api::ok(JsonObject{{"securityOpen", true}});
}

Json securityCloseOp(Context& ctx, const JsonObject&) {
  session(ctx).securityOpen = false;
  // Without a PIN the tab counts as open even with the flag false, as in stateOp.
  return api::ok(JsonObject{{"securityOpen", !hasPin(ctx.store)}});
}

Json setPinOp(Context& ctx, const JsonObject& body) {
  if (auto r = refuseSecurityChange(ctx)) return *r;
  std::string pin = normalPin(text(body, "pin"));
  if (auto r = refuseNewPin(pin, normalPin(text(body, "confirm")))) return *r;
  auto code = storePin(ctx.store, pin);
  // A failure returns before the session is touched, so the page keeps the lock state and tab it
  // had.
  if (!code) return failed("common.error");
  // The page that set the PIN stays unlocked, its security tab open.
  session(ctx).locked = false;
  session(ctx).securityOpen = true;
  return api::ok(JsonObject{{"recoveryCode", *code}});
}

Json clearPinOp(Context& ctx, const JsonObject&) {
  // No PIN is asked for here: when one is set, the opened tab already shows that it was typed.
  if (auto r = refuseSecurityChange(ctx)) return *r;
  if (!clearPin(ctx.store)) return failed("common.error");
  return api::ok(JsonObject{{"hasPin", false}});
}

Json newRecoveryOp(Context& ctx, const JsonObject&) {
  if (auto r = refuseSecurityChange(ctx)) return *r;
  // refuseSecurityChange lets a program without a PIN through, so this needs its own check: a code
  // would have nothing to recover.
  if (!hasPin(ctx.store)) return failed("locks.needPin");
  auto code = renewRecoveryCode(ctx.store);
  if (!code) return failed("common.error");
  return api::ok(JsonObject{{"recoveryCode", *code}});
}

Json setAutoLockOp(Context& ctx, const JsonObject& body) {
  if (auto r = refuseSecurityChange(ctx)) return *r;
  const Json* minutes = body.if_contains("minutes");
  // A missing value is passed on as JSON null, which ends as 0, while 500 ends as 180. The clamped
  // value is both stored and sent back, so the page shows what applies.
  double value = clampAutoLockMinutes(minutes ? *minutes : Json(nullptr));
  if (!store::writePref(ctx, kAutoLockKey, value)) return failed("common.error");
  return api::ok(JsonObject{{"autoLockMin", value}});
}

// With a sections PIN, the given PIN must be it; Right when there is none.
EntryResult checkSectionsPinIfSet(Context& ctx, std::string_view pin) {
  if (!hasSectionPin(ctx.store)) return {Entry::Right, 0};
  return checkEntry(ctx, [&] { return checkSectionPin(ctx.store, pin); });
}

Json setLockOp(Context& ctx, const JsonObject& body) {
  if (auto r = refuseSecurityChange(ctx)) return *r;
  std::string_view section = text(body, "section");
  const Json* on = body.if_contains("on");
  // Tested before the PIN, so a malformed request does not count as a wrong entry. A text such as
  // "yes" is refused rather than read as true.
  if (!findSection(section) || !on || !on->is_bool()) return failed("errors.badRequest");
  // Turning a lock off needs no PIN to exist, so locks that stayed in the store after the PINs
  // were removed can still be taken away.
  if (on->get_bool() && !hasPin(ctx.store) && !hasSectionPin(ctx.store)) return failed("locks.needPin");
  auto result = checkSectionsPinIfSet(ctx, text(body, "pin"));
  if (result.what != Entry::Right) return entryRefusal(result, "pin.wrong");
  if (!setLock(ctx.store, section, on->get_bool())) return failed("common.error");
  return api::ok(JsonObject{{"locks", readLocks(ctx.store)}});
}

Json setSectionPinOp(Context& ctx, const JsonObject& body) {
  if (auto r = refuseSecurityChange(ctx)) return *r;
  std::string pin = normalPin(text(body, "pin"));
  // The new PIN is judged before the current one, so a new PIN that is too short costs no try.
  if (auto r = refuseNewPin(pin, normalPin(text(body, "confirm")))) return *r;
  auto result = checkSectionsPinIfSet(ctx, text(body, "current"));
  if (result.what != Entry::Right) return entryRefusal(result, "pin.wrong");
  if (!storeSectionPin(ctx.store, pin)) return failed("common.error");
  return api::ok(JsonObject{{"hasSectionPin", true}});
}

Json clearSectionPinOp(Context& ctx, const JsonObject& body) {
  if (auto r = refuseSecurityChange(ctx)) return *r;
  auto result = checkSectionsPinIfSet(ctx, text(body, "current"));
  if (result.what != Entry::Right) return entryRefusal(result, "pin.wrong");
  if (!clearSectionPin(ctx.store)) return failed("common.error");
  return api::ok(JsonObject{{"hasSectionPin", false}});
}

Json openSectionOp(Context& ctx, const JsonObject& body) {
  std::string_view section = text(body, "section");
  if (!findSection(section)) return failed("errors.badRequest");
  // With both PINs set the sections PIN is the one asked for, and the app PIN is then a wrong
  // entry.
  SectionOpener opener = sectionOpener(hasPin(ctx.store), hasSectionPin(ctx.store));
  // When nothing has to be checked, no mark is left in openedSections, so a lock set later in the
  // session still asks for its PIN.
  if (opener != SectionOpener::None && isLocked(ctx.store, section)) {
    std::string_view pin = text(body, "pin");
    auto result = checkEntry(ctx, [&] {
      return opener == SectionOpener::SectionsPin ? checkSectionPin(ctx.store, pin) : checkPin(ctx.store, pin);
    });
    if (result.what != Entry::Right) return entryRefusal(result, "pin.wrong");
    session(ctx).openedSections.emplace(section);
  }
  return api::ok(JsonObject{{"open", sectionOpen(ctx, section)}});
}

Json closeSectionOp(Context& ctx, const JsonObject& body) {
  std::string_view section = text(body, "section");
  auto& opened = session(ctx).openedSections;
  // Closing a section that was not opened is no error. The reply may still say open, since a
  // section without a lock is open whatever the session holds.
  if (auto it = opened.find(section); it != opened.end()) opened.erase(it);
  return api::ok(JsonObject{{"open", sectionOpen(ctx, section)}});
}

Json enterSellerOp(Context& ctx, const JsonObject&) {
  if (auto r = refuseSecurityChange(ctx)) return *r;
  if (!writeLocalRole(ctx.store, true)) return failed("common.error");
  // A seller does not inherit the admin's opened security tab.
  session(ctx).securityOpen = false;
  return api::ok(JsonObject{{"seller", true}});
}

Json exitSellerOp(Context& ctx, const JsonObject& body) {
  // The security tab is not demanded, because enterSellerOp closed it; the app PIN is asked for
  // directly instead.
  if (auto r = refuseViewer(ctx)) return *r;
  if (hasPin(ctx.store)) {
    std::string_view pin = text(body, "pin");
    auto result = checkEntry(ctx, [&] { return checkPin(ctx.store, pin); });
    if (result.what != Entry::Right) return entryRefusal(result, "pin.wrong");
  }
  if (!writeLocalRole(ctx.store, false)) return failed("common.error");
  // A team seller stays one: the reply says what the reloaded page will be.
  return api::ok(JsonObject{{"seller", isSeller(ctx.store)}});
}

std::optional<Json> lockGate(Context& ctx, std::string_view name) {
  if (answersWhileLocked(name) || !isAppLocked(ctx)) return std::nullopt;
  Json reply = failed("pin.enter");
  // A closed security tab answers pin.enter too, so this field is what tells the page that the
  // whole program is locked.
  reply.as_object()["locked"] = true;
  return reply;
}

}  // namespace

bool answersWhileLocked(std::string_view operation) {
  for (std::string_view name : kOpenWhileLocked)
    if (name == operation) return true;
  return false;
}

void registerLocksApi(api::Registry& registry) {
  // The names of the state, unlock and recover operations must stay equal to those in
  // kOpenWhileLocked, or the gate would refuse the very calls that lift the lock.
  registry.add("locks.state", stateOp);
  registry.add("locks.lock", lockOp);
  registry.add("locks.unlock", unlockOp);
  registry.add("locks.recover", recoverOp);
  registry.add("locks.security.open", securityOpenOp);
  registry.add("locks.security.close", securityCloseOp);
  registry.add("locks.setPin", setPinOp);
  registry.add("locks.clearPin", clearPinOp);
  registry.add("locks.newRecovery", newRecoveryOp);
  registry.add("locks.setAutoLock", setAutoLockOp);
  registry.add("locks.setLock", setLockOp);
  registry.add("locks.setSectionPin", setSectionPinOp);
  registry.add("locks.clearSectionPin", clearSectionPinOp);
  registry.add("locks.openSection", openSectionOp);
  registry.add("locks.closeSection", closeSectionOp);
  registry.add("locks.enterSeller", enterSellerOp);
  registry.add("locks.exitSeller", exitSellerOp);
  registry.setGate(lockGate);
}

}  // namespace veldo::locks
