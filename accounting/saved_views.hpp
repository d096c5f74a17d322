#pragma once
// Saved views of the parties list (and the loyalty club, which shares them): named
// filters kept in the interface preference `veldo:ui:clubviews`, an object that maps a
// view's name to {q, tag}: the search text and the chosen tag.
//
// A function that can fail returns the message text and leaves the views untouched; an
// empty text means it succeeded.
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::accounting {

inline constexpr std::string_view kSavedViewsKey = "veldo:ui:clubviews";
inline constexpr std::size_t kViewNameMax = 24;
inline constexpr std::size_t kViewsMax = 10;

// The stored preference read safely: only entries whose value is an object, with `q` and
// `tag` as texts (missing or other values become empty texts).
JsonObject readSavedViews(const Json& stored);

// The name trimmed and cut to 24: `common.svNeedName` when empty; `common.svCap` when 10
// views exist and the name is not one of them (a known name is overwritten). On success
// `savedName` holds the name the view was saved under.
std::string saveView(JsonObject& views, std::string_view name, std::string_view q, std::string_view tag,
                     std::string* savedName = nullptr);

// Removes the view of exactly this name (trimmed); false when there was none.
bool deleteView(JsonObject& views, std::string_view name);

}  // namespace veldo::accounting
