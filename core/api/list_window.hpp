#pragma once
// One window of a long list: the page asks for `offset` and `limit`, the core filters and
// sorts the whole list as before, then turns only the rows of the window into JSON and
// answers the window's place and the whole list's count next to them. A reply thus stays
// small whatever the size of the workspace.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::api {

inline constexpr std::size_t kWindowDefault = 100;  // rows when the page names no limit
inline constexpr std::size_t kWindowMost = 500;     // the most rows one reply carries

struct ListWindow {
  std::size_t offset = 0;
  std::size_t limit = kWindowDefault;
  std::size_t count = 0;  // rows in the whole (filtered) list

  // One past the last row of the window.
  std::size_t end() const { return offset + limit < count ? offset + limit : count; }
  // Whether row `i` of the whole list falls inside the window.
  bool holds(std::size_t i) const { return i >= offset && i < end(); }
};

// The window of a list of `count` rows that `body` asks for: `offset` and `limit` read as
// whole numbers (missing, negative or not a number: 0 and `fallback`), the limit kept
// within 1..`most`, the offset within 0..count (past the end: an empty window at the end).
// `prefix` names other fields for a reply that carries more than one list ("debtors"
// reads debtorsOffset and debtorsLimit).
ListWindow readWindow(const JsonObject& body, std::size_t count, std::size_t fallback = kWindowDefault,
                      std::size_t most = kWindowMost, std::string_view prefix = {});

// "101–200 of 1,234" in the current language and its digits; empty for an empty list.
std::string windowText(const ListWindow& w);

// {offset, limit, count, windowText} into the reply (with the same prefix as read).
void putWindow(JsonObject& reply, const ListWindow& w, std::string_view prefix = {});

}  // namespace veldo::api
