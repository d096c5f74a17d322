/*
 * Handles the stock operations a page can call: entry, edit, deletion, day figures, restock count
 * and the move between warehouses. An entry or edit loads its records, lets a rule function work
 * out a StockResult, and stages that result into a batch which goes to api::committed with the
 * reply. Deletion checks that the record exists and stages straight into its batch, while a move
 * leaves the writing to moveStock. The handlers with a batch push undo after their own checks and
 * before the batch is handed over.
 */
#include "stock/transactions_api.hpp"

#include <cmath>

#include "core/api/body_fields.hpp"
#include "core/api/commit_reply.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "stock/inventory_api.hpp"
#include "stock/product_store.hpp"
#include "stock/stock_figures.hpp"
#include "stock/stock_rules.hpp"
#include "stock/stock_store.hpp"

namespace veldo::stock {

namespace {

constexpr std::string_view kSection = "inventory";

// The first step of the handlers that write (inOp, editOp, deleteOp, moveOp): a returned value is
// the finished refusal and is sent as it is. statsOp and moveFormOp only read, so they ask
// locks::refuseSection instead.
std::optional<Json> refuseChange(api::Context& ctx) { return locks::refuseChange(ctx, kSection); }

// The money fields of a movement: the account and the person it names.
struct MoneyParties {
  JsonArray accounts, persons;
  std::string accountId, person;
};

// Without money in the input everything stays empty and no account or person is loaded. A typed
// person wins over `fallback`, but only after trimming: two spaces trim to nothing, so an entry
// for a product whose seller is Golestan then names Golestan.
MoneyParties partiesOf(api::Context& ctx, const std::string& wid, const MovementInput& in, std::string_view fallback) {
  MoneyParties m;
  if (!in.money) return m;
  m.accountId = in.money->accountId;
  m.person = std::string(i18n::trimSpace(in.money->person));
  if (m.person.empty()) m.person = std::string(i18n::trimSpace(fallback));
  m.accounts = loadAccount(ctx.store, wid, m.accountId);
  m.persons = loadPersonFor(ctx.store, wid, m.person);
  return m;
}

Json inOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  MovementInput in = parseMovementInput(body);
  ProductTable products = loadMovementProducts(ctx.store, wid, in.productId);
  const Product* p = products.find(in.productId);
  // An unknown product leaves p null; the fallback is then empty and stockIn is left to judge a
  // table without that product.
  MoneyParties parties = partiesOf(ctx, wid, in, p ? p->seller : "");
  store::Batch batch(ctx.store);
  StockResult r = stockIn(products, parties.accounts, parties.persons, in, batch.time());
  if (!r.ok) return api::fail(r.error);
  // Only an accepted entry gets here, so a refused one adds no undo step.
  undo::pushUndo(ctx, i18n::t("undoOps.entry"));
  stageMovement(batch, wid, r, true, parties.accountId, parties.person);
  return api::committed(batch,
                        JsonObject{{"id", jsonString(r.transaction, "id")}, {"message", i18n::t("inventory.inOk")}});
}

Json editOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  // An unknown id leaves `record` empty. The product table is then empty too, and editTransaction
  // gets a null record and decides the answer.
  auto record = ctx.store.getRecord(store::workspaceKey(wid, "transactions"), jsonString(body, "id"));
  // The product comes from the stored movement, so a productId in the body has no effect on an
  // edit.
  ProductTable products =
      record ? loadMovementProducts(ctx.store, wid, jsonString(*record, "productId"), &*record) : ProductTable();
  EditInput in;
  in.qty = api::bodyQuantity(body, "qty");
  in.jalaliDate = std::string(jsonString(body, "jalaliDate"));
  in.description = api::bodyNote(body, "description");
  store::Batch batch(ctx.store);
  StockResult r = editTransaction(products, record ? &*record : nullptr, in, batch.time());
  if (!r.ok) return api::fail(r.error);
  undo::pushUndo(ctx, i18n::t("undoOps.txnEdit"));
  stageMovement(batch, wid, r, false, "", "");
  return api::committed(batch, JsonObject{{"message", i18n::t("inventory.txnEdited")}});
}

