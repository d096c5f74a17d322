/*
 * Keeps the operations by name and turns a call into a reply object. `start` looks the name up,
 * checks the body, asks the gate and runs the handler or the prepare step; its reply passes
 * through `asReply` and `saveFailedReply`. A long read that is let through comes back as work,
 * which `runLongRead` carries out on a read connection of its own, without the context. `call`
 * joins the two halves for callers that want the finished reply at once.
 */
#include "core/api/registry.hpp"

#include <algorithm>
#include <exception>

#include "core/api/body_fields.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/error_log.hpp"
#include "core/store/read_connection.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::api {

Json ok() { return JsonObject{{"ok", true}}; }

Json ok(JsonObject fields) {
  // `ok` first, then the fields, moved rather than copied: a reply may hold a long list.
  JsonObject out;
  out.reserve(fields.size() + 1);
  out["ok"] = true;
  // A field itself named `ok` overwrites the true set above.
  for (auto& kv : fields) out[kv.key()] = std::move(kv.value());
  return out;
}

Json fail(std::string_view message) { return JsonObject{{"ok", false}, {"error", message}}; }

void Registry::add(std::string name, Handler handler) {
  // A name lives in one map at a time, so `start` never has to choose between two entries. The
  // erase comes first because the next line moves `name` away.
  longReads_.erase(name);
  handlers_[std::move(name)] = std::move(handler);
}

void Registry::setGate(Gate gate) { gate_ = std::move(gate); }

bool Registry::has(std::string_view name) const {
  return handlers_.find(name) != handlers_.end() || longReads_.find(name) != longReads_.end();
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& kv : handlers_) out.push_back(kv.first);
  for (const auto& kv : longReads_) out.push_back(kv.first);
  // Each map is sorted by itself, but the two runs joined are not.
  std::sort(out.begin(), out.end());
  return out;
}

Json saveFailedReply(Json reply, bool quota) {
  if (!quota || !reply.is_object()) return reply;
  JsonObject& o = reply.as_object();
  const Json* isOk = o.if_contains("ok");
  // Only a boolean true counts as success; a missing `ok` or one of another type is treated as
  // failed.
  if (isOk && isOk->is_bool() && isOk->get_bool()) return reply;
  o["error"] = i18n::t("storage.saveFailedQuota");
  o["storage"] = "quota";
  return reply;
}

void Registry::addLongRead(std::string name, LongReadPrepare prepare) {
  handlers_.erase(name);
  longReads_[std::move(name)] = std::move(prepare);
}

bool Registry::isLongRead(std::string_view name) const { return longReads_.find(name) != longReads_.end(); }

namespace {

// An operation's reply as the registry gives it: a bare value is wrapped as {ok, value}.
Json asReply(Json reply) {
  // An object without `ok` is wrapped too: {"n": 3} becomes {"ok": true, "value": {"n": 3}}.
  if (!reply.is_object() || !reply.get_object().contains("ok")) return ok(JsonObject{{"value", std::move(reply)}});
  return reply;
}

}  // namespace

Started Registry::start(Context& ctx, std::string_view name, const Json& body) const {
  Started out;
  out.name = std::string(name);
  auto it = handlers_.find(name);
  auto lr = longReads_.find(name);
  if (it == handlers_.end() && lr == longReads_.end()) {
    out.reply = fail(i18n::t("errors.unknownOperation"));
    return out;
  }
  if (!body.is_object()) {
    out.reply = fail(i18n::t("errors.badRequest"));
    return out;
  }
  // The store's count is compared before and after, so only a commit that fails during this call
  // marks the reply.
  const std::uint64_t quotaFailures = ctx.store.quotaFailedCommits();
  auto answer = [&](Json reply) {
    // An entry pushed for a change that was never written goes with the operation.
    if (ctx.undo) ctx.undo->settle();
    out.reply = saveFailedReply(std::move(reply), ctx.store.quotaFailedCommits() != quotaFailures);
    return out;
  };
  try {
    // Asked inside the try, so a gate that throws refuses the call with the generic error.
    if (gate_)
      if (auto refused = gate_(ctx, name)) return answer(std::move(*refused));
    if (it != handlers_.end()) return answer(asReply(it->second(ctx, body.get_object())));
    LongRead prepared = lr->second(ctx, body.get_object());
    // A reply wins over work if both are set; with neither, the page gets the generic error.
    if (prepared.reply || !prepared.work)
      return answer(asReply(prepared.reply.value_or(fail(i18n::t("errors.generic")))));
    // This path skips `answer`, so the undo stack is settled here, before the work leaves.
    if (ctx.undo) ctx.undo->settle();
    out.work = std::move(prepared.work);
    out.dbPath = ctx.store.path();
    return out;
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

Json runLongRead(const Started& started, std::string* failure) {
  std::string why;
  auto db = store::ReadConnection::open(started.dbPath, &why);
  if (!db) {
    if (failure) *failure = started.name + ": " + why;
    return fail(i18n::t("errors.generic"));
  }
  try {
    Json reply;
    if (!db->read([&] { reply = started.work(*db); })) {
      if (failure) *failure = started.name + ": no snapshot";
      return fail(i18n::t("errors.generic"));
    }
    return asReply(std::move(reply));
  } catch (const FieldRefused& refused) {
    // `failure` stays empty here, so `call` logs nothing for a refused field.
    return fail(refused.message());
  } catch (const std::exception& e) {
    if (failure) *failure = started.name + ": " + e.what();
  } catch (...) {
    if (failure) *failure = started.name + ": unknown failure";
  }
  return fail(i18n::t("errors.generic"));
}

Json Registry::call(Context& ctx, std::string_view name, const Json& body) const {
  Started started = start(ctx, name, body);
  if (!started.work) return std::move(started.reply);
  std::string failure;
  Json reply = runLongRead(started, &failure);
  // Logged here because `runLongRead` has no store to write to.
  if (!failure.empty()) store::logError(ctx.store, "api", failure);
  return reply;
}

}  // namespace veldo::api
