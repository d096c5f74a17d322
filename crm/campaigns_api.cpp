/*
 * Answers the crm calls for stamp cards and coupons. Each handler first asks refuseRead or
 * refuseChange and returns the refusal if there is one. Handlers that change a list load it, apply
 * the change to that copy, and write only the record concerned, in one batch, so a failed commit
 * leaves the store as it was. Coupon changes push an undo entry between the check and the batch;
 * stamp changes push none. The handlers keep no state between calls: the store is all they share.
 */
#include "crm/campaigns_api.hpp"

#include <algorithm>

#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "accounting/reports.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/registry.hpp"
#include "core/base_api/store_api.hpp"
#include "core/i18n/collation.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/club_access.hpp"
#include "crm/club_query.hpp"
#include "crm/coupons.hpp"
#include "crm/stamps.hpp"

namespace veldo::crm {

namespace {

std::string key(api::Context& ctx, std::string_view name) { return store::storeKey(ctx.store, name); }

// Spaces around the name are cut off, so a name of spaces only counts as empty.
std::string name(const JsonObject& body) { return std::string(i18n::trimSpace(api::bodyName(body, "name"))); }

JsonObject message(std::string_view messageKey) { return JsonObject{{"message", i18n::t(messageKey)}}; }

JsonArray persons(api::Context& ctx) { return accounting::loadPersons(ctx.store.readList(key(ctx, "persons"))); }
JsonArray stamps(api::Context& ctx) { return loadStamps(ctx.store.readList(key(ctx, "stamps"))); }

// --- Stamp cards ---------------------------------------------------------------------

// Every person with its count, by count (most first) and then name; the search matches
// the name after normalizeText.
Json stampsView(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  int goal = stampGoal(ctx.store);
  JsonArray cards = stamps(ctx);
  std::string_view q = jsonString(body, "q");
  // Holds the name as its own copy, because the rows are used after the loop over the persons has
  // ended. The collation key is worked out once per person instead of at each comparison of the
  // sort.
  struct Row {
    std::string name, sortKey;
    int n;
  };
  std::vector<Row> rows;
  auto lang = i18n::currentLang();
  for (const auto& v : clubPersons(ctx.store)) {
    std::string n(jsonString(v.get_object(), "name"));
    if (!i18n::matchesSearch(n, q)) continue;
    rows.push_back({n, i18n::collationKey(n, lang), stampCount(cards, n)});
  }
  // The order uses the real count, not the capped one shown: with a goal of 10, a card with 12
  // stands above one with 10 although both show 10. The plain name decides when two collation keys
  // are equal, so the order does not vary from call to call.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.n != b.n) return a.n > b.n;
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    return a.name < b.name;
  });
  JsonArray out;
  for (const auto& r : rows) {
    // With a goal of 10, a count of 12 shows as 10 and is full; a count of 7 shows as 7 and is
    // not. A count can lie above the goal when the goal is lowered later.
    int shown = std::min(r.n, goal);
    out.push_back(JsonObject{{"name", r.name},
                             {"n", shown},
                             {"nText", i18n::localDigits(lang, double(shown))},
                             {"full", r.n >= goal}});
  }
  return api::ok(JsonObject{{"goal", goal}, {"goalText", i18n::localDigits(lang, double(goal))}, {"rows", out}});
}

// Writes the one card that changed; no undo entry for stamps.
Json writeCard(api::Context& ctx, const JsonArray& cards, std::string_view person, std::string_view messageKey) {
  // `cards` is the caller's copy with the change already made. The name is compared exactly, so
  // `person` must be spelled as on the card; with no match the batch stays empty.
  store::Batch batch(ctx.store);
  for (const auto& v : cards)
    if (jsonString(v.get_object(), "name") == person) batch.put(key(ctx, "stamps"), v.get_object());
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(message(messageKey));
}

Json stampAddOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string n = name(body);
  // Only a person in the list can get a stamp, so a mistyped name does not start a card that
  // belongs to nobody.
  if (n.empty() || !accounting::personNamed(persons(ctx), n)) return api::fail(i18n::t("crm.stampUnknown"));
  JsonArray cards = stamps(ctx);
  // addStamp changes `cards` in place, so this same list has to go on to writeCard. When it
  // returns false nothing is written.
  if (!addStamp(cards, n, stampGoal(ctx.store), i18n::nowIso())) return api::fail(i18n::t("crm.stampAtGoal"));
  return writeCard(ctx, cards, n, "crm.stampAdded");
}

Json stampResetOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string n = name(body);
  JsonArray cards = stamps(ctx);
  // When there was nothing to reset, the reply is the same success message and nothing is written,
  // so repeating the call gives no error. The name is not checked against the persons, unlike in
  // stampAddOp.
  if (!resetStamps(cards, n, i18n::nowIso())) return api::ok(message("crm.stampResetMsg"));
  return writeCard(ctx, cards, n, "crm.stampResetMsg");
}

