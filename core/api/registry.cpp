#include "core/api/registry.hpp"

#include <exception>

#include "core/api/body_fields.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/error_log.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::api {

Json ok() { return JsonObject{{"ok", true}}; }

Json ok(JsonObject fields) {
  // `ok` first, then the fields, moved rather than copied: a reply may hold a long list.
  JsonObject out;
  out.reserve(fields.size() + 1);
  out["ok"] = true;
  for (auto& kv : fields) out[kv.key()] = std::move(kv.value());
  return out;
}

Json fail(std::string_view message) { return JsonObject{{"ok", false}, {"error", message}}; }

void Registry::add(std::string name, Handler handler) { handlers_[std::move(name)] = std::move(handler); }

void Registry::setGate(Gate gate) { gate_ = std::move(gate); }

bool Registry::has(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& kv : handlers_) out.push_back(kv.first);
  return out;
}

Json saveFailedReply(Json reply, bool quota) {
  if (!quota || !reply.is_object()) return reply;
  JsonObject& o = reply.as_object();
  const Json* isOk = o.if_contains("ok");
  if (isOk && isOk->is_bool() && isOk->get_bool()) return reply;
  o["error"] = i18n::t("storage.saveFailedQuota");
  o["storage"] = "quota";
  return reply;
}

Json Registry::call(Context& ctx, std::string_view name, const Json& body) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return fail(i18n::t("errors.unknownOperation"));
  if (!body.is_object()) return fail(i18n::t("errors.badRequest"));
  const std::uint64_t quotaFailures = ctx.store.quotaFailedCommits();
  auto answer = [&](Json reply) {
    // An entry pushed for a change that was never written goes with the operation.
    if (ctx.undo) ctx.undo->settle();
    return saveFailedReply(std::move(reply), ctx.store.quotaFailedCommits() != quotaFailures);
  };
  try {
    if (gate_)
      if (auto refused = gate_(ctx, name)) return std::move(*refused);
    Json reply = it->second(ctx, body.get_object());
    if (!reply.is_object() || !reply.get_object().contains("ok")) return answer(ok(JsonObject{{"value", reply}}));
    return answer(std::move(reply));
  } catch (const FieldRefused& refused) {
    // A field the page sent that the operation cannot accept: nothing was written.
    return answer(fail(refused.message()));
  } catch (const std::exception& e) {
    store::logError(ctx.store, "api", std::string(name) + ": " + e.what());
    return answer(fail(i18n::t("errors.generic")));
  } catch (...) {
    store::logError(ctx.store, "api", std::string(name) + ": unknown failure");
    return answer(fail(i18n::t("errors.generic")));
  }
}

}  // namespace veldo::api
