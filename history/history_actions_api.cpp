/*
 * Serves the four API operations that change past stock movements: edit, delete, return to stock
 * and refund. Each one asks the lock first, then finds the record by the id in the request within
 * the current workspace. The stock and refund rules work out the result in memory, and the changes
 * are staged in one batch that api::committed receives at the end. The undo step is pushed after
 * the last refusal and before the changes are staged, so a refused request leaves no undo entry
 * behind.
 */
#include "history/history_actions_api.hpp"

#include "core/api/body_fields.hpp"
#include "core/api/commit_reply.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/records/transaction.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "history/refunds.hpp"
#include "stock/stock_rules.hpp"
#include "stock/stock_store.hpp"

namespace veldo::history {

namespace {

// The history changes stock, so it sits behind the inventory's lock as stock.* does.
constexpr std::string_view kSection = "inventory";

// Holds the reply to send back when the change is refused, and is empty when the operation may go
// on. The operations call it before reading any record.
std::optional<Json> refuseChange(api::Context& ctx) { return locks::refuseChange(ctx, kSection); }

// The record is empty when the lookup finds none, so callers must test it before dereferencing.
// The workspace id is kept beside it so that later loads and writes use the workspace the record
// came from.
struct Target {
  std::string wid;
  std::optional<JsonObject> record;
};

Target target(api::Context& ctx, const JsonObject& body) {
  Target t{store::currentWorkspace(ctx.store), std::nullopt};
  t.record = ctx.store.getRecord(store::workspaceKey(t.wid, "transactions"), jsonString(body, "id"));
  return t;
}

// The stock side of a take-back: the products, the changed sale in its place and the
// new entry at the front.
void stageTakeBack(store::Batch& batch, std::string_view wid, const TakeBackResult& r) {
  std::string productsKey = store::workspaceKey(wid, "products");
  for (const auto& p : r.products) batch.put(productsKey, p);
  std::string txKey = store::workspaceKey(wid, "transactions");
  batch.put(txKey, r.sale);
  // An empty entry means the result carries no new movement, so nothing is added to the list.
  if (!r.entry.empty()) batch.put(txKey, r.entry, store::Place::Front);
}

Json editOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  Target t = target(ctx, body);
  // The presence test comes first because readTransaction needs a record to read.
  if (t.record && records::readTransaction(*t.record).refunded) return api::fail(i18n::t("errors.refundAlready"));
  // A missing record is not refused here, unlike in the other operations: it goes on as a null
  // pointer with an empty table, and the reply then depends on the result of editTransaction.
  stock::ProductTable products =
      t.record ? stock::loadMovementProducts(ctx.store, t.wid, jsonString(*t.record, "productId"), &*t.record)
               : stock::ProductTable();
  stock::EditInput in;
  in.qty = api::bodyQuantity(body, "qty");
  in.jalaliDate = std::string(jsonString(body, "jalaliDate"));
  in.description = api::bodyNote(body, "description");
  // Opened before the rules run because they take the batch's time; an early return below simply
  // drops it with nothing staged.
  store::Batch batch(ctx.store);
  stock::StockResult r = stock::editTransaction(products, t.record ? &*t.record : nullptr, in, batch.time());
  if (!r.ok) return api::fail(r.error);
  // Must stay below the check of r.ok, or a failed edit would leave an undo step for a change that
  // never happened.
  undo::pushUndo(ctx, i18n::t("undoOps.txnEdit"));
  stock::stageMovement(batch, t.wid, r, false, "", "");
  return api::committed(batch, JsonObject{{"message", i18n::t("history.editSaved")}});
}

// From the history list or from the outflows: the same deletion, its own label and toast.
Json deleteOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  bool outs = jsonString(body, "from") == "outs";
  Target t = target(ctx, body);
  if (!t.record) return api::fail(i18n::t("errors.noRecord"));
  store::Batch batch(ctx.store);
  undo::pushUndo(ctx, i18n::t(outs ? "undoOps.archiveDelete" : "undoOps.txnDelete"));
  // Returns no result to check, which is why the undo step can be pushed as soon as the record is
  // known to exist.
  stock::deleteTransaction(batch, ctx.store, t.wid, jsonString(*t.record, "id"));
  return api::committed(batch, JsonObject{{"message", i18n::t(outs ? "archive.deleted" : "history.deleted")}});
}

Json returnOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  Target t = target(ctx, body);
  if (!t.record) return api::fail(i18n::t("errors.noRecord"));
  stock::ProductTable products =
      stock::loadMovementProducts(ctx.store, t.wid, jsonString(*t.record, "productId"), &*t.record);
  store::Batch batch(ctx.store);
  TakeBackResult r = returnToStock(products, *t.record, batch.time());
  if (!r.ok) return api::fail(r.error);
  undo::pushUndo(ctx, i18n::t("undoOps.archiveBack"));
  stageTakeBack(batch, t.wid, r);
  // The message starts with the quantity from the result, not with a number from the request.
  return api::committed(batch, JsonObject{{"message", i18n::formatQty(r.qty) + " " + i18n::t("archive.backOk")}});
}

Json refundOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  Target t = target(ctx, body);
  if (!t.record) return api::fail(i18n::t("errors.noRecord"));
  // With "check" set the request only asks whether a refund is possible: it answers from the
  // record alone and returns before products are loaded, an undo step is pushed or a batch is
  // opened.
  if (api::bodyFlag(body, "check")) {
    std::string refusal = refundRefusal(*t.record);
    return refusal.empty() ? api::ok(JsonObject{}) : api::fail(refusal);
  }
  // The sale names the product, account and person involved, so just the data for those is loaded
  // for refundSale.
  records::Transaction sale = records::readTransaction(*t.record);
  stock::ProductTable products = stock::loadMovementProducts(ctx.store, t.wid, sale.productId, &*t.record);
  JsonArray accounts = stock::loadAccount(ctx.store, t.wid, sale.money.accountId);
  JsonArray persons = stock::loadPersonFor(ctx.store, t.wid, sale.money.person);
  store::Batch batch(ctx.store);
  TakeBackResult r = refundSale(products, accounts, persons, *t.record, batch.time());
  if (!r.ok) return api::fail(r.error);
  undo::pushUndo(ctx, i18n::t("undoOps.archiveBack"));
  stageTakeBack(batch, t.wid, r);
  std::string accountsKey = store::workspaceKey(t.wid, "accounts");
  // Only the account the sale was booked on is written back; if no id matches, no account is
  // staged.
  for (const auto& a : r.accounts)
    if (a.is_object() && jsonString(a.get_object(), "id") == sale.money.accountId)
      batch.put(accountsKey, a.get_object());
  std::string personsKey = store::workspaceKey(t.wid, "persons");
  // Names are compared exactly after trimming the sale's side, so a sale holding a padded name
  // still finds its person. A blank name skips the loop, which keeps it from matching a person
  // record without a name.
  std::string_view person = i18n::trimSpace(sale.money.person);
  if (!person.empty())
    for (const auto& p : r.persons)
      if (p.is_object() && jsonString(p.get_object(), "name") == person) batch.put(personsKey, p.get_object());
  return api::committed(batch, JsonObject{{"message", i18n::t("archive.refundOk")}});
}

}  // namespace

void registerHistoryActions(api::Registry& registry) {
  registry.add("history.edit", editOp);
  registry.add("history.delete", deleteOp);
  registry.add("history.returnToStock", returnOp);
  registry.add("history.refund", refundOp);
}

}  // namespace veldo::history
