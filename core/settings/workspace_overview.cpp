/*
 * Walks every workspace's product records, adding up their stock, then turns the result into JSON
 * with formatted texts. The figures are computed afresh from the store on each call, so the cost
 * grows with the number of products.
 */
#include "core/settings/workspace_overview.hpp"

#include "core/i18n/numbers.hpp"
#include "core/settings/record_stock.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"

namespace veldo::settings {

WorkspaceOverview workspaceOverview(store::Store& store) {
  WorkspaceOverview out;
  std::string current = store::currentWorkspace(store);
  for (const auto& ws : store::listWorkspaces(store)) {
    WorkspaceRow row{ws.id, store::workspaceShownName(ws), ws.id == current};
    std::string key = store::workspaceKey(ws.id, "products");
    row.products = store.recordCount(key);
    double sum = 0;
    store.forEachRecordText(key, [&](std::string_view, std::string_view text) {
      // A record without a numeric stock adds nothing here but is still included in the product
      // count.
      if (auto stock = stockOfRecordText(text)) sum += *stock;
      return true;
    });
    row.stock = i18n::roundTo(sum, 3);
    // The unrounded sum goes into the total. Adding rounded rows could drift: two rows of 0.0004
    // each show 0, yet together make 0.0008, which rounds to 0.001.
    out.totalStock += sum;
    out.rows.push_back(std::move(row));
  }
  out.totalStock = i18n::roundTo(out.totalStock, 3);
  return out;
}

JsonObject toJson(const WorkspaceOverview& overview) {
  JsonArray rows;
  for (const auto& r : overview.rows) {
    rows.push_back(JsonObject{
        {"id", r.id},
        {"name", r.name},
        {"current", r.current},
        {"products", r.products},
        {"stock", r.stock},
        {"productsText", i18n::formatNumber(static_cast<double>(r.products))},
        {"stockText", i18n::formatQty(r.stock)},
    });
  }
  return JsonObject{{"rows", std::move(rows)},
                    {"totalStock", overview.totalStock},
                    {"totalText", i18n::formatQty(overview.totalStock)}};
}

}  // namespace veldo::settings
