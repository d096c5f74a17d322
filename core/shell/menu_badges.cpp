/*
 * Collects count sources per page and turns their totals into badge texts. Sources are gathered
 * once at wiring, and their counts are taken anew on each call, so a badge follows the store's
 * current state.
 */
#include "core/shell/menu_badges.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/i18n/numbers.hpp"

namespace veldo::shell {
namespace {

std::vector<BadgeSource>& sources() {
  static std::vector<BadgeSource> all;
  return all;
}

}  // namespace

void addBadgeSource(BadgeSource source) {
  // A source is the same when both page and function pointer match; one page may have several
  // different functions.
  for (const auto& s : sources())
    if (s.page == source.page && s.count == source.count) return;
  sources().push_back(source);
}

std::span<const BadgeSource> badgeSources() { return sources(); }

JsonObject menuBadges(store::Store& store, std::span<const BadgeSource> sources, i18n::Lang lang) {
  std::map<std::string, long long, std::less<>> totals;
  for (const BadgeSource& source : sources) {
    long long n = 0;
    try {
      n = source.count(store);
    } catch (...) {
      n = 0;  // a failing count shows nothing rather than breaking the menu
    }
    // Zero and negative counts are skipped source by source, so 5 and -2 give 5, not 3. A page
    // gets an entry only here, so one with nothing to count has no badge; a total of 150 gives
    // "150" and a short "99", in the language's digits.
    if (n > 0) totals[std::string(source.page)] += n;
  }
  JsonObject out;
  for (const auto& [page, n] : totals) {
    out[page] = JsonObject{
        {"count", n},
        {"text", i18n::localDigits(lang, static_cast<double>(n))},
        {"short", i18n::localDigits(lang, static_cast<double>(std::min(n, 99LL)))},
    };
  }
  return out;
}

JsonObject menuBadges(store::Store& store) { return menuBadges(store, badgeSources(), i18n::currentLang()); }

}  // namespace veldo::shell
