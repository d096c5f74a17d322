/*
 * Maps each home card's key to the function that supplies its content, for the life of the
 * process. Setting a source fills or clears its slot, and asking for content runs it on the spot,
 * so nothing is cached between page draws.
 */
#include "core/shell/home_cards.hpp"

#include <map>
#include <string>

#include "core/shell/home.hpp"

namespace veldo::shell {

namespace {

// std::less<> lets the map be searched with a string_view without first building a std::string.
std::map<std::string, HomeCardSource, std::less<>>& sources() {
  static std::map<std::string, HomeCardSource, std::less<>> all;
  return all;
}

}  // namespace

bool setHomeCardSource(std::string_view key, HomeCardSource source) {
  if (!isHomeCard(key)) return false;
  if (source)
    sources()[std::string(key)] = std::move(source);
  else if (auto it = sources().find(key); it != sources().end())
    sources().erase(it);
  return true;
}

std::optional<Json> homeCardContent(store::Store& store, std::string_view key) {
  auto it = sources().find(key);
  if (it == sources().end()) return std::nullopt;
  // A card's failure shows nothing rather than breaking the page.
  try {
    return it->second(store);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace veldo::shell
