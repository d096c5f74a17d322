/*
 * Answers the customer tool requests: finding and merging duplicates, suggesting and applying tags
 * and regions, and ordering a region's visits. Each handler first asks refuseRead or refuseChange
 * and returns that refusal as its reply; after that it reads lists from the store, leaves the
 * decisions to the merge, profile and route helpers, and shapes the result as JSON with display
 * texts. Workspace changes are worked out on copies or staged in a batch, so a refusal found on
 * the way writes nothing. The visit order is kept apart from them, as a device preference.
 */
#include "crm/tools_api.hpp"

#include <set>
#include <string>
#include <vector>

#include "accounting/customer_numbers.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/registry.hpp"
#include "core/base_api/store_api.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/shell/tour.hpp"
#include "core/store/keys.hpp"
#include "core/store/stage_list.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/club_access.hpp"
#include "crm/club_query.hpp"
#include "crm/customer_tools.hpp"
#include "crm/merge.hpp"
#include "crm/person_stores.hpp"
#include "crm/purchases.hpp"
#include "sales/document.hpp"

namespace veldo::crm {

namespace {

// The most suggestions autoProfileOp returns as rows; those beyond it are only counted.
constexpr std::size_t kProfileShown = 12;
// The undo entry of a merge.

std::string key(api::Context& ctx, std::string_view name) { return store::storeKey(ctx.store, name); }

std::string trimmedStr(const JsonObject& body, std::string_view field) {
  return std::string(i18n::trimSpace(api::bodyText(body, field)));
}

JsonArray storedPersons(api::Context& ctx) { return ctx.store.readList(key(ctx, "persons")); }

std::string countText(std::size_t n) { return i18n::localDigits(static_cast<double>(n)); }

// --- Duplicates and merging ------------------------------------------------------------

// One record of a pair with what the merge form presets from it.
JsonObject pairSide(const JsonArray& persons, std::string_view name) {
  // A name without a person still gives a complete object, with balance 0 and empty texts, so the
  // form finds the same fields on both sides.
  const JsonObject* p = accounting::personNamed(persons, name);
  double balance = p ? accounting::moneyOf(*p, "balance") : 0;
  auto no = p ? accounting::customerNoOf(*p) : std::nullopt;
  std::string_view birth = p ? jsonString(*p, "birthDate") : "";
  return JsonObject{{"name", name},
                    {"balance", accounting::moneyJson(balance)},
                    {"balanceText", i18n::formatMoney(balance)},
                    {"phone", p ? jsonString(*p, "phone") : ""},
                    {"customerNo", no ? i18n::numberText(*no) : std::string()},
                    {"birthDate", birth.empty() ? std::string() : i18n::showDate(birth)},
                    {"note", p ? jsonString(*p, "note") : ""}};
}

Json candidatesOp(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  const JsonArray persons = clubPersons(ctx.store);
  JsonArray pairs;
  for (const auto& pair : mergeCandidates(persons)) {
    JsonObject a = pairSide(persons, pair.a), b = pairSide(persons, pair.b);
    // Read from the two sides before they are moved into the pair below. The sum previews the
    // merged balance: 300 and -100 show as 200.
    double sum = accounting::addMoney(accounting::moneyOf(a, "balance"), accounting::moneyOf(b, "balance"));
    pairs.push_back(
        JsonObject{{"a", std::move(a)},
                   {"b", std::move(b)},
                   {"reason", pair.reason},
                   {"reasonText", i18n::t(pair.reason == "phone" ? "merge.reasonPhone" : "merge.reasonName")},
                   {"sumText", i18n::formatMoney(sum)}});
  }
  // Taken before `pairs` is moved into the reply, after which its size could no longer be relied
  // on.
  std::size_t n = pairs.size();
  return api::ok(
      JsonObject{{"pairs", std::move(pairs)}, {"countText", countText(n)}, {"readOnly", locks::isViewer(ctx.store)}});
}

// The form as typed; the birth date is read in the calendar of the current language.
struct TypedForm {
  // What mergePersons works on. An unreadable birth date leaves form.birthDate empty, so the form
  // alone cannot tell it from a blank one; dateError carries that difference.
  MergeForm form;
  std::string dateError;  // errors.badDate text when the birth date cannot be read
};

TypedForm readForm(const JsonObject& body) {
  TypedForm f;
  f.form = {api::bodyName(body, "source"),
            api::bodyName(body, "target"),
            api::bodyName(body, "finalName"),
            api::bodyName(body, "phone"),
            api::bodyText(body, "customerNo"),
            api::bodyNote(body, "note"),
            {}};
  // A blank date is allowed and stays empty. Only a text that was typed and cannot be read sets
  // the error, and reading goes on so that the caller decides which message comes first.
  std::string birth = trimmedStr(body, "birthDate");
  if (!birth.empty()) {
    if (i18n::isValidInputDate(birth))
      f.form.birthDate = *i18n::toStoredDate(birth);
    else
      f.dateError = i18n::t("errors.badDate");
  }
  return f;
}

// The checks of a merge over the persons alone: the error message, or nothing.
std::optional<std::string> mergeRefusal(const MergeStores& stores, const TypedForm& typed) {
  // Runs the real merge and throws its result away, so the check and the merge cannot disagree
  // about the rules. The empty time is harmless because nothing of this run is stored. Merge
  // errors are reported ahead of a bad date.
  auto dry = mergePersons(stores, typed.form, "");
  if (!dry.error.empty()) return mergeErrorText(dry.error);
  if (!typed.dateError.empty()) return typed.dateError;
  return std::nullopt;
}

Json mergeCheckOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  TypedForm typed = readForm(body);
  // Cards and named records stay empty: the check looks at the persons alone, so a form can be
  // checked without reading the other stores.
  MergeStores stores{storedPersons(ctx), {}, {}};
  if (auto e = mergeRefusal(stores, typed)) return api::fail(*e);
  return api::ok();
}

// The records of every store of kPersonStores whose person may be either name: the
// store's person column holding one of the names is read through its index, and only
// those records are parsed (mergePersons then takes the ones whose trimmed name matches).
void readNamedRecords(api::Context& ctx, MergeStores& stores, std::string_view source, std::string_view target) {
  // Fills stores.named with a superset of what the merge needs. instr matches substrings, so
  // looking for "Ali" also brings the records of "Ali R"; it finds names stored with spaces around
  // them as well. Rows keep their list order through pos, and texts that are not JSON objects are
  // skipped. A store with no hits gets no entry.
  for (std::string_view storeName : kPersonStores) {
    auto q = ctx.store.query(
        "SELECT text FROM records WHERE list=(SELECT id FROM lists WHERE key=?1) AND person IS NOT NULL "
        "AND (instr(person, ?2) > 0 OR instr(person, ?3) > 0) ORDER BY pos");
    if (!q.valid()) continue;
    // The names are bound as values, never joined into the SQL, so quotes in a customer's name
    // cannot change the query.
    q.bind(1, key(ctx, storeName)).bind(2, source).bind(3, target);
    JsonArray found;
    while (q.step())
      if (auto v = parseJsonText(q.columnText(0)); v && v->is_object()) found.push_back(std::move(*v));
    if (!found.empty()) stores.named.emplace(std::string(storeName), std::move(found));
  }
}

Json mergeOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  TypedForm typed = readForm(body);
  MergeStores stores{storedPersons(ctx), ctx.store.readList(key(ctx, "stamps")), {}};
  // Checked before the named records are read, so a refused merge costs only the persons and
  // stamps lists. The bad date must be caught here, because mergePersons is given the form without
  // dateError.
  if (auto e = mergeRefusal(stores, typed)) return api::fail(*e);
  // Both names are trimmed for the search, since a space around them would make the substring
  // match miss records stored without it.
  readNamedRecords(ctx, stores, i18n::trimSpace(typed.form.source), i18n::trimSpace(typed.form.target));

