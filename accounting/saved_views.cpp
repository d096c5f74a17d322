/*
 * Keeps named filters in a JSON object keyed by view name. readSavedViews rebuilds it from what
 * was stored, then saveView and deleteView change it in place; writing it back is left to the
 * caller.
 */
#include "accounting/saved_views.hpp"

#include "accounting/persons.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::accounting {

JsonObject readSavedViews(const Json& stored) {
  JsonObject out;
  if (!stored.is_object()) return out;
  for (const auto& [name, value] : stored.get_object()) {
    if (!value.is_object()) continue;
    out[name] = JsonObject{{"q", jsonString(value.get_object(), "q")}, {"tag", jsonString(value.get_object(), "tag")}};
  }
  return out;
}

std::string saveView(JsonObject& views, std::string_view name, std::string_view q, std::string_view tag,
                     std::string* savedName) {
  std::string n = cutText(name, kViewNameMax);
  if (n.empty()) return i18n::t("common.svNeedName");
  // Overwriting adds no entry, so a known name passes even at the cap, while an eleventh name is
  // refused.
  if (!views.contains(n) && views.size() >= kViewsMax) return i18n::t("common.svCap");
  views[n] = JsonObject{{"q", std::string(q)}, {"tag", std::string(tag)}};
  if (savedName) *savedName = n;
  return {};
}

bool deleteView(JsonObject& views, std::string_view name) {
  return views.erase(std::string(i18n::trimSpace(name))) > 0;
}

}  // namespace veldo::accounting
