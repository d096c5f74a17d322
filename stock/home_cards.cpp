/*
 * Builds the stock's cards for the home page and its menu badges from the current catalog, the
 * movement figures and today's records. The two add functions register the sources with the shell,
 * which hands each one the store when it wants a card or a count. Each source then reads the
 * current state afresh and keeps nothing between calls. Two measures of shortage run side by side:
 * isLowStock picks the rows of the low-stock list, while restockCount feeds the notices and the
 * badges, and the two can differ for the same products.
 */
#include "stock/home_cards.hpp"

#include "accounting/home_cards.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/locks/access.hpp"
#include "core/shell/home_cards.hpp"
#include "core/shell/menu_badges.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "stock/inventory_rules.hpp"
#include "stock/product_store.hpp"
#include "stock/stock_figures.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::stock {

namespace {

// Limits the rows of the low-stock card, not its count.
constexpr std::size_t kCardRows = 5;

// Callers that use the table over several statements hold this pointer, which keeps the index
// alive meanwhile.
std::shared_ptr<const ProductIndex> currentCatalog(store::Store& store) {
  return productCatalog(store, store::storeKey(store, "products"));
}

// Today's records, through the (list, day) index.
std::vector<records::Transaction> todaysRecords(store::Store& store, std::string_view today) {
  std::vector<records::Transaction> out;
  auto q = store.query("SELECT r.text FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1 AND r.day = ?2");
  // A query that cannot be prepared gives an empty day, so the card shows zeros instead of
  // failing.
  if (!q.valid()) return out;
  std::string key = store::storeKey(store, "transactions");
  q.bind(1, std::string_view(key)).bind(2, today);
  // A record that does not parse is skipped and the rest of the day still counts.
  while (q.step())
    if (auto t = records::parseTransaction(q.columnText(0))) out.push_back(std::move(*t));
  return out;
}

JsonObject tile(std::string_view labelKey, std::string value, std::string_view tone = "") {
  JsonObject t{{"label", i18n::t(labelKey)}, {"value", std::move(value)}};
  if (!tone.empty()) t["tone"] = tone;
  return t;
}

Json statsCard(store::Store& store) {
  auto index = currentCatalog(store);
  // Taken once, so that the movements read and the day they are summed for cannot fall on
  // different dates around midnight.
  std::string today = i18n::todayJalali();
  StockStats s = stockStats(index->table().products(),
                            movementsSince(store, store::storeKey(store, "transactions"), today), today);
  JsonArray tiles{
      tile("inventory.statsProducts", i18n::formatNumber(static_cast<double>(s.products))),
      tile("inventory.statsTotal", i18n::formatQty(s.totalStock)),
      tile("inventory.statsInToday", i18n::formatQty(s.todayIn)),
      tile("inventory.statsOutToday", i18n::formatQty(s.todayOut)),
      tile("inventory.statsLow", i18n::formatNumber(static_cast<double>(s.low)), s.low > 0 ? "danger" : "")};
  return JsonObject{{"title", i18n::t("inventory.statsProducts")}, {"tiles", std::move(tiles)}};
}

Json todayCard(store::Store& store) {
  auto index = currentCatalog(store);
  TodayFigures f = todayFigures(todaysRecords(store, i18n::todayJalali()), index->table());
  JsonArray tiles{tile("inventory.statsOutToday", i18n::formatQty(f.itemsOut))};
  // Sellers see neither the takings nor the profit.
  if (!locks::isSeller(store)) {
    tiles.push_back(tile("accounting.sales", i18n::formatMoneyCompact(f.sales)));
    tiles.push_back(tile("accounting.profit", i18n::formatMoneyCompact(f.profit), f.profit < 0 ? "danger" : ""));
  }
  return JsonObject{{"title", i18n::t("home.todayTitle")},
                    {"tiles", std::move(tiles)},
                    {"link", JsonObject{{"page", "inventory"}, {"label", i18n::t("home.quickInOut")}}}};
}

// Makes one row per kind of notice, however many items the kind has: 4 cheques and 2 settlements
// give two rows and a count of 2. The conditions match those in noticeKinds, which feeds the Home
// badge; change both together or the badge and the card will disagree.
Json notifCard(store::Store& store) {
  JsonArray rows;
  auto notices = accounting::accountingNotices(store);
  if (notices.cheques > 0)
    rows.push_back(JsonObject{
        {"label",
         i18n::fill(i18n::t("home.notifCheques"), {{"n", i18n::formatNumber(static_cast<double>(notices.cheques))}})},
        {"go", JsonObject{{"page", "accounting"}, {"tab", "cheques"}, {"label", i18n::t("home.manageCheques")}}}});
  std::size_t dues = notices.dues;
  if (dues > 0)
    rows.push_back(JsonObject{
        {"label", i18n::fill(i18n::t("home.notifDues"), {{"n", i18n::formatNumber(static_cast<double>(dues))}})},
        {"go", JsonObject{{"page", "accounting"}, {"label", i18n::t("accounting.tabsPersons")}}}});
  std::size_t lows = restockCount(currentCatalog(store)->table().products());
  if (lows > 0)
    rows.push_back(JsonObject{
        {"label", i18n::fill(i18n::t("home.notifLows"), {{"n", i18n::formatNumber(static_cast<double>(lows))}})},
        {"go", JsonObject{{"page", "inventory"}, {"label", i18n::t("home.viewStock")}}}});
  // Taken before rows is moved into the card below.
  std::size_t count = rows.size();
  JsonObject card{
      {"title", i18n::t("home.notifTitle")},
      {"count", static_cast<std::int64_t>(count)},
      {"countText", i18n::formatNumber(static_cast<double>(count))},
      {"rows", std::move(rows)},
      {"empty", JsonObject{{"title", i18n::t("home.notifEmptyTitle")}, {"hint", i18n::t("home.notifEmptyHint")}}}};
  // Low stock is no reminder: the button shows only when there is one to put aside.
  if (notices.cheques + notices.dues > 0) card["dismiss"] = JsonObject{{"label", i18n::t("home.notifDismissAll")}};
  return card;
}

// Counts products to restock, not all that isLowStock marks: a product at zero stock with no
// minimum is listed on the card but does not raise this badge.
int inventoryBadge(store::Store& store) {
  return static_cast<int>(restockCount(currentCatalog(store)->table().products()));
}

}  // namespace