  // One time serves the merged records and the batch, so everything written by this merge carries
  // the same moment.
  std::string now = i18n::nowIso();
  MergeResult merged = mergePersons(stores, typed.form, now);
  if (!merged.error.empty()) return api::fail(mergeErrorText(merged.error));

  // Comes after the refusals above, so a refused merge leaves no undo entry, and before the
  // commit, while the store still holds both customers.
  undo::pushUndo(ctx, i18n::t("undoOps.mergePersons"));
  store::Batch batch(ctx.store);
  batch.setTime(now);
  // The persons and cards go through the list writer: both lists come renumbered or
  // rebuilt, and every record that left gets its tombstone in this batch.
  store::stageList(batch, ctx.store, "persons", stores.persons, std::move(merged.persons));
  // `merged` is emptied piece by piece from here on: persons, stamps and then the renamed records
  // are moved out. removedPersons is not moved and is still read below.
  store::stageList(batch, ctx.store, "stamps", stores.stamps, std::move(merged.stamps));
  // These are put one record at a time, not through the list writer: `records` holds only what the
  // merge renamed, and staging it as the whole list would treat the others as gone.
  for (auto& [storeName, records] : merged.renamed) {
    std::string k = key(ctx, storeName);
    for (auto& v : records)
      if (v.is_object()) batch.put(k, std::move(v.as_object()));
  }
  std::string workspace = store::currentWorkspace(ctx.store);
  // Hands the complete old record to the deletion queue along with its id, in the same batch as
  // the merge, so neither can be stored without the other.
  for (const auto& old : merged.removedPersons)
    store::queueDeletion(batch, workspace, "persons", store::idOf("persons", old), old);
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(JsonObject{{"message", i18n::t("merge.done")}});
}

