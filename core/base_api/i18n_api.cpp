/*
 * Registers the calls through which pages read and change the language and currency. Each handler
 * checks its input first, then writes to the store, and builds its reply from the result; a
 * refused value or a failed write returns a translated error instead. Only a language change
 * publishes an event.
 */
#include "core/base_api/i18n_api.hpp"

#include "core/api/events.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/lang_store.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"

namespace veldo::i18n {
namespace {

std::string_view dirOf(Lang lang) { return isRtl(lang) ? "rtl" : "ltr"; }

JsonArray currencyList(Lang lang) {
  JsonArray out;
  for (const Currency& c : currencies())
    out.push_back(JsonObject{{"code", c.code}, {"symbol", c.symbol}, {"name", currencyName(c.code, lang)}});
  return out;
}

}  // namespace

void registerI18nApi(api::Registry& registry) {
  registry.add("i18n.catalog", [](api::Context& ctx, const JsonObject&) -> Json {
    Lang lang = currentLang();
    return api::ok(JsonObject{
        {"lang", langCode(lang)},
        {"dir", dirOf(lang)},
        {"langChosen", languageChosen(ctx.store)},
        {"catalog", catalog(lang)},
        {"currency", currentCurrency()},
        {"currencies", currencyList(lang)},
    });
  });

  registry.add("i18n.setLang", [](api::Context& ctx, const JsonObject& body) -> Json {
    auto lang = parseLang(jsonString(body, "lang"));
    if (!lang) return api::fail(t("errors.badRequest"));
    // Must succeed before the reload is published: pages that reloaded after a failed write would
    // fetch the old catalog again.
    if (!setLang(ctx.store, *lang)) return api::fail(t("errors.generic"));
    ctx.events.publish("reload", JsonObject{});
    return api::ok(JsonObject{{"lang", langCode(*lang)}, {"dir", dirOf(*lang)}});
  });

  registry.add("i18n.setCurrency", [](api::Context& ctx, const JsonObject& body) -> Json {
    std::string_view code = jsonString(body, "code");
    // Unknown codes stop here and never reach the store, which tells a bad request apart from a
    // failed write, reported as errors.generic.
    if (!findCurrency(code)) return api::fail(t("errors.badRequest"));
    if (!setCurrency(ctx.store, code)) return api::fail(t("errors.generic"));
    return api::ok(JsonObject{{"currency", code}});
  });

  registry.add("i18n.today", [](api::Context&, const JsonObject&) -> Json {
    return api::ok(JsonObject{{"today", todayJalali()}, {"text", todayText()}});
  });
}

}  // namespace veldo::i18n