// The reward text for a person and the message link to its phone: the page hands them
// to its messenger and then reports the result through crm.stampReward.
Json stampMsgOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  // The list needs a name of its own: `p` points into it and is used down to the reply, so a
  // temporary list would be gone too early.
  JsonArray list = persons(ctx);
  const JsonObject* p = accounting::personNamed(list, name(body));
  if (!p) return api::fail(i18n::t("crm.stampUnknown"));
  std::string text = i18n::fill(i18n::t("crm.stampMsg"), {{"n", jsonString(*p, "name")}});
  std::string_view phone = jsonString(*p, "phone");
  return api::ok(JsonObject{{"text", text},
                            {"phone", phone},
                            {"link", accounting::smsLink(phone, text, api::bodyFlag(body, "appleTouch"))}});
}

// After the reward message went out (sms, wa or copied): a note activity for the person
// and the card back to 0, in one batch. Any other result changes nothing.
Json stampRewardOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string_view sent = jsonString(body, "sent");
  // Checked before the store is read, so an unknown or missing result ends here with the card and
  // the activities untouched.
  if (sent != "sms" && sent != "wa" && sent != "copied") return api::fail(i18n::t("common.error"));
  std::string n = name(body);
  if (n.empty() || !accounting::personNamed(persons(ctx), n)) return api::fail(i18n::t("crm.stampUnknown"));
  JsonArray cards = stamps(ctx);
  // The count is checked again because it may have changed since the message was made. With a goal
  // of 10, the first report takes the card from 10 to 0; a repeated one finds 0, fails, and adds
  // no second note.
  if (stampCount(cards, n) < stampGoal(ctx.store)) return api::fail(i18n::t("common.error"));
  store::Batch batch(ctx.store);
  // The card and the activity take their time from the same batch, so both carry one moment.
  resetStamps(cards, n, batch.time());
  for (const auto& v : cards)
    if (jsonString(v.get_object(), "name") == n) batch.put(key(ctx, "stamps"), v.get_object());
  batch.put(key(ctx, "activities"),
            JsonObject{{"id", store::newId("act")},
                       {"person", n},
                       {"kind", "note"},
                       {"note", i18n::t("crm.stampLog")},
                       {"jalaliDate", i18n::todayJalali()},
                       {"createdAt", batch.time()}},
            store::Place::Back);
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(message("crm.stampRewardMsg"));
}

Json setStampGoalOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  const Json* v = body.if_contains("goal");
  // A missing goal becomes null, and a string is read through bodyNumber first. readStampGoal then
  // turns whichever it gets into the number to store.
  Json typed = v ? *v : Json(nullptr);
  if (typed.is_string()) typed = api::bodyNumber(body, "goal");
  int goal = readStampGoal(typed);
  // Only the preference is written; the cards stay as they are and are measured against the new
  // goal at the next view. A card with 8 stamps is not full at a goal of 10 and becomes full when
  // the goal is set to 8.
  if (!store::writePref(ctx, kStampGoalKey, goal)) return api::fail(i18n::t("common.error"));
  JsonObject reply = message("crm.stampGoalSaved");
  // The reply carries the goal as it was stored, not as it was typed.
  reply["goal"] = goal;
  return api::ok(std::move(reply));
}

// --- Coupons -------------------------------------------------------------------------

JsonArray coupons(api::Context& ctx) { return loadCoupons(ctx.store.readList(key(ctx, "coupons"))); }

Json couponsView(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  // The uses are gathered once for all coupons and then looked up by code for each one.
  const auto stats = clubCouponUses(ctx.store);
  auto lang = i18n::currentLang();
  JsonArray out;
  for (const auto& v : coupons(ctx)) {
    const JsonObject& c = v.get_object();
    std::string code(jsonString(c, "id"));
    // Any kind other than "pct" is shown as a fixed amount.
    bool pct = jsonString(c, "kind") == "pct";
    double value = accounting::moneyOf(c, "v"), cap = accounting::moneyOf(c, "cap");
    auto use = std::find_if(stats.begin(), stats.end(), [&](const CouponUse& u) { return u.code == code; });
    // A coupon with no recorded use is not in the list, so it gets an entry that holds only its
    // code.
    CouponUse u = use == stats.end() ? CouponUse{code} : *use;
    const Json* active = c.if_contains("active");
    std::string_view expires = jsonString(c, "expires");
    // A cap is shown only for a percentage coupon and only above 0. `active` is true only for a
    // stored boolean true; a missing value or another type reads as closed. A discount of 0 is
    // passed on as plain 0.0, because negating it would give -0.0.
    out.push_back(JsonObject{
        {"code", code},
        {"kind", pct ? "pct" : "amount"},
        {"v", accounting::moneyJson(value)},
        {"valueText", pct ? i18n::formatPercent(lang, value) : i18n::formatMoney(value)},
        {"capText", pct && cap > 0 ? i18n::formatMoney(cap) : std::string()},
        {"expires", expires},
        {"expiresText", expires.empty() ? std::string() : i18n::showDate(expires)},
        {"active", active && active->is_bool() && active->get_bool()},
        {"note", jsonString(c, "note")},
        {"uses", u.uses},
        {"usesText", i18n::localDigits(lang, double(u.uses))},
        {"salesText", i18n::formatMoney(u.sales)},
        // Money taken off, so written with its sign where the language puts it.
        {"discountText", i18n::formatMoney(u.discount > 0 ? -u.discount : 0.0)},
    });
  }
  return api::ok(JsonObject{{"coupons", out}});
}

