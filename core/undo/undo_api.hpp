#pragma once
// The undo stack's operations for the interface, and the call every changing operation
// makes right before it writes.
#include <string_view>

namespace veldo::api {
class Registry;
struct Context;
}  // namespace veldo::api

namespace veldo::undo {

// Pushes an entry for the change about to be written onto the context's undo stack. When
// the batch that follows lands, open pages are told ("undoPushed" {at}: ms), so that a
// success toast raised within 5000 ms can offer undo; when it fails, or the operation
// ends without one, the entry goes (see UndoStack). Call it after the change is computed
// and checked, right before its batch.
void pushUndo(api::Context& ctx, std::string_view label);

// Empties the context's undo stack: the interface reloads (start, workspace switch or
// deletion) and no entry may reach back past that.
void clearUndo(api::Context& ctx);

// undo.run {at?}: takes the newest entry back → {message} or the error text; with `at`
// (the `undoAt` of the reply a toast answers) only when that push is still the newest
// (else `undo.notNewest`). After an undo the data revision moves and "undo" {counter} is
// published.
// undo.state → {count, counter, lastPushAt}.
void registerUndoApi(api::Registry& registry);

}  // namespace veldo::undo
