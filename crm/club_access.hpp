#pragma once
// Who may see and change the club's data: it is the persons' data, so sellers see none
// of it, a locked persons section hides it, and team viewers change nothing. And the one
// way a member edit is saved.
#include <optional>

#include "core/store/json_text.hpp"

namespace veldo::api {
struct Context;
}

namespace veldo::crm {

std::optional<Json> refuseRead(api::Context& ctx);
std::optional<Json> refuseChange(api::Context& ctx);

// Saves a member edit of the persons list: customer numbers assigned where missing, the
// undo entry of a party edit, only the changed records written; replies `club.saved`.
Json saveMemberEdit(api::Context& ctx, const JsonArray& before, JsonArray after);

}  // namespace veldo::crm
