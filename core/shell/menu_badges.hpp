#pragma once
// The red count badges of the side menu and the bottom bar. Each module that has a
// count for a page adds its source at wiring time (addBadgeSource).
#include <span>
#include <string_view>

#include "core/i18n/messages.hpp"
#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::shell {

struct BadgeSource {
  std::string_view page;              // the page key ("inventory", "accounting"...)
  int (*count)(store::Store& store);  // its count in the current workspace
};

// Adds a source; adding the same page and count again changes nothing.
void addBadgeSource(BadgeSource source);
// The sources added, in no particular order.
std::span<const BadgeSource> badgeSources();

// {page: {count, text, short}} for every page whose sources add up to more than zero:
// `text` is the count in the language's digits, `short` the same cut at 99 (the bottom
// bar).
// Sources of one page add up; a source that fails counts zero.
JsonObject menuBadges(store::Store& store, std::span<const BadgeSource> sources, i18n::Lang lang);
// The program's sources in the current language.
JsonObject menuBadges(store::Store& store);

}  // namespace veldo::shell