// --- Auto profile ------------------------------------------------------------------------

std::string suggestionKey(std::string_view person, std::string_view tag, std::string_view region) {
  // The line breaks keep the three parts apart. Joined directly, person "Ali" with tag "R" and
  // person "AliR" without a tag would give the same key.
  return std::string(person) + '\n' + std::string(tag) + '\n' + std::string(region);
}

Json autoProfileOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  const JsonArray persons = clubPersons(ctx.store);
  auto suggestions = autoProfileFromFavourites(persons, clubTopItems(ctx.store, i18n::currentLang()),
                                               ctx.store.readList(key(ctx, "leads")));
  // The suggestions the page applied in this session stay hidden.
  std::set<std::string> hidden;
  // The page sends its hidden suggestions with the request and nothing is remembered here. A
  // missing or malformed list hides nothing. An entry must match on person, tag and region
  // together, with an empty text for a part the suggestion lacks.
  if (const auto* h = body.if_contains("hidden"); h && h->is_array())
    for (const auto& v : h->get_array())
      if (v.is_object())
        hidden.insert(suggestionKey(jsonString(v.get_object(), "person"), jsonString(v.get_object(), "tag"),
                                    jsonString(v.get_object(), "region")));
  JsonArray rows;
  std::size_t count = 0;
  for (const auto& s : suggestions) {
    if (hidden.contains(suggestionKey(s.person, s.tag, s.region))) continue;
    // Counting goes on past the limit while rows stop at it. With 15 visible suggestions there are
    // 12 rows, count is 15 and moreText speaks of 3.
    if (++count > kProfileShown) continue;
    rows.push_back(JsonObject{
        {"person", s.person},
        {"tag", s.tag},
        {"region", s.region},
        {"tagText", s.tag.empty() ? std::string() : i18n::fill(i18n::t("accounting.apTagHint"), {{"n", s.tag}})},
        {"regionText",
         s.region.empty() ? std::string() : i18n::fill(i18n::t("accounting.apRegionHint"), {{"n", s.region}})}});
  }
  std::string more = count > kProfileShown
                         ? i18n::fill(i18n::t("accounting.apMore"), {{"n", countText(count - kProfileShown)}})
                         : std::string();
  return api::ok(JsonObject{{"rows", std::move(rows)},
                            {"count", count},
                            {"countText", countText(count)},
                            {"moreText", std::move(more)},
                            {"readOnly", locks::isViewer(ctx.store)}});
}

