#pragma once
// Where each home card gets its content. A module that feeds a card registers its source
// when it registers its operations; a card without a source is not available and the
// page leaves it out, so adding a card changes only the module that feeds it.
#include <functional>
#include <optional>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::store {
class Store;
}

namespace veldo::shell {

// The card's content for the page, or nothing when it has nothing to show now (for
// example hidden in seller mode). Runs on the core thread.
using HomeCardSource = std::function<std::optional<Json>(store::Store& store)>;

// Sets (or with an empty function removes) the source of a known card; false for a key
// that is not a home card.
bool setHomeCardSource(std::string_view key, HomeCardSource source);

// The card's content from its source; nothing when no source is set, the source has
// nothing, or it failed.
std::optional<Json> homeCardContent(store::Store& store, std::string_view key);

}  // namespace veldo::shell
