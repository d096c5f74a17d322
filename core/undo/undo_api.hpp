#pragma once
// The undo stack's operations for the interface, and the call every changing operation
// makes right before it writes.
#include <string_view>

namespace veldo::api {
class Registry;
struct Context;
}  // namespace veldo::api

namespace veldo::undo {

// Pushes an entry for the change about to be written onto the context's undo stack and
// tells open pages ("undoPushed" {at}: ms), so that a success toast raised within 5000 ms
// can offer undo. Call it after the change is computed and checked, right before its batch.
void pushUndo(api::Context& ctx, std::string_view label);

// undo.run: takes the newest entry back → {message} or the error text; after an undo the
// data revision moves and "undo" {counter} is published.
// undo.state → {count, counter, lastPushAt}.
void registerUndoApi(api::Registry& registry);

}  // namespace veldo::undo
