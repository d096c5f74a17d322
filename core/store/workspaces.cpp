/*
 * Keeps the list of workspaces as one JSON array and the id of the current one as plain text under
 * a second key. Reads go through storedList, which hands back the raw array, so changes are made
 * to that array and unknown fields or elements survive a rewrite. listWorkspaces also writes: it
 * replaces a list without a usable entry. Steps that touch several keys share one Batch, so list,
 * current id and data change together. migrateLegacy must run before listWorkspaces, whose repair
 * writes the very key that tells migrateLegacy to do nothing.
 */
#include "core/store/workspaces.hpp"

#include "core/i18n/messages.hpp"
#include "core/store/clock.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace veldo::store {

namespace {

constexpr std::string_view kListKey = "veldo:warehouses";
constexpr std::string_view kCurrentKey = "veldo:currentWarehouse";
// Stored as data and compared again in workspaceShownName: with another value here, main
// workspaces already stored under this name would count as renamed.
constexpr std::string_view kMainName = "انبار اصلی";

JsonArray defaultList() {
  JsonObject main;
  main["id"] = kMainWorkspace;
  main["name"] = kMainName;
  main["nameEn"] = "Main warehouse";
  main["createdAt"] = clock::nowIso();
  return JsonArray{main};
}

Workspace workspaceOf(const JsonObject& o) {
  return {std::string(jsonString(o, "id")), std::string(jsonString(o, "name")), std::string(jsonString(o, "nameEn")),
          std::string(jsonString(o, "createdAt"))};
}

// The stored list as it is (elements the program does not understand are kept).
JsonArray storedList(Store& store) {
  Json value = store.readJson(kListKey);
  // Anything but an array, such as `{}`, becomes an empty list, which listWorkspaces then
  // rebuilds.
  if (value.is_array()) return std::move(value.get_array());
  return {};
}

bool hasUsableWorkspace(const JsonArray& list) {
  for (const auto& element : list)
    if (element.is_object() && !jsonString(element.get_object(), "id").empty()) return true;
  return false;
}

}  // namespace

std::string_view trimmedName(std::string_view s) {
  auto spaceAt = [](std::string_view t, std::size_t i, bool fromEnd) -> std::size_t {
    static constexpr std::string_view kSpaces[] = {"\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                                   "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                                   "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF"};
    // Going backwards, `i` is one past the last byte still kept, so the byte to test is at `i -
    // 1`.
    unsigned char c = static_cast<unsigned char>(fromEnd ? t[i - 1] : t[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    for (auto sp : kSpaces) {
      // Whole sequences are compared because the last byte of a UTF-8 space can also end a letter.
      // The result is the width in bytes, 0 for no space.
      if (fromEnd ? t.substr(0, i).ends_with(sp) : t.substr(i).starts_with(sp)) return sp.size();
    }
    return 0;
  };
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t n = spaceAt(s, begin, false);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = s.size();
  // Stopping at `begin` keeps the two scans from crossing: a name of spaces only gives an empty
  // view.
  while (end > begin) {
    std::size_t n = spaceAt(s, end, true);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(begin, end - begin);
}

std::string workspaceShownName(const Workspace& ws) {
  if (ws.id == kMainWorkspace && trimmedName(ws.name) == kMainName) return i18n::t("settings.whMainName");
  return ws.name;
}

std::vector<Workspace> listWorkspaces(Store& store) {
  JsonArray list = storedList(store);
  // One object with an id is enough to keep the list; otherwise the whole array is replaced, odd
  // elements included.
  if (!hasUsableWorkspace(list)) {
    list = defaultList();
    Batch batch(store);
    batch.writeJson(kListKey, list);
    batch.writeText(kCurrentKey, std::string(kMainWorkspace));
    batch.commit();
  }
  std::vector<Workspace> out;
  for (const auto& element : list)
    if (element.is_object() && !jsonString(element.get_object(), "id").empty())
      out.push_back(workspaceOf(element.get_object()));
  return out;
}

std::string currentWorkspace(Store& store) {
  auto text = store.readText(kCurrentKey);
  if (!text || text->empty()) return std::string(kMainWorkspace);
  return *text;
}

bool setCurrentWorkspace(Store& store, std::string_view id) { return store.writeText(kCurrentKey, std::string(id)); }

std::optional<Workspace> createWorkspace(Store& store, std::string_view name) {
  std::string clean(trimmedName(name));
  if (clean.empty()) return std::nullopt;
  listWorkspaces(store);  // repairs a damaged list first
  // Read again as raw JSON: a Workspace holds just four fields, and writing the list back from
  // those would lose the others.
  JsonArray list = storedList(store);
  Workspace ws{newId("w"), clean, clean, clock::nowIso()};
  JsonObject o;
  o["id"] = ws.id;
  o["name"] = ws.name;
  o["nameEn"] = ws.nameEn;
  o["createdAt"] = ws.createdAt;
  list.push_back(std::move(o));
  if (!store.writeJson(kListKey, list)) return std::nullopt;
  return ws;
}

bool deleteWorkspace(Store& store, std::string_view id) {
  JsonArray list = storedList(store);
  JsonArray remaining;
  bool found = false;
  for (auto& element : list) {
    if (element.is_object() && jsonString(element.get_object(), "id") == id)
      found = true;
    else
      remaining.push_back(std::move(element));
  }
  if (!found) return false;

  Batch batch(store);
  // The colon ends the prefix: deleting "w_1" must leave "w_12" alone.
  for (const auto& key : store.keys(workspaceKey(id, ""))) batch.removeKey(key);
  batch.writeJson(kListKey, remaining);
  // An unset current id reads as "main", so deleting "main" then also names a successor.
  if (currentWorkspace(store) == id) {
    for (const auto& element : remaining) {
      if (!element.is_object()) continue;
      auto next = jsonString(element.get_object(), "id");
      if (next.empty()) continue;
      batch.writeText(kCurrentKey, std::string(next));
      break;
    }
  }
  return batch.commit();
}

bool migrateLegacy(Store& store) {
  // The list key doubles as the mark that this has run. It is written in the same batch as the
  // copies, so after a failed commit the next load tries again.
  if (store.has(kListKey)) return false;
  Batch batch(store);
  for (auto name : kStoreNames) {
    std::string legacy = "veldo:" + std::string(name);
    // Copied as text without parsing, so content that is not a list of rows is kept too. An old
    // store that is missing gets no new key.
    if (auto text = store.readText(legacy)) batch.writeText(workspaceKey(kMainWorkspace, name), std::move(*text));
  }
  batch.writeJson(kListKey, defaultList());
  batch.writeText(kCurrentKey, std::string(kMainWorkspace));
  return batch.commit();
}

}  // namespace veldo::store
