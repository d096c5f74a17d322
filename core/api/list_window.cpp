/*
 * Turns the numbers a page sends into a window that fits the list, and describes that window in
 * the reply. readWindow fetches them through wholeField as doubles and bounds them before
 * converting to a size; putWindow writes the result back with the text from windowText. fieldName
 * builds the keys in both directions, so a list has to be read and answered with the same prefix.
 */
#include "core/api/list_window.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"

namespace veldo::api {

namespace {

// "offset" or, with a prefix, "debtorsOffset".
std::string fieldName(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string out(prefix);
  // Needs a name that starts with a lowercase ASCII letter: 'o' becomes 'O' in "debtorsOffset".
  out += static_cast<char>(name[0] - 'a' + 'A');
  out += name.substr(1);
  return out;
}

// A whole number the page sent; nullopt when absent, not a number or negative.
std::optional<double> wholeField(const JsonObject& body, const std::string& name) {
  auto it = body.find(name);
  if (it == body.end()) return std::nullopt;
  auto n = jsonNumber(it->value());
  if (!n || !std::isfinite(*n) || *n < 0) return std::nullopt;
  return std::floor(*n);
}

}  // namespace

ListWindow readWindow(const JsonObject& body, std::size_t count, std::size_t fallback, std::size_t most,
                      std::string_view prefix) {
  ListWindow w;
  w.count = count;
  // std::clamp needs a low bound no higher than the high one, so a `most` of 0 becomes 1.
  most = std::max<std::size_t>(1, most);
  auto limit = wholeField(body, fieldName(prefix, "limit"));
  double wanted = limit ? *limit : static_cast<double>(fallback);
  // Clamped while still a double: 1e300 does not fit std::size_t, and converting it would be
  // undefined.
  w.limit = static_cast<std::size_t>(std::clamp(wanted, 1.0, static_cast<double>(most)));
  auto offset = wholeField(body, fieldName(prefix, "offset"));
  w.offset = static_cast<std::size_t>(std::min(offset ? *offset : 0.0, static_cast<double>(count)));
  return w;
}

std::string windowText(const ListWindow& w) {
  if (w.count == 0) return {};
  auto n = [](std::size_t v) { return i18n::formatNumber(static_cast<double>(v)); };
  // In an empty window the offset equals end(), and adding 1 would name a row past it.
  std::size_t first = w.offset < w.end() ? w.offset + 1 : w.end();
  return i18n::fill(i18n::t("common.windowOf"), {{"a", n(first)}, {"b", n(w.end())}, {"n", n(w.count)}});
}

void putWindow(JsonObject& reply, const ListWindow& w, std::string_view prefix) {
  reply[fieldName(prefix, "offset")] = static_cast<std::int64_t>(w.offset);
  reply[fieldName(prefix, "limit")] = static_cast<std::int64_t>(w.limit);
  reply[fieldName(prefix, "count")] = static_cast<std::int64_t>(w.count);
  reply[fieldName(prefix, "windowText")] = windowText(w);
}

}  // namespace veldo::api
