/*
 * Reads and writes the lock state kept in the store: PIN digests, section locks, roles, the count
 * of wrong entries and the auto-lock minutes. Nothing is cached here, so a change in the store
 * shows at the next call. The check functions neither consult nor update the wrong-entry counter;
 * a caller has to combine them with readPinFails, backoffWaitMs and writePinFails.
 */
#include "core/locks/locks.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/i18n/messages.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/store/store.hpp"

namespace veldo::locks {

namespace {

// The keys double as the names in the stored lock map, so renaming one would leave an existing
// lock without effect. Order here is the order sectionTree lists pages and tabs in. Tabs must name
// a page as parent, because the tree is built only two levels deep.
constexpr std::array<Section, 9> kSections = {{
    {"accounting", "menu.accounting", ""},
    {"persons", "accounting.tabsPersons", "accounting"},
    {"accounts", "accounting.tabsAccounts", "accounting"},
    {"expenses", "accounting.tabsExpenses", "accounting"},
    {"cheques", "accounting.tabsCheques", "accounting"},
    {"installs", "accounting.tabsInstalls", "accounting"},
    {"staff", "accounting.tabsStaff", "accounting"},
    {"inventory", "menu.inventory", ""},
    {"products", "menu.products", ""},
}};

bool storedDigestMatches(store::Store& store, std::string_view key, std::string_view text) {
  auto stored = store.readText(key);
  return stored && matchesDigest(*stored, text);
}

bool holdsDigest(store::Store& store, std::string_view key) {
  auto stored = store.readText(key);
  return stored && isDigest(*stored);
}

// A small JSON string value read without logging: the role keys are read by every view.
std::string quietString(store::Store& store, std::string_view key) {
  auto text = store.readText(key);
  if (!text) return {};
  auto parsed = parseJsonText(*text);
  if (!parsed || !parsed->is_string()) return {};
  return std::string(parsed->get_string());
}

}  // namespace

bool hasPin(store::Store& store) { return holdsDigest(store, kPinKey); }

bool checkPin(store::Store& store, std::string_view typed) {
  return storedDigestMatches(store, kPinKey, normalPin(typed));
}

bool checkRecoveryCode(store::Store& store, std::string_view typed) {
  std::string code = normalRecoveryCode(typed);
  // A code that normalises to nothing is refused before the store is read.
  return !code.empty() && storedDigestMatches(store, kRecoveryKey, code);
}

std::optional<std::string> storePin(store::Store& store, std::string_view pin) {
  std::string code = newRecoveryCode();
  if (code.empty()) return std::nullopt;
  // The PIN is digested as given, while checkPin normalises what is typed, so the caller must pass
  // it in its normal form for the two to match.
  std::string pinDigest = digestSecret(pin);
  std::string codeDigest = digestSecret(code);
  // Both digests must exist before the batch is begun, so a failure up to here leaves the old PIN
  // and code in place.
  if (pinDigest.empty() || codeDigest.empty()) return std::nullopt;
  store::Batch batch(store);
  batch.writeText(kPinKey, std::move(pinDigest));
  batch.writeText(kRecoveryKey, std::move(codeDigest));
  if (!batch.commit()) return std::nullopt;
  // The store holds only the digest, so this return value is the one place the caller gets the
  // readable code.
  return code;
}

std::optional<std::string> renewRecoveryCode(store::Store& store) {
  std::string code = newRecoveryCode();
  if (code.empty()) return std::nullopt;
  std::string digest = digestSecret(code);
  // The old code is replaced only by a successful write; when the digest is empty the write is not
  // tried.
  if (digest.empty() || !store.writeText(kRecoveryKey, std::move(digest))) return std::nullopt;
  return code;
}

bool clearPin(store::Store& store) {
  store::Batch batch(store);
  batch.removeKey(kPinKey);
  // Removed in the same batch, so that no recovery code outlives its PIN.
  batch.removeKey(kRecoveryKey);
  return batch.commit();
}

bool hasSectionPin(store::Store& store) { return holdsDigest(store, kSectionPinKey); }

bool checkSectionPin(store::Store& store, std::string_view typed) {
  return storedDigestMatches(store, kSectionPinKey, normalPin(typed));
}

bool storeSectionPin(store::Store& store, std::string_view pin) {
  std::string digest = digestSecret(pin);
  return !digest.empty() && store.writeText(kSectionPinKey, std::move(digest));
}

bool clearSectionPin(store::Store& store) { return store.removeKey(kSectionPinKey); }

std::span<const Section> lockableSections() { return kSections; }

const Section* findSection(std::string_view key) {
  for (const auto& s : kSections)
    if (s.key == key) return &s;
  return nullptr;
}

JsonArray sectionTree() {
  JsonArray out;
  for (const auto& page : kSections) {
    if (!page.parent.empty()) continue;
    JsonArray children;
    for (const auto& tab : kSections)
      if (tab.parent == page.key)
        children.push_back(JsonObject{{"key", tab.key}, {"label", i18n::t(tab.labelKey)}, {"children", JsonArray{}}});
    // Labels are translated during the call, so a tree built before a language change keeps the
    // old names.
    out.push_back(JsonObject{{"key", page.key}, {"label", i18n::t(page.labelKey)}, {"children", std::move(children)}});
  }
  return out;
}

JsonObject readLocks(store::Store& store) {
  Json stored = store.readJson(kLocksKey);
  JsonObject out;
  if (!stored.is_object()) return out;
  for (const auto& s : kSections) {
    const Json* v = stored.get_object().if_contains(s.key);
    if (v && v->is_bool() && v->get_bool()) out[s.key] = true;
  }
  return out;
}

bool isLocked(store::Store& store, std::string_view section) {
  JsonObject locks = readLocks(store);
  return locks.contains(section);
}

bool setLock(store::Store& store, std::string_view section, bool on) {
  // Entries this version does not know are kept as they were.
  Json stored = store.readJson(kLocksKey);
  // Starting from readLocks would lose those entries, as it returns known sections only. A stored
  // value that is not an object is replaced by a new map.
  JsonObject map = stored.is_object() ? stored.get_object() : JsonObject{};
  if (on)
    map[section] = true;
  else
    map.erase(section);
  return store.writeJson(kLocksKey, map);
}

SectionOpener sectionOpener(bool hasAppPin, bool hasSectionPin) {
  if (hasSectionPin) return SectionOpener::SectionsPin;
  if (hasAppPin) return SectionOpener::AppPin;
  return SectionOpener::None;
}

std::string localRole(store::Store& store) { return quietString(store, kRoleKey) == "seller" ? "seller" : "admin"; }

std::string teamRole(store::Store& store) { return quietString(store, kTeamRoleKey); }

bool writeLocalRole(store::Store& store, bool seller) { return store.writeJson(kRoleKey, seller ? "seller" : "admin"); }

PinFails readPinFails(store::Store& store) {
  Json stored = store.readJson(kPinFailsKey);
  PinFails out;
  if (!stored.is_object()) return out;
  double count = jsonNumberOr(stored.get_object(), "count", 0);
  double lastAt = jsonNumberOr(stored.get_object(), "lastAt", 0);
  // The cap comes before the cast because converting a double beyond the range of int is
  // undefined. A fraction such as 0.5 passes the test and is cut to 0.
  if (std::isfinite(count) && count > 0) out.count = static_cast<int>(std::min(count, 1e6));
  if (std::isfinite(lastAt) && lastAt > 0 && lastAt < 1e15) out.lastAt = static_cast<std::int64_t>(lastAt);
  return out;
}

bool writePinFails(store::Store& store, const PinFails& fails) {
  // A count of zero is kept as an absent key, which readPinFails reads back as zero, so writing a
  // default PinFails is the reset.
  if (fails.count <= 0) return store.removeKey(kPinFailsKey);
  return store.writeJson(kPinFailsKey, JsonObject{{"count", fails.count}, {"lastAt", fails.lastAt}});
}

std::int64_t backoffWaitMs(const PinFails& fails, std::int64_t nowMs) {
  if (fails.count < kFreeTries) return 0;
  int doublings = fails.count - kFreeTries;
  // The wait doubles with each further wrong entry: a count of 5 gives 1000 ms, 8 gives 8000, and
  // 15 would give 1,024,000 but is cut to 900,000. From 20 doublings on the cap is taken without
  // shifting, since a stored count may be as high as 1e6 and so large a shift is undefined.
  std::int64_t length = doublings >= 20 ? kMaxWaitMs : std::min<std::int64_t>(1000LL << doublings, kMaxWaitMs);
  std::int64_t left = fails.lastAt + length - nowMs;
  // With a count of 8 and lastAt 10,000, a clock at 13,000 leaves 5000 ms. A clock set back to
  // 5000 would leave 13,000, which is cut to the full 8000.
  return std::clamp<std::int64_t>(left, 0, length);
}

// Adding 999 makes the whole-number division round up: 1 ms shows as 1 second and 1001 ms as 2.
// Plain division would show 0 while a wait is still running.
int waitSecondsOf(std::int64_t waitMs) { return waitMs <= 0 ? 0 : static_cast<int>((waitMs + 999) / 1000); }

double clampAutoLockMinutes(const Json& value) {
  auto n = jsonNumber(value);
  // NaN has to be caught before the clamp, which cannot order it; infinity also means off here,
  // not 180.
  if (!n || !std::isfinite(*n)) return 0;
  return std::clamp(*n, 0.0, 180.0);
}

// Clamped on reading as well, so a stored value out of range never reaches the caller.
double readAutoLockMinutes(store::Store& store) { return clampAutoLockMinutes(store.readJson(kAutoLockKey)); }

}  // namespace veldo::locks
