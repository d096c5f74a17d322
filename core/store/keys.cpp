/*
 * Builds and splits the store's keys, sorts store names into kinds and makes ids. A key is the
 * prefix, a workspace id and a store name joined by colons; workspaceKey() joins them, and
 * parseStoreKey() takes them apart and accepts only listed store names, which the entity check
 * relies on. New ids join the clock's millisecond with a random suffix, and the device id is such
 * an id, kept in the store and read back from there.
 */
#include "core/store/keys.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_set>

#include "core/store/clock.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::store {

namespace {
constexpr std::string_view kPrefix = "veldo:";

std::string base36(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (v == 0) return "0";
  std::string out;
  while (v > 0) {
    // The lowest digit comes first, so each goes in front: 71 gives z, then 1, which makes 1z.
    out.insert(out.begin(), kDigits[v % 36]);
    v /= 36;
  }
  return out;
}
}  // namespace

bool isStoreName(std::string_view name) {
  for (auto n : kStoreNames)
    if (n == name) return true;
  return false;
}

bool isDocumentStore(std::string_view name) { return name == "lists" || name == "cashcounts" || name == "years"; }

bool isEntityStore(std::string_view name) { return isStoreName(name) && !isDocumentStore(name); }

bool isGrowingStore(std::string_view name) {
  // menuOrders: the café's orders, a store of its own once the menu has one.
  static constexpr std::string_view kGrowing[] = {
      "transactions", "service_sales", "payments",     "debts",           "activities",
      "expenses",     "cheques",       "installments", "membership_uses", "menuOrders",
  };
  return std::find(std::begin(kGrowing), std::end(kGrowing), name) != std::end(kGrowing);
}

std::string workspaceKey(std::string_view workspaceId, std::string_view store) {
  std::string key(kPrefix);
  key += workspaceId;
  key += ':';
  key += store;
  return key;
}

std::string storeKey(Store& store, std::string_view storeName) {
  return workspaceKey(currentWorkspace(store), storeName);
}

std::vector<std::string> workspaceStoreKeys(Store& store) {
  std::string wid = currentWorkspace(store);
  std::vector<std::string> keys;
  keys.reserve(kStoreNames.size());
  for (auto name : kStoreNames) keys.push_back(workspaceKey(wid, name));
  return keys;
}

// The parts are views into key, whose text must outlive them. "veldo:main:payments" gives main and
// payments; "veldo:settings" has no second colon and gives nothing. The split is at the first
// colon, so a further one would belong to the store name.
std::optional<StoreKeyParts> parseStoreKey(std::string_view key) {
  if (!key.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = key.substr(kPrefix.size());
  auto colon = rest.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  StoreKeyParts parts{rest.substr(0, colon), rest.substr(colon + 1)};
  if (!isStoreName(parts.store)) return std::nullopt;
  return parts;
}

bool isEntityKey(std::string_view key) {
  auto parts = parseStoreKey(key);
  return parts && isEntityStore(parts->store);
}

// Persons are known by their name, other records by id; the result is empty when that field is
// missing or not a string.
std::string idOf(std::string_view store, const JsonObject& record) {
  return std::string(jsonString(record, store == "persons" ? "name" : "id"));
}

std::string newId(std::string_view prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  // The random part alone may repeat within one millisecond when thousands of records are
  // made at once (an import): the suffixes given in the current millisecond are kept, and a
  // repeated one is drawn again, so that no two ids this process makes are ever the same.
  static std::int64_t suffixesMs = -1;
  static std::unordered_set<std::uint64_t> suffixes;
  std::int64_t ms = clock::nowMs();
  if (ms != suffixesMs) {
    suffixesMs = ms;
    suffixes.clear();
  }
  constexpr std::uint64_t kSuffixes = 36ull * 36 * 36 * 36 * 36 * 36;
  // insert() tells through second whether the suffix is new, so the draw repeats until one is.
  std::uint64_t suffix = random() % kSuffixes;
  while (!suffixes.insert(suffix).second) suffix = random() % kSuffixes;
  std::string id(prefix);
  id += '_';
  id += base36(static_cast<std::uint64_t>(ms));
  id += '_';
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char digits[6];
  // Filling from the end keeps six characters with leading zeros: 37 becomes 000011.
  for (int i = 5; i >= 0; --i, suffix /= 36) digits[i] = kDigits[suffix % 36];
  id.append(digits, 6);
  return id;
}

std::string getDeviceId(Store& store) {
  constexpr std::string_view kKey = "veldo:device";
  Json stored = store.readJson(kKey);
  // Anything but a non-empty string counts as no id yet, and a new one is written over it.
  if (stored.is_string() && !stored.get_string().empty()) return std::string(stored.get_string());
  std::string id = newId("dev");
  store.writeJson(kKey, Json(id));
  return id;
}

}  // namespace veldo::store