// Adds the suggested tag (a seventh is refused with club.tagMax) and/or sets the region;
// a refusal changes nothing.
Json applyProfileOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string name = trimmedStr(body, "person"), tag = trimmedStr(body, "tag"), region = trimmedStr(body, "region");
  // `before` stays untouched for saveMemberEdit, which takes both states. Edits go into `after`,
  // so returning early at either step drops them all.
  JsonArray before = accounting::loadPersons(storedPersons(ctx));
  JsonArray after = before;
  // Points into `after`. It is used for reading the present tags and must not be used once
  // setPersonTags has changed that list.
  const JsonObject* p = accounting::personNamed(after, name);
  if (name.empty() || !p) return api::fail(i18n::t("errors.needPerson"));
  if (tag.empty() && region.empty()) return api::fail(i18n::t("common.error"));
  if (!tag.empty()) {
    // setPersonTags receives the whole list, so the present tags are gathered first and the new
    // one goes last. Passing the new tag alone would not carry the others along. The limit on tags
    // is left to that call.
    std::vector<std::string> tags;
    if (const auto* t = p->if_contains("tags"); t && t->is_array())
      for (const auto& v : t->get_array())
        if (v.is_string()) tags.emplace_back(v.get_string());
    tags.push_back(tag);
    if (auto e = accounting::setPersonTags(after, name, tags); !e.empty()) return api::fail(e);
  }
  // Runs after the tag, yet a refusal here discards the tag as well, since nothing has been saved
  // so far.
  if (!region.empty())
    if (auto e = accounting::setPersonRegion(after, name, region); !e.empty()) return api::fail(e);
  return saveMemberEdit(ctx, before, std::move(after));
}

// --- Visit route ---------------------------------------------------------------------------

JsonObject routePrefs(api::Context& ctx) {
  // A missing or damaged preference reads as an empty object, so the routes fall back to having no
  // saved order.
  Json v = ctx.store.readJson(kVisitRouteKey);
  return v.is_object() ? v.as_object() : JsonObject{};
}

// A region without a saved list gives an empty order, the same input saveVisitRouteOp uses for the
// alphabetical one. Entries that are not texts are skipped.
std::vector<std::string> savedRoute(const JsonObject& prefs, std::string_view region) {
  std::vector<std::string> out;
  if (const auto* names = prefs.if_contains(region); names && names->is_array())
    for (const auto& n : names->get_array())
      if (n.is_string()) out.emplace_back(n.get_string());
  return out;
}

// One region's route as both the page reply and the printed document use it. When `region` is
// empty, `persons` is empty too.
struct Route {
  std::vector<std::string> regions;
  std::string region;  // the chosen one, or the first; empty when no person has one
  JsonArray persons;   // the region's customers in visiting order
};

Route route(api::Context& ctx, std::string_view asked) {
  Route r;
  const JsonArray persons = clubPersons(ctx.store);
  r.regions = personRegions(persons);
  // The match is exact after trimming. An unknown or blank region is no error: the first region is
  // shown in its place, and the reply names the region really chosen.
  std::string wanted(i18n::trimSpace(asked));
  for (const auto& region : r.regions)
    if (region == wanted) r.region = region;
  if (r.region.empty() && !r.regions.empty()) r.region = r.regions.front();
  if (!r.region.empty()) r.persons = visitRouteOrder(r.region, savedRoute(routePrefs(ctx), r.region), persons);
  return r;
}

// Positions start at 1 and follow the order of r.persons, so the visiting order must be settled
// before this is called.
Json routeReply(const Route& r) {
  JsonArray regions, rows;
  for (const auto& region : r.regions) regions.emplace_back(region);
  std::size_t position = 0;
  for (const auto& v : r.persons) {
    const auto& p = v.as_object();
    double balance = accounting::moneyOf(p, "balance");
    std::string_view phone = jsonString(p, "phone");
    ++position;
    rows.push_back(JsonObject{{"position", position},
                              {"positionText", countText(position)},
                              {"name", jsonString(p, "name")},
                              {"phone", phone},
                              {"phoneText", phone.empty() ? i18n::t("club.noPhone") : std::string(phone)},
                              {"balance", accounting::moneyJson(balance)},
                              {"balanceText", i18n::formatMoney(balance)}});
  }
  // Counted before the rows are moved into the reply.
  std::size_t n = rows.size();
  return api::ok(JsonObject{{"regions", std::move(regions)},
                            {"region", r.region},
                            {"rows", std::move(rows)},
                            {"countText", countText(n)}});
}

