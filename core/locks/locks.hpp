#pragma once
// The access locks as they are stored on this machine: the app PIN with its recovery
// code, the separate sections PIN, the section locks, the local role (seller mode), the
// counter of wrong entries and the auto-lock minutes. The locks guard the interface and
// the operations; they do not encrypt stored data.
//
//   veldo:pin, veldo:pinRecovery, veldo:sectionPin   plain-text digests (pin_digest.hpp)
//   veldo:locks         {section: true} for each locked section
//   veldo:role          "seller" or "admin" (anything else: "admin")
//   veldo:myteamrole    the user's role in the joined team, written by the team module
//   veldo:pinFails      {count, lastAt (ms)}: wrong entries in a row and when the last was
//   veldo:ui:autoLockMin  idle minutes before the interface locks itself; 0 = off
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::locks {

inline constexpr std::string_view kPinKey = "veldo:pin";
inline constexpr std::string_view kRecoveryKey = "veldo:pinRecovery";
inline constexpr std::string_view kSectionPinKey = "veldo:sectionPin";
inline constexpr std::string_view kLocksKey = "veldo:locks";
inline constexpr std::string_view kRoleKey = "veldo:role";
inline constexpr std::string_view kTeamRoleKey = "veldo:myteamrole";
inline constexpr std::string_view kPinFailsKey = "veldo:pinFails";
inline constexpr std::string_view kAutoLockKey = "veldo:ui:autoLockMin";

// --- The app PIN and its recovery code ----------------------------------------------
// A PIN exists when its key holds a digest; a value of any other form (an older digest,
// damage) counts as no PIN, since nothing could ever match it.
bool hasPin(store::Store& store);
// The typed text (trimmed, local digits as ASCII) against the app PIN; false without one.
bool checkPin(store::Store& store, std::string_view typed);
// The typed code (see normalRecoveryCode) against the stored recovery digest.
bool checkRecoveryCode(store::Store& store, std::string_view typed);
// Stores the digest of the PIN and of a fresh recovery code in one batch: both land or
// neither. The new code; nothing when a digest could not be made or the write failed.
// The PIN must already have passed validNewPin.
std::optional<std::string> storePin(store::Store& store, std::string_view pin);
// A fresh recovery code in place of the old one (which stops working); nothing on failure.
std::optional<std::string> renewRecoveryCode(store::Store& store);
// Removes the PIN and its recovery code together; the section locks stay stored.
bool clearPin(store::Store& store);

// --- The sections PIN -----------------------------------------------------------------
bool hasSectionPin(store::Store& store);
bool checkSectionPin(store::Store& store, std::string_view typed);
bool storeSectionPin(store::Store& store, std::string_view pin);
bool clearSectionPin(store::Store& store);

// --- Lockable sections ----------------------------------------------------------------
// A page row with its tabs under it; each is a lock of its own, and a tab's content is
// closed when its page or the tab itself is locked.
struct Section {
  std::string_view key;
  std::string_view labelKey;  // catalog key of its name
  std::string_view parent;    // the page a tab belongs to; empty for a page
};
std::span<const Section> lockableSections();
const Section* findSection(std::string_view key);
// [{key, label, children: [...]}] in the current language.
JsonArray sectionTree();

// The stored map with only the known sections that hold exactly true; damage reads as
// no locks.
JsonObject readLocks(store::Store& store);
bool isLocked(store::Store& store, std::string_view section);
// Sets or removes the entry and writes the map; false when the write failed.
bool setLock(store::Store& store, std::string_view section, bool on);

// Which PIN opens a locked section: the sections PIN when one exists (then the app PIN
// does not), else the app PIN; None when neither exists, and then locks close nothing.
enum class SectionOpener { None, AppPin, SectionsPin };
SectionOpener sectionOpener(bool hasAppPin, bool hasSectionPin);

// --- Roles ------------------------------------------------------------------------------
// "seller" or "admin".
std::string localRole(store::Store& store);
// The stored team role; "" when absent or not a text.
std::string teamRole(store::Store& store);
bool writeLocalRole(store::Store& store, bool seller);

// --- Wrong entries ----------------------------------------------------------------------
// Every wrong app PIN, recovery code or sections PIN counts; a right one resets.
struct PinFails {
  int count = 0;
  std::int64_t lastAt = 0;  // ms
};
inline constexpr int kFreeTries = 5;
inline constexpr std::int64_t kMaxWaitMs = 15 * 60 * 1000;
PinFails readPinFails(store::Store& store);
bool writePinFails(store::Store& store, const PinFails& fails);
// After kFreeTries wrong entries in a row, each further try waits 2^(count − 5) seconds
// after the last wrong one, at most 15 minutes. The time still to wait at `nowMs`; 0 when
// a try may be made. A clock set back never makes the wait longer than its length.
std::int64_t backoffWaitMs(const PinFails& fails, std::int64_t nowMs);
// Whole seconds to show for a wait, rounded up.
int waitSecondsOf(std::int64_t waitMs);

// --- Auto-lock --------------------------------------------------------------------------
// The minutes as stored: a number clamped to 0–180; anything else 0. The interface
// runs its idle timer for max(1, minutes) minutes when this is above 0.
double clampAutoLockMinutes(const Json& value);
double readAutoLockMinutes(store::Store& store);

}  // namespace veldo::locks