// Makes one pass, summing quantities, rounded sales and unrounded cost, and rounds the totals at
// the end. A dispatch of 2 at a unit cost of 100 sold for 500.005 adds 500.01 to the sales and 200
// to the cost, a profit of 300.01.
TodayFigures todayFigures(const std::vector<records::Transaction>& today, const ProductTable& products) {
  TodayFigures f;
  double cost = 0;
  for (const auto& t : today) {
    if (!t.isOut()) continue;
    f.itemsOut += t.qty;
    // Comes after the quantity is added, so a refunded dispatch still counts as gone out but
    // brings neither sales nor cost.
    if (t.refunded) continue;
    // Each amount is rounded before it is added, so the total equals the sum of the rounded
    // amounts.
    f.sales += i18n::round2(t.money.amount);
    // The whole table is passed because a recipe's cost comes from its ingredients. A product no
    // longer in the catalog adds no cost, so its full amount counts as profit.
    if (const Product* p = products.find(t.productId)) cost += t.qty * saleUnitCost(*p, products);
  }
  f.itemsOut = roundQty(f.itemsOut);
  f.sales = i18n::round2(f.sales);
  f.profit = i18n::round2(f.sales - cost);
  return f;
}

JsonObject lowsCard(const ProductTable& products) {
  JsonArray rows;
  std::size_t count = 0;
  for (const auto& p : products.products()) {
    if (!isLowStock(p)) continue;
    // Goes on counting past the last row instead of stopping: seven low products give five rows
    // and a count of 7.
    if (++count > kCardRows) continue;
    JsonObject row{{"label", p.name},
                   {"value", i18n::formatQtyUnit(p.stock, p.unit)},
                   {"go", JsonObject{{"page", "inventory"}, {"product", p.id}}}};
    // Without a minimum there is nothing to compare the stock with, so the row has no second line.
    if (p.minStock > 0) row["sub"] = i18n::t("products.minShort") + " " + i18n::formatQty(p.minStock);
    rows.push_back(std::move(row));
  }
  return JsonObject{
      {"title", i18n::t("home.lowsTitle")},
      {"count", static_cast<std::int64_t>(count)},
      {"countText", i18n::formatNumber(static_cast<double>(count))},
      {"rows", std::move(rows)},
      {"empty", JsonObject{{"title", i18n::t("home.lowsEmptyTitle")}, {"hint", i18n::t("home.lowsEmptyHint")}}},
      {"link", JsonObject{{"page", "history"}, {"label", i18n::t("home.quickHistory")}}}};
}

// Adds one for each kind present, whatever its size, under the same conditions as the rows of
// notifCard.
int noticeKinds(store::Store& store) {
  int kinds = 0;
  auto notices = accounting::accountingNotices(store);
  if (notices.cheques > 0) ++kinds;
  if (notices.dues > 0) ++kinds;
  if (inventoryBadge(store) > 0) ++kinds;
  return kinds;
}

// The names given here are the keys under which the home view lists the cards.
void addHomeCards() {
  shell::setHomeCardSource("stats", [](store::Store& s) -> std::optional<Json> { return statsCard(s); });
  shell::setHomeCardSource("today", [](store::Store& s) -> std::optional<Json> { return todayCard(s); });
  shell::setHomeCardSource("notif", [](store::Store& s) -> std::optional<Json> { return notifCard(s); });
  shell::setHomeCardSource(
      "lows", [](store::Store& s) -> std::optional<Json> { return Json(lowsCard(currentCatalog(s)->table())); });
}

// Inventory's badge counts products while Home's counts kinds of notice, so the two numbers need
// not agree.
void addBadgeSources() {
  shell::addBadgeSource({"inventory", inventoryBadge});
  shell::addBadgeSource({"home", noticeKinds});
}

}  // namespace veldo::stock
