/*
 * Decides whether a club read or change is refused, and saves member edits as one batch with an
 * undo entry. A refusal is a finished reply for the caller to return; an empty optional lets the
 * operation go on.
 */
#include "crm/club_access.hpp"

#include "accounting/customer_numbers.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/access.hpp"
#include "core/store/stage_list.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::crm {

std::optional<Json> refuseRead(api::Context& ctx) {
  if (auto r = locks::refuseSeller(ctx)) return r;
  return locks::refuseSection(ctx, "persons");
}

std::optional<Json> refuseChange(api::Context& ctx) {
  // The viewer check goes first, so a viewer who tries a change gets the viewer refusal even when
  // the persons section is locked too.
  if (auto r = locks::refuseViewer(ctx)) return r;
  return refuseRead(ctx);
}

Json saveMemberEdit(api::Context& ctx, const JsonArray& before, JsonArray after) {
  // Numbers are assigned before staging, so that they are part of what is compared with `before`
  // and written.
  after = accounting::renumberCustomers(std::move(after));
  undo::pushUndo(ctx, i18n::t("undoOps.personEdit"));
  store::Batch batch(ctx.store);
  store::stageList(batch, ctx.store, "persons", before, std::move(after));
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(JsonObject{{"message", i18n::t("club.saved")}});
}

}  // namespace veldo::crm
