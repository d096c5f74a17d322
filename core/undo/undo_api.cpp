#include "core/undo/undo_api.hpp"

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::undo {

void pushUndo(api::Context& ctx, std::string_view label) {
  if (!ctx.undo) return;
  // Told once the change has landed: a failed write leaves nothing to take back.
  ctx.undo->push(label, [&events = ctx.events](std::int64_t at) {
    events.publish("undoPushed", JsonObject{{"at", at}});
  });
}

void clearUndo(api::Context& ctx) {
  if (ctx.undo) ctx.undo->clear();
}

void registerUndoApi(api::Registry& registry) {
  registry.add("undo.run", [](api::Context& ctx, const JsonObject& body) -> Json {
    if (!ctx.undo) return api::fail(i18n::t("undo.nothing"));
    // A toast's undo names the push it offers to take back.
    const Json* at = body.if_contains("at");
    std::int64_t expectAt = at && at->is_number() ? static_cast<std::int64_t>(at->to_number<double>()) : 0;
    UndoResult result = ctx.undo->undo(expectAt);
    if (!result.ok) return api::fail(result.message);
    // Open pages re-read what they show.
    ctx.store.bumpDataRevision();
    ctx.events.publish("undo", JsonObject{{"counter", ctx.undo->counter()}});
    return api::ok(JsonObject{{"message", result.message}});
  });

  registry.add("undo.state", [](api::Context& ctx, const JsonObject&) -> Json {
    if (!ctx.undo) return api::ok(JsonObject{{"count", 0}, {"counter", 0}, {"lastPushAt", 0}});
    return api::ok(JsonObject{{"count", ctx.undo->size()},
                              {"counter", ctx.undo->counter()},
                              {"lastPushAt", ctx.undo->lastPushAt()}});
  });
}

}  // namespace veldo::undo
