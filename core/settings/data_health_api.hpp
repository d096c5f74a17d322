#pragma once
// The data health card's operations: health.check, health.fixStock {key} and
// health.fixNos. A repair re-checks the current data before it writes, pushes an undo
// entry labelled with its message, writes the changed records stamped in one batch and
// bumps the data revision so that every open page re-reads.
namespace veldo::api {
class Registry;
}

namespace veldo::settings {

void registerDataHealthApi(api::Registry& registry);

}  // namespace veldo::settings
