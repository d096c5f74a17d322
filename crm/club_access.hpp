#pragma once
// Who may see and change the club's data: it is the persons' data, so sellers see none
// of it, a locked persons section hides it, and team viewers change nothing.
#include <optional>

#include "core/store/json_text.hpp"

namespace veldo::api {
struct Context;
}

namespace veldo::crm {

std::optional<Json> refuseRead(api::Context& ctx);
std::optional<Json> refuseChange(api::Context& ctx);

}  // namespace veldo::crm