Json deleteOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  std::string_view id = jsonString(body, "id");
  // Checked before pushUndo: an unknown id ends here and leaves the undo list as it was.
  if (!ctx.store.getRecord(store::workspaceKey(wid, "transactions"), id)) return api::fail(i18n::t("errors.noRecord"));
  undo::pushUndo(ctx, i18n::t("undoOps.txnDelete"));
  store::Batch batch(ctx.store);
  deleteTransaction(batch, ctx.store, wid, id);
  return api::committed(batch, JsonObject{{"message", i18n::t("inventory.txnDeleted")}});
}

Json statsOp(api::Context& ctx, const JsonObject&) {
  if (auto r = locks::refuseSection(ctx, kSection)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  ProductTable products = loadProductTable(ctx.store, store::workspaceKey(wid, "products"));
  // Taken once and used for both the query and the figures, so a day change between the two calls
  // can't mix two dates.
  std::string today = i18n::todayJalali();
  // Only today's movements count, read from the running figures.
  StockStats s = stockStats(products.products(),
                            movementsSince(ctx.store, store::workspaceKey(wid, "transactions"), today), today);
  JsonObject reply{{"products", static_cast<std::int64_t>(s.products)},
                   {"totalStock", s.totalStock},
                   {"todayIn", s.todayIn},
                   {"todayOut", s.todayOut},
                   {"low", static_cast<std::int64_t>(s.low)},
                   {"restock", static_cast<std::int64_t>(restockCount(products.products()))}};
  // The key is left out for sellers, not sent as 0 or null, so a reader must test that it is
  // there.
  if (!locks::isSeller(ctx.store)) reply["inventoryValue"] = s.inventoryValue;
  return api::ok(std::move(reply));
}

Json restockOp(api::Context& ctx, const JsonObject&) {
  std::string wid = store::currentWorkspace(ctx.store);
  ProductTable products = loadProductTable(ctx.store, store::workspaceKey(wid, "products"));
  auto n = restockCount(products.products());
  return api::ok(JsonObject{{"count", static_cast<std::int64_t>(n)},
                            {"text", i18n::formatNumber(static_cast<double>(n)) + " " + i18n::t("app.lowBanner")}});
}

// The move card's product choices: the source's products with stock above 0, shown as
// name — supplier (stock). The warehouses and their totals come from workspaces.overview.
Json moveFormOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = locks::refuseSection(ctx, kSection)) return *r;
  std::string source(jsonString(body, "sourceId"));
  // The reply repeats the resolved id, so a page that sent none learns which warehouse the choices
  // belong to.
  if (source.empty()) source = store::currentWorkspace(ctx.store);
  JsonArray choices;
  ProductTable products = loadProductTable(ctx.store, store::workspaceKey(source, "products"));
  for (const auto& p : products.products())
    if (p.stock > 0)
      choices.emplace_back(
          JsonObject{{"id", p.id},
                     {"label", p.name + " — " + p.seller + " (" + i18n::formatQtyUnit(p.stock, p.unit) + ")"}});
  return api::ok(JsonObject{{"sourceId", source}, {"products", std::move(choices)}});
}

Json moveOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string source(jsonString(body, "sourceId")), target(jsonString(body, "targetId"));
  std::string sourceName, targetName;
  // An id that matches no warehouse leaves its name empty, which the check below takes as unknown.
  for (const auto& w : store::listWorkspaces(ctx.store)) {
    if (w.id == source) sourceName = w.name;
    if (w.id == target) targetName = w.name;
  }
  if (sourceName.empty() || targetName.empty() || source == target) return api::fail(i18n::t("settings.whMoveTitle"));
  std::vector<MoveLine> lines{{std::string(jsonString(body, "productId")), api::bodyQuantity(body, "qty")}};
  std::string error =
      moveStock(ctx.store, source, sourceName, target, targetName, lines, jsonString(body, "jalaliDate"));
  if (!error.empty()) return api::fail(error);
  // There is no batch here to hand to api::committed, so the revision is bumped directly, and only
  // after moveStock has returned an empty error.
  ctx.store.bumpDataRevision();
  return api::ok(JsonObject{{"message", i18n::t("settings.whMoveOk")}});
}

}  // namespace

void registerTransactionsApi(api::Registry& registry) {
  registry.add("stock.in", inOp);
  registry.add("stock.out", sell);  // the sale form's operation: one sale path
  registry.add("stock.edit", editOp);
  registry.add("stock.delete", deleteOp);
  registry.add("stock.stats", statsOp);
  registry.add("stock.restock", restockOp);
  registry.add("stock.moveForm", moveFormOp);
  registry.add("stock.move", moveOp);
}

}  // namespace veldo::stock
