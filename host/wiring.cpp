/*
 * Joins the feature modules to the core. programWiring packs four start-up steps into one
 * api::ProgramWiring and runs none of them itself; the program calls them later. keepModuleFigures
 * needs just the opened store, while registerModules fills the registry it is given and also calls
 * functions that take no registry, whose entries end up elsewhere. A new module gets its lines in
 * one or both of these two functions.
 */
#include "host/wiring.hpp"

#include "accounting/accounting_api.hpp"
#include "accounting/books_figures.hpp"
#include "accounting/cheque_figures.hpp"
#include "accounting/home_cards.hpp"
#include "accounting/palette_sources.hpp"
#include "accounting/person_health.hpp"
#include "cloud/server_url.hpp"
#include "core/base_api/i18n_api.hpp"
#include "core/base_api/store_api.hpp"
#include "core/locks/locks_api.hpp"
#include "core/settings/data_health_api.hpp"
#include "core/settings/settings_api.hpp"
#include "core/settings/settings_record.hpp"
#include "core/shell/app_api.hpp"
#include "core/shell/release_api.hpp"
#include "core/shell/screens_api.hpp"
#include "core/shell/shell_api.hpp"
#include "core/store/error_log.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/campaigns_api.hpp"
#include "crm/club_api.hpp"
#include "crm/club_digest.hpp"
#include "crm/tools_api.hpp"
#include "history/history_api.hpp"
#include "history/history_figures.hpp"
#include "history/palette_sources.hpp"
#include "sales/documents_api.hpp"
#include "sales/shop_api.hpp"
#include "stock/home_cards.hpp"
#include "stock/inventory_api.hpp"
#include "stock/invoice_api.hpp"
#include "stock/palette_sources.hpp"
#include "stock/plan_goods.hpp"
#include "stock/products_api.hpp"
#include "stock/stock_figures.hpp"
#include "stock/stock_health.hpp"
#include "stock/transactions_api.hpp"

namespace veldo::host {

bool keepModuleFigures(store::Store& store) {
  // A module whose running figures live in the store starts its keeper here, one line
  // each: the figures the views read, made from the records when the file has none.
  // A keeper that cannot start is logged, and the program runs on without it.
  bool all = true;
  // The keeper has already run when this body is entered, since its result is the argument. One
  // failure therefore never skips the keepers after it: if books fails and the others start, all
  // five are tried, one error is logged and the result is false.
  auto kept = [&](bool ok, std::string_view module) {
    if (!ok) store::logError(store, module, "figures not kept");
    all = all && ok;
  };
  kept(crm::keepClubFigures(store), "club");
  kept(accounting::keepBooksFigures(store), "books");
  kept(accounting::keepChequeFigures(store), "cheques");
  kept(stock::keepStockFigures(store), "stock");
  kept(history::keepHistoryFigures(store), "history");
  return all;
}

void registerModules(api::Registry& registry) {
  // The core's own operations.
  shell::registerAppApi(registry);
  i18n::registerI18nApi(registry);
  store::registerStoreApi(registry);
  shell::registerShellApi(registry);
  settings::registerSettingsApi(registry);
  shell::registerScreensApi(registry);
  shell::registerReleaseApi(registry);
  settings::registerDataHealthApi(registry);
  undo::registerUndoApi(registry);
  locks::registerLocksApi(registry);

  // The feature modules: their operations, then what they add to the shell's lists.
  sales::registerDocumentsApi(registry);
  sales::registerShopApi(registry);
  stock::registerProductsApi(registry);
  stock::registerTransactionsApi(registry);
  stock::registerInventoryApi(registry);
  stock::registerInvoiceApi(registry);
  stock::registerStockHealth(registry);
  // The add calls take no registry, so a second registerModules run with a fresh registry would
  // still repeat them.
  stock::addPaletteSources();
  stock::addHomeCards();
  stock::addPlanGoods();
  stock::addBadgeSources();
  accounting::registerAccountingApi(registry);
  accounting::registerPersonHealth(registry);
  accounting::addPaletteSources();
  accounting::addHomeCards();
  crm::registerCampaignsApi(registry);
  crm::registerClubApi(registry);
  crm::registerToolsApi(registry);
  history::registerHistoryApi(registry);
  history::addPaletteSources();
  // The shell belongs to the core, which knows no module, so the cloud part is handed to it here,
  // ahead of the release check that starts last.
  shell::setReleaseServer(cloud::serverBase);
}

api::ProgramWiring programWiring(std::function<void(api::Registry&, api::CoreLoop&)> hostOps) {
  // Designated initializers must follow the order in which api::ProgramWiring declares its fields,
  // so these entries cannot be reordered freely.
  return api::ProgramWiring{
      .keepFigures = keepModuleFigures,
      .startUp = settings::startSettings,
      .registerOps =
          [hostOps = std::move(hostOps)](api::Registry& registry, api::CoreLoop& loop) {
            // Calling an empty std::function throws std::bad_function_call, hence the test. The
            // closure owns hostOps, so the caller need not keep its own copy alive.
            if (hostOps) hostOps(registry, loop);
            registerModules(registry);
          },
      .started = shell::startReleaseCheck,
  };
}

}  // namespace veldo::host
