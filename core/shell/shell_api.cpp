#include "core/shell/shell_api.hpp"

#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/shell/clock.hpp"
#include "core/shell/menu_badges.hpp"
#include "core/store/error_log.hpp"

namespace veldo::shell {

bool isPageErrorSource(std::string_view source) { return source == "render"; }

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
    const auto* source = body.if_contains("source");
    if (!source || !source->is_string() || !isPageErrorSource(source->get_string()))
      return api::fail(i18n::t("errors.forbidden"));
    const auto* message = body.if_contains("message");
    const auto* stack = body.if_contains("stack");
    if (!message || !message->is_string() || message->get_string().empty())
      return api::fail(i18n::t("errors.badRequest"));
    if (stack && !stack->is_string() && !stack->is_null()) return api::fail(i18n::t("errors.badRequest"));

    std::optional<std::string_view> stackText;
    if (stack && stack->is_string() && !stack->get_string().empty()) stackText = stack->get_string();
    store::logError(ctx.store, source->get_string(), message->get_string(), stackText);
    return api::ok();
  });
}

}  // namespace veldo::shell