Json couponAddOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  JsonArray list = coupons(ctx);
  // One moment for both the coupon and the batch, so the record's own times and the stamp of the
  // write agree.
  std::string now = i18n::nowIso();
  // No signed-in user exists yet, so the coupon carries no actor.
  if (auto e = addCoupon(list, parseCouponInput(body), "", now); !e.empty()) return api::fail(e);
  // Pushed after the coupon was accepted, so a refused one leaves no entry, and right before the
  // batch, whose commit confirms the entry or, if it fails, drops it.
  undo::pushUndo(ctx, i18n::t("crm.couponTitle"));
  store::Batch batch(ctx.store);
  batch.setTime(now);
  // Relies on addCoupon putting the new coupon at the end of the list; the reply's code is read
  // from the same place.
  batch.put(key(ctx, "coupons"), list.back().get_object(), store::Place::Back);
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  JsonObject reply = message("crm.cpSaved");
  reply["code"] = list.back().get_object().at("id");
  return api::ok(std::move(reply));
}

Json couponActiveOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  JsonArray list = coupons(ctx);
  bool active = api::bodyFlag(body, "active");
  std::string now = i18n::nowIso();
  std::string_view code = jsonString(body, "code");
  // An error ends the call before the undo push, with nothing written.
  if (auto e = setCouponActive(list, code, active, now); !e.empty()) return api::fail(e);
  undo::pushUndo(ctx, i18n::t("crm.couponTitle"));
  store::Batch batch(ctx.store);
  batch.setTime(now);
  // The coupon is looked up again in the changed list and used without a null check, which relies
  // on setCouponActive returning an error for a code that names no coupon.
  batch.put(key(ctx, "coupons"), *couponNamed(list, code));
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(message(active ? "crm.cpOpenedMsg" : "crm.cpClosedMsg"));
}

Json couponDeleteOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  JsonArray list = coupons(ctx);
  // The code has to be in its stored form here, because the removal and the tombstone below both
  // use it as the record's identity.
  std::string code = normalizeCouponCode(jsonString(body, "code"));
  // Serves as the check that the coupon can be deleted. The shortened list is not written back;
  // the batch removes the record by its code.
  if (auto e = deleteCoupon(list, code); !e.empty()) return api::fail(e);
  undo::pushUndo(ctx, i18n::t("crm.couponTitle"));
  store::Batch batch(ctx.store);
  batch.remove(key(ctx, "coupons"), code);
  // The tombstone goes into the same batch as the removal, so that other devices delete the coupon
  // too. An undo of this change withdraws it again.
  store::addTombstone(batch, store::currentWorkspace(ctx.store), "coupons", code, batch.time());
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(message("common.deleted"));
}

Json couponCodeOp(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseChange(ctx)) return *r;
  JsonArray list = coupons(ctx);
  std::string code = randomCouponCode();
  // Draws at most six codes, the first and five more while the code is taken, so the loop ends
  // even when many codes are in use. Nothing is written, so the code is a proposal and is not held
  // for the caller.
  for (int i = 0; i < 5 && couponNamed(list, code); ++i) code = randomCouponCode();
  return api::ok(JsonObject{{"code", code}});
}

}  // namespace

// The handlers are local to this source, so these registrations are the only way to reach them,
// and a handler left out here cannot be called.
void registerCampaignsApi(api::Registry& registry) {
  registry.add("crm.stamps", stampsView);
  registry.add("crm.stampAdd", stampAddOp);
  registry.add("crm.stampReset", stampResetOp);
  registry.add("crm.stampMsg", stampMsgOp);
  registry.add("crm.stampReward", stampRewardOp);
  registry.add("crm.setStampGoal", setStampGoalOp);
  registry.add("crm.coupons", couponsView);
  registry.add("crm.couponAdd", couponAddOp);
  registry.add("crm.couponActive", couponActiveOp);
  registry.add("crm.couponDelete", couponDeleteOp);
  registry.add("crm.couponCode", couponCodeOp);
}

}  // namespace veldo::crm
