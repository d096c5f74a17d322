/*
 * Small handlers feed the page frame: the clock text, the menu counts and the error log. The log
 * operations share one log in the store: errors.log adds to it after checking the source and the
 * field types, and the others read, empty or export it. Nothing is cached here, so each reply
 * shows the store as it is at the time of the call.
 */
#include "core/shell/shell_api.hpp"

#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/shell/clock.hpp"
#include "core/shell/menu_badges.hpp"
#include "core/store/error_log.hpp"

namespace veldo::shell {

namespace {

// Limits only the "recent" lines; "entries" and "count" cover the whole log.
constexpr std::size_t kRecentErrors = 5;

}  // namespace

bool isPageErrorSource(std::string_view source) {
  // The match is exact and case-sensitive: "Render" and "console.log" are both refused.
  for (std::string_view page : {"render", "window.onerror", "unhandledrejection", "console.error", "console.warn"})
    if (source == page) return true;
  return false;
}

void registerShellApi(api::Registry& registry) {
  registry.add("shell.clock", [](api::Context&, const JsonObject&) -> Json {
    return api::ok(JsonObject{{"text", clockText()}});
  });

  registry.add("shell.badges", [](api::Context& ctx, const JsonObject&) -> Json {
    return api::ok(JsonObject{{"badges", menuBadges(ctx.store)}});
  });

  // {source, message, stack?}: only the page's own sources, so a page cannot pose as
  // the store or another part of the core in the log.
  registry.add("errors.log", [](api::Context& ctx, const JsonObject& body) -> Json {
    // The source is checked first, so a body that lacks both source and message is answered as
    // forbidden, not as a bad request.
    const auto* source = body.if_contains("source");
    if (!source || !source->is_string() || !isPageErrorSource(source->get_string()))
      return api::fail(i18n::t("errors.forbidden"));
    const auto* message = body.if_contains("message");
    const auto* stack = body.if_contains("stack");
    if (!message || !message->is_string() || message->get_string().empty())
      return api::fail(i18n::t("errors.badRequest"));
    // A null stack is accepted and means the same as none.
    if (stack && !stack->is_string() && !stack->is_null()) return api::fail(i18n::t("errors.badRequest"));

    // Views text inside body, which outlives the logError call. An empty stack is passed on as no
    // stack.
    std::optional<std::string_view> stackText;
    if (stack && stack->is_string() && !stack->get_string().empty()) stackText = stack->get_string();
    store::logError(ctx.store, source->get_string(), message->get_string(), stackText);
    return api::ok();
  });

  // The error log card: the entries, their number and the newest as single lines.
  registry.add("errors.read", [](api::Context& ctx, const JsonObject&) -> Json {
    JsonArray log = store::readErrorLog(ctx.store);
    JsonArray recent;
    // The log comes newest first, so the first five objects are the newest. Entries that are not
    // objects are skipped here but still counted.
    for (const auto& e : log) {
      if (recent.size() == kRecentErrors) break;
      if (e.is_object()) recent.push_back(Json(store::errorLogLine(e.get_object())));
    }
    // Taken before log is moved into the reply, after which its size could no longer be relied on.
    std::size_t count = log.size();
    return api::ok(JsonObject{{"entries", std::move(log)},
                              {"count", count},
                              {"countText", i18n::formatNumber(static_cast<double>(count))},
                              {"recent", std::move(recent)}});
  });

  registry.add("errors.clear", [](api::Context& ctx, const JsonObject&) -> Json {
    store::clearErrorLog(ctx.store);
    // Success is judged by reading the log again: any entry left over turns the reply into a
    // failure.
    if (!store::readErrorLog(ctx.store).empty()) return api::fail(i18n::t("common.error"));
    return api::ok();
  });

  // The text of the file the page saves as veldo-errors.log.
  registry.add("errors.download", [](api::Context& ctx, const JsonObject&) -> Json {
    return api::ok(JsonObject{{"text", store::errorLogText(store::readErrorLog(ctx.store))}});
  });
}

}  // namespace veldo::shell
