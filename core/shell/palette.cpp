#include "core/shell/palette.hpp"

#include <algorithm>

#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::shell {

namespace {

std::vector<PaletteSource>& sources() {
  static std::vector<PaletteSource> all;
  return all;
}

}  // namespace

std::vector<std::string> recentSearches(const Json& stored) {
  std::vector<std::string> out;
  if (!stored.is_array()) return out;
  for (const auto& v : stored.as_array()) {
    if (out.size() == kRecentMax) break;
    if (v.is_string() && !v.as_string().empty()) out.emplace_back(v.as_string());
  }
  return out;
}

std::vector<std::string> rememberSearch(const Json& stored, std::string_view query) {
  std::vector<std::string> old = recentSearches(stored);
  std::string_view q = i18n::trimSpace(query);
  if (q.empty()) return old;
  std::vector<std::string> out{std::string(q)};
  for (auto& s : old)
    if (s != q && out.size() < kRecentMax) out.push_back(std::move(s));
  return out;
}

std::vector<std::string> matchingIds(const JsonArray& items, std::string_view query) {
  std::vector<std::string> out;
  for (const auto& v : items) {
    if (!v.is_object()) continue;
    const auto& item = v.as_object();
    if (i18n::matchesSearch(jsonString(item, "text"), query)) out.emplace_back(jsonString(item, "id"));
  }
  return out;
}

void addPaletteSource(PaletteSource source) {
  auto& all = sources();
  std::erase_if(all, [&](const PaletteSource& s) { return s.kind == source.kind; });
  all.push_back(std::move(source));
  std::stable_sort(all.begin(), all.end(),
                   [](const PaletteSource& a, const PaletteSource& b) { return a.order < b.order; });
}

JsonObject paletteEntry(std::string_view kind, std::string_view id, std::string label, std::string hint,
                        std::string_view seed) {
  return JsonObject{{"id", std::string(kind) + ":" + std::string(id)},
                    {"kind", kind},
                    {"label", std::move(label)},
                    {"hint", std::move(hint)},
                    {"seed", seed}};
}

JsonArray searchRecords(store::Store& store, std::string_view query, const RecordAccess& access) {
  JsonArray out;
  std::string_view q = i18n::trimSpace(query);
  if (q.empty()) return out;
  for (const auto& source : sources()) {
    JsonArray found;
    try {
      source.search(store, q, access, found);
    } catch (...) {
      continue;  // a failing source shows nothing rather than breaking the palette
    }
    for (auto& e : found) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace veldo::shell
