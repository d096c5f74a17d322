#include "core/shell/app_api.hpp"

#include "core/i18n/lang_store.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/session.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::shell {

void registerAppApi(api::Registry& registry) {
  registry.add("app.boot", [](api::Context& ctx, const JsonObject&) -> Json {
    locks::onInterfaceStart(ctx);  // a new or reloaded page starts locked when a PIN exists
    undo::clearUndo(ctx);          // and with nothing to undo: it may show another workspace
    auto lang = i18n::currentLang();
    return api::ok(JsonObject{
        {"name", i18n::t("app.title")},
        {"version", VELDO_VERSION},
        {"versionText", i18n::localDigits(std::string_view(VELDO_VERSION))},
        {"lang", i18n::langCode(lang)},
        {"dir", i18n::isRtl(lang) ? "rtl" : "ltr"},
        {"languageChosen", i18n::languageChosen(ctx.store)},
    });
  });
}

}  // namespace veldo::shell
