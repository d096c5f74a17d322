/*
 * Joins the modules' operations into one registry and supplies the operation a page calls to
 * start. Registration only hands each module the registry; the boot handler runs later, on each
 * "app.boot" call. That handler first resets the lock and undo state, then answers with the name,
 * version and language the page draws with.
 */
#include "core/api/app_api.hpp"

#include "accounting/accounting_api.hpp"
#include "core/i18n/i18n_api.hpp"
#include "core/i18n/lang_store.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/locks_api.hpp"
#include "core/locks/session.hpp"
#include "core/settings/data_health_api.hpp"
#include "core/settings/settings_api.hpp"
#include "core/shell/release_api.hpp"
#include "core/shell/screens_api.hpp"
#include "core/shell/shell_api.hpp"
#include "core/store/store_api.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/campaigns_api.hpp"
#include "crm/club_api.hpp"
#include "crm/tools_api.hpp"
#include "sales/documents_api.hpp"
#include "stock/inventory_api.hpp"
#include "stock/products_api.hpp"
#include "stock/transactions_api.hpp"

namespace veldo::api {

void registerAppApi(Registry& registry) {
  // Not a pure query: each call locks again and drops the undo history, so calling it in the
  // middle of a session would lose the user's undo steps.
  registry.add("app.boot", [](Context& ctx, const JsonObject&) -> Json {
    locks::onInterfaceStart(ctx);  // a new or reloaded page starts locked when a PIN exists
    undo::clearUndo(ctx);          // and with nothing to undo: it may show another workspace
    // Read once, so the language code and the writing direction in one reply agree.
    auto lang = i18n::currentLang();
    return ok(JsonObject{
        {"name", i18n::t("app.title")},
        {"version", VELDO_VERSION},
        {"versionText", i18n::localDigits(std::string_view(VELDO_VERSION))},
        {"lang", i18n::langCode(lang)},
        {"dir", i18n::isRtl(lang) ? "rtl" : "ltr"},
        {"languageChosen", i18n::languageChosen(ctx.store)},
    });
  });
}

// The registry is passed by reference and filled in place, so this has to run before operations
// are called through it.
void registerAllApis(Registry& registry) {
  registerAppApi(registry);
  i18n::registerI18nApi(registry);
  store::registerStoreApi(registry);
  shell::registerShellApi(registry);
  settings::registerSettingsApi(registry);
  shell::registerScreensApi(registry);
  shell::registerReleaseApi(registry);
  sales::registerDocumentsApi(registry);
  settings::registerDataHealthApi(registry);
  undo::registerUndoApi(registry);
  locks::registerLocksApi(registry);
  stock::registerProductsApi(registry);
  stock::registerTransactionsApi(registry);
  stock::registerInventoryApi(registry);
  accounting::registerAccountingApi(registry);
  crm::registerCampaignsApi(registry);
  crm::registerClubApi(registry);
  crm::registerToolsApi(registry);
}

}  // namespace veldo::api
