#pragma once
// The data health card's operations: health.check runs the checks the modules added.
// The repairs are the modules' operations (health.fixStock in stock/, health.fixNos in
// accounting/): a repair re-checks the current data before it writes and writes through
// writeRepaired.
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::api {
class Registry;
struct Context;
}  // namespace veldo::api

namespace veldo::settings {

void registerDataHealthApi(api::Registry& registry);

// Writes a repair's changed records of one store, undoable under the label (the message
// the repair answers with), stamped in one batch, and bumps the data revision so that
// every open page re-reads; false when the commit failed (the store has logged it and
// nothing changed).
bool writeRepaired(api::Context& ctx, std::string_view storeName, std::vector<JsonObject> records,
                   std::string_view label);

}  // namespace veldo::settings