Json visitRouteOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  return routeReply(route(ctx, api::bodyName(body, "region")));
}

// Saves a region's order on this device: the given names, or the alphabetical order.
// What is stored is the order the route then shows (names of the region only).
Json saveVisitRouteOp(api::Context& ctx, const JsonObject& body) {
  // Read access is enough, because only a preference is written and no customer record changes.
  if (auto r = refuseRead(ctx)) return *r;
  std::string region = trimmedStr(body, "region");
  if (region.empty()) return api::fail(i18n::t("common.error"));
  // Left empty for the alphabetical order. That flag wins even when names are sent along, and a
  // request with neither also ends up alphabetical.
  std::vector<std::string> names;
  if (!api::bodyFlag(body, "alphabetical"))
    if (const auto* n = body.if_contains("names"); n && n->is_array())
      for (const auto& v : n->get_array())
        if (v.is_string()) names.emplace_back(v.get_string());
  JsonArray ordered = visitRouteOrder(region, names, accounting::loadPersons(storedPersons(ctx)));
  JsonArray kept;
  // Saves the resulting order, not the request: for customers Sara and Ali, the names Sara, Gone,
  // Ali are stored as Sara, Ali.
  for (const auto& p : ordered) kept.emplace_back(jsonString(p.as_object(), "name"));
  // The whole preference is read and only this region's entry replaced, so the orders of other
  // regions survive the write.
  JsonObject prefs = routePrefs(ctx);
  prefs[region] = std::move(kept);
  if (!store::writePref(ctx, kVisitRouteKey, prefs)) return api::fail(i18n::t("common.error"));
  // Built by reading the preference back, so the page shows what was stored.
  return routeReply(route(ctx, region));
}

Json visitRouteDocOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  // Uses the same route as the page, including the fallback to the first region, so the printout
  // follows the saved order.
  Route r = route(ctx, api::bodyName(body, "region"));
  std::string shop = shell::shopName(ctx.store);
  auto doc = sales::makeDocument(shop.empty() ? "Veldo" : shop, i18n::t("accounting.vrTitle") + " — " + r.region);
  sales::TableBlock table;
  table.head = {i18n::t("accounting.vrRow"), i18n::t("accounting.personPh"), i18n::t("club.phonePh"),
                i18n::t("statement.balance")};
  // One alignment per heading, in the same order; the cells of each row below must keep that order
  // as well.
  table.align = {sales::Align::center, sales::Align::start, sales::Align::start, sales::Align::end};
  std::size_t position = 0;
  for (const auto& v : r.persons) {
    const auto& p = v.as_object();
    table.rows.push_back({countText(++position), std::string(jsonString(p, "name")),
                          std::string(jsonString(p, "phone")), i18n::formatMoney(accounting::moneyOf(p, "balance"))});
  }
  doc.blocks.emplace_back(std::move(table));
  return api::ok(JsonObject{{"doc", sales::toJson(doc)}});
}

}  // namespace

// The handlers have internal linkage, so these names are the way to reach them; renaming one
// breaks the pages and tests that call it.
void registerToolsApi(api::Registry& registry) {
  registry.add("crm.mergeCandidates", candidatesOp);
  registry.add("crm.mergeCheck", mergeCheckOp);
  registry.add("crm.merge", mergeOp);
  registry.add("crm.autoProfile", autoProfileOp);
  registry.add("crm.applyProfile", applyProfileOp);
  registry.add("crm.visitRoute", visitRouteOp);
  registry.add("crm.saveVisitRoute", saveVisitRouteOp);
  registry.add("crm.visitRouteDoc", visitRouteDocOp);
}

}  // namespace veldo::crm
