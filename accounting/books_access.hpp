#pragma once
// Who may use the books' operations. Sellers never see the books, so every accounting
// read refuses them as well as a closed section; a change also refuses team viewers.
#include <optional>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::api {
struct Context;
}

namespace veldo::accounting {

// refuseSeller, then refuseSection.
std::optional<Json> refuseBooksRead(api::Context& ctx, std::string_view section);
// refuseViewer, then refuseBooksRead.
std::optional<Json> refuseBooksChange(api::Context& ctx, std::string_view section);

}  // namespace veldo::accounting
