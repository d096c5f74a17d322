/*
 * Answers the instalment requests by joining stored plans with their instalments and cheque
 * states, then rendering them as JSON, documents, CSV or PDF. Reads go through readPlans into Plan
 * values, and a map of cheque statuses travels beside them to the code that words each
 * instalment's state. Changes run createPlan or collectInstallment on copies of the lists, then
 * stage the results in one batch, so a refused request returns before any commit. Each handler
 * makes its access check before it reads data. The long exports check at once and do their reading
 * later, on a read connection.
 */
#include "accounting/installments_api.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "accounting/accounts.hpp"
#include "accounting/books_access.hpp"
#include "accounting/credit_records.hpp"
#include "accounting/customer_numbers.hpp"
#include "accounting/installments.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "accounting/plan_goods.hpp"
#include "accounting/record_writes.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/commit_reply.hpp"
#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/access.hpp"
#include "core/shell/tour.hpp"
#include "core/store/keys.hpp"
#include "core/store/read_connection.hpp"
#include "core/store/stage_list.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "sales/csv.hpp"
#include "sales/document.hpp"
#include "sales/documents_api.hpp"

namespace veldo::accounting {

namespace {

// Passed to the read check and the change check alike, so the two cannot drift to different
// sections.
constexpr std::string_view kSection = "installs";

std::string key(store::Store& st, std::string_view name) { return store::storeKey(st, name); }

// A filled result is the finished refusal, which the handler returns as it stands; nullopt lets
// the handler go on.
std::optional<Json> refuseRead(api::Context& ctx) { return refuseBooksRead(ctx, kSection); }
// Sellers never see the books: they change nothing there either.
std::optional<Json> refuseChange(api::Context& ctx) { return refuseBooksChange(ctx, kSection); }

JsonArray accountsOf(api::Context& ctx) { return readAccounts(ctx.store, store::currentWorkspace(ctx.store)).accounts; }

// --- Reading plans -------------------------------------------------------------------

struct Plan {
  InstallmentRecord plan;
  std::vector<InstalmentRecord> installs;  // by position
  bool finished() const {
    // all_of is true for an empty range, so without the first test a plan with no instalments
    // would count as finished.
    return !installs.empty() && std::all_of(installs.begin(), installs.end(), [](const auto& i) { return i.done(); });
  }
};

// The instalments of each plan, by position.
std::map<std::string, std::vector<InstalmentRecord>, std::less<>> byPlan(const JsonArray& installs) {
  std::map<std::string, std::vector<InstalmentRecord>, std::less<>> out;
  for (const auto& v : installs)
    if (v.is_object()) {
      InstalmentRecord i = readInstalment(v.get_object());
      out[i.planId].push_back(std::move(i));
    }
  // Makes the order follow n alone, however the list is stored; instalments with equal n keep
  // their stored order.
  for (auto& [id, list] : out)
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.n < b.n; });
  return out;
}

// The statuses of the cheques that instalments refer to, read one record at a time: the
// cheques are a growing store, and a plan's view needs only its own.
using ChequeStatuses = std::map<std::string, std::string, std::less<>>;

// `get` takes a cheque id and returns the record or nothing, which keeps the store out of this
// function. Only pending instalments are looked up, since a done one is shown as done whatever its
// cheque says.
template <typename Get>
ChequeStatuses chequeStatuses(const JsonArray& installs, Get&& get) {
  ChequeStatuses out;
  for (const auto& v : installs) {
    if (!v.is_object()) continue;
    std::string_view id = jsonString(v.get_object(), "chequeId");
    if (id.empty() || jsonString(v.get_object(), "status") != "pending" || out.contains(id)) continue;
    auto r = get(id);
    // A cheque that is not found is kept with an empty status, so contains() prevents a second
    // lookup of the same id. chequeList leaves such entries out.
    out.emplace(std::string(id), r ? std::string(jsonString(*r, "status")) : std::string());
  }
  return out;
}

// The cheques an instalment list refers to, as repairInstalls reads them.
JsonArray chequeList(const ChequeStatuses& statuses) {
  JsonArray out;
  for (const auto& [id, status] : statuses)
    if (!status.empty()) out.push_back(JsonObject{{"id", id}, {"status", status}});
  return out;
}

// Keeps the order of `plans`. A plan without instalments stays in with an empty list, and
// instalments of plans not given are ignored, which lets plansView pass one window of plans with
// the whole instalment list.
std::vector<Plan> readPlans(const JsonArray& plans, const JsonArray& installs) {
  auto grouped = byPlan(installs);
  std::vector<Plan> out;
  for (const auto& v : plans) {
    if (!v.is_object()) continue;
    Plan p{readInstallment(v.get_object()), {}};
    // Copied, not moved, so a second record with the same plan id would still find its
    // instalments.
    if (auto it = grouped.find(p.plan.id); it != grouped.end()) p.installs = it->second;
    out.push_back(std::move(p));
  }
  return out;
}

// --- Texts ---------------------------------------------------------------------------

std::string kindText(const InstallmentRecord& p) {
  return i18n::t(p.payable ? "accounting.insKindP" : "accounting.insKindR");
}
std::string modeText(const InstallmentRecord& p) {
  return i18n::t(p.chequeMode() ? "accounting.insModeCheque" : "accounting.insModeLedger");
}
std::string productText(const InstallmentRecord& p) {
  if (p.productName.empty()) return {};
  // A quantity of zero or less leaves the product name alone, without the multiplication part.
  return p.qty > 0 ? p.productName + " × " + i18n::formatNumber(p.qty) : p.productName;
}
std::string perText(const InstallmentRecord& p) {
  // Guards the division against a count of zero; the count shown is still the stored one. The
  // rounded-down amount is only a summary: 1000 over 3 reads 333 × 3, while splitPlan gives
  // 333.33, 333.33 and 333.34.
  int count = std::max(p.count, 1);
  return i18n::t("accounting.insPer") + " " + i18n::formatNumber(std::floor(p.grand / count)) + " × " +
         i18n::localDigits(static_cast<double>(p.count));
}

// The instalment's own done state comes first, then the plan's mode decides whether the cheque
// matters at all.
std::string statusText(const Plan& p, const InstalmentRecord& i, const ChequeStatuses& cheques) {
  if (i.done()) return i18n::t("accounting.insDone");
  if (!p.plan.chequeMode()) return i18n::t("accounting.insPending");
  auto it = cheques.find(i.chequeId);
  // A cheque missing from the map gives the same empty status as one stored without a record, so
  // both fall through to the last return.
  std::string_view s = it == cheques.end() ? std::string_view() : std::string_view(it->second);
  if (s == "pending") return i18n::t("accounting.chPending");
  // Reached when the cheque is cleared but the instalment is still pending, which the exports and
  // sheets can meet because they do not run repairInstalls.
  if (s == "done" || s == "recovered") return i18n::t("accounting.chDone");
  return i18n::t("accounting.chBounced");
}

// `today` is passed in so that the rows of one reply are all measured against the same day.
JsonObject planJson(const Plan& p, const ChequeStatuses& cheques, std::string_view today) {
  JsonArray installs;
  for (const auto& i : p.installs) {
    // Due yesterday gives -1 and is overdue; due today gives 0 and is not. Without a result the
    // instalment is not marked overdue.
    auto left = i18n::daysBetween(today, i.dueDate);
    bool pending = !i.done();
    // `canCollect` is off in cheque mode, where the money comes through the cheque and not by
    // hand.
    installs.push_back(JsonObject{{"id", i.id},
                                  {"n", i.n},
                                  {"nText", i18n::localDigits(static_cast<double>(i.n))},
                                  {"due", i18n::showDateLong(i.dueDate)},
                                  {"amountText", i18n::formatMoney(i.amount)},
                                  {"status", pending ? "pending" : "done"},
                                  {"statusText", statusText(p, i, cheques)},
                                  {"overdue", pending && left && *left < 0},
                                  {"canCollect", pending && !p.plan.chequeMode()}});
  }
  return {{"id", p.plan.id},
          {"kind", p.plan.payable ? "payable" : "receivable"},
          {"kindText", kindText(p.plan)},
          {"person", p.plan.person},
          {"productText", productText(p.plan)},
          {"grandText", i18n::formatMoney(p.plan.grand)},
          {"perText", perText(p.plan)},
          {"mode", p.plan.chequeMode() ? "cheque" : "ledger"},
          {"modeText", modeText(p.plan)},
          {"finished", p.finished()},
          {"installs", std::move(installs)}};
}

// --- The view ------------------------------------------------------------------------

Json plansView(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string chequesKey = key(ctx.store, "cheques");
  JsonArray installs = ctx.store.readList(key(ctx.store, "installs"));
  // Taken before the repair, because only pending instalments are looked up. The same map then
  // serves both the repair and the status texts.
  auto statuses = chequeStatuses(installs, [&](std::string_view id) { return ctx.store.getRecord(chequesKey, id); });
  // Instalments whose cheque was cleared elsewhere (another device of the team) are put
  // right and saved; a viewer sees them right without the write.
  JsonArray repaired = installs;
  // Works on the copy so that `installs` remains the before side for stageList. When nothing
  // needed fixing, the load writes nothing.
  if (repairInstalls(repaired, chequeList(statuses), i18n::nowIso()) > 0) {
    if (!locks::isViewer(ctx.store)) {
      store::Batch batch(ctx.store);
      store::stageList(batch, ctx.store, "installs", installs, repaired);
      batch.commit();
    }
    // Moved only after the batch has used the repaired list; viewers and others build their rows
    // from it alike.
    installs = std::move(repaired);
  }
  JsonArray accounts = accountsOf(ctx);
  // The plans are a growing store: only the window's records are parsed.
  std::string plansKey = key(ctx.store, "installments");
  std::size_t count = ctx.store.recordCount(plansKey);
  api::ListWindow w = api::readWindow(body, count);
  JsonArray shown;
  std::size_t at = 0;
  ctx.store.forEachRecordText(plansKey, [&](std::string_view, std::string_view text) {
    // With offset 20 and end 30, records 0 to 19 are passed over unparsed and ten are kept; the
    // next call returns false and ends the walk.
    if (at++ < w.offset) return true;
    if (shown.size() >= w.end() - w.offset) return false;
    if (auto v = parseJsonText(text); v && v->is_object()) shown.push_back(std::move(*v));
    return true;
  });
  std::string today = i18n::todayJalali();
  JsonArray rows;
  for (const auto& p : readPlans(shown, installs)) rows.push_back(planJson(p, statuses, today));
  // `countText` tells how many plans the store holds, not how many this window shows.
  JsonObject out{{"plans", std::move(rows)},
                 {"countText", i18n::localDigits(static_cast<double>(count))},
                 {"accounts", accountsView(accounts)}};
  api::putWindow(out, w);
  return api::ok(std::move(out));
}

Json planProducts(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  const PlanGoods* goods = planGoods();
  // The goods hook is optional: without it, or without its `options` function, the reply is an
  // empty list and not a failure.
  return api::ok(JsonObject{{"products", goods && goods->options ? goods->options(ctx.store) : JsonArray()}});
}

// --- Changes -------------------------------------------------------------------------

Json createPlanOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  // The values are positional and must follow the field order of PlanInput; many neighbours share
  // a type, so a swapped pair would still compile. The last two, product name and quantity, stay
  // blank until the goods step fills them.
  PlanInput in{api::bodyName(body, "person"),
               api::bodyText(body, "kind"),
               api::bodyAmount(body, "total"),
               api::bodyNumber(body, "count"),
               api::bodyNumber(body, "intervalDays"),
               api::bodyText(body, "startDate"),
               api::bodyNumber(body, "markup"),
               api::bodyText(body, "mode"),
               api::bodyText(body, "date"),
               api::bodyNote(body, "description"),
               api::bodyText(body, "productId"),
               "",
               0};
  // Opened before the goods step because the movement is staged in the same batch as the plan, its
  // instalments, its cheques and the party's balance.
  store::Batch batch(ctx.store);
  // The goods move first: the plan is then made on the persons as the movement left them
  // (no money moves with the goods). Nothing is written unless both succeed.
  if (!in.productId.empty()) {
    const PlanGoods* goods = planGoods();
    // A product was asked for but nothing can move it, so the request is refused and no plan is
    // registered without its goods.
    if (!goods) return api::fail(i18n::t("common.empty"));
    // The flag follows the rule of PlanInput that any kind but "payable" is receivable, so goods
    // and plan agree even on an unexpected kind.
    PlanGoodsInput g{in.productId, api::bodyText(body, "qty"), in.kind != "payable", in.date, {}};
    PlanGoodsResult result;
    if (auto e = goods->stage(ctx, batch, g, result); !e.empty()) return api::fail(e);
    // Name and quantity come from the goods step's result, not from the request, so the plan
    // records what the movement reported.
    in.productName = result.productName;
    in.qty = result.qty;
  }
  // Plans and cheques are growing stores: the new records go to their fronts without
  // reading the lists.
  JsonArray persons = loadPersons(ctx.store.readList(key(ctx.store, "persons")));
  JsonArray installs = ctx.store.readList(key(ctx.store, "installs"));
  // `plans` and `cheques` start empty and end up holding just the new records. The other two are
  // copies, so the originals stay unchanged as the before side of stageList.
  JsonArray persons2 = persons, plans, installs2 = installs, cheques;
  if (auto e = createPlan(persons2, plans, installs2, cheques, in, i18n::nowIso()); !e.empty()) return api::fail(e);
  // Placed after the checks above, so a refused plan adds no undo step.
  undo::pushUndo(ctx, i18n::t("undoOps.settle"));
  store::stageList(batch, ctx.store, "persons", persons, renumberCustomers(std::move(persons2)));
  stageRecords(batch, ctx.store, "installments", {}, plans);
  store::stageList(batch, ctx.store, "installs", installs, std::move(installs2));
  stageRecords(batch, ctx.store, "cheques", {}, cheques);
  return api::committed(batch, JsonObject{{"message", i18n::t("accounting.insOk")}});
}

Json collectOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  JsonArray accounts = accountsOf(ctx);
  JsonArray persons = loadPersons(ctx.store.readList(key(ctx.store, "persons")));
  JsonArray installs = ctx.store.readList(key(ctx.store, "installs"));
  // Of the growing stores only the instalment's plan is read; the payment is new.
  std::string id = api::bodyText(body, "id"), planId;
  // An unknown id leaves planId empty; collectInstallment answers it with `errors.noRecord`, so no
  // separate check is made here.
  for (const auto& v : installs)
    if (v.is_object() && !id.empty() && jsonString(v.get_object(), "id") == id)
      planId = std::string(jsonString(v.get_object(), "planId"));
  JsonArray plans = recordList(ctx.store, "installments", planId);
  // Working copies: a failed collection simply drops them, and the originals serve as the before
  // side when staging. `pay` starts empty and receives only the new payment.
  JsonArray a = accounts, p = persons, pay, ins = installs;
  std::string accountId = api::bodyText(body, "accountId");
  // No account chosen means the first one in the list. With no accounts at all the id stays empty
  // and is left to collectInstallment.
  if (accountId.empty() && !a.empty()) accountId = std::string(jsonString(a.front().as_object(), "id"));
  // Dated today in every language: the settlement reads the date in the language's calendar.
  if (auto e = collectInstallment(a, p, pay, plans, ins, id, accountId, i18n::todayText(), i18n::nowIso()); !e.empty())
    return api::fail(e);
  undo::pushUndo(ctx, i18n::t("undoOps.settle"));
  // Account, party, payment and instalment are parts of one settlement; committed separately, a
  // failure between them could leave money booked for an instalment that is still pending.
  store::Batch batch(ctx.store);
  store::stageList(batch, ctx.store, "accounts", accounts, std::move(a));
  store::stageList(batch, ctx.store, "persons", persons, renumberCustomers(std::move(p)));
  stageRecords(batch, ctx.store, "payments", {}, pay);
  store::stageList(batch, ctx.store, "installs", installs, std::move(ins));
  return api::committed(batch, JsonObject{{"message", i18n::t("accounting.insSettleOk")}});
}

// --- Documents -------------------------------------------------------------------------

// The plan's instalments as the documents show them (a cheque-mode instalment by the
// state its cheque is in).
sales::TableBlock scheduleTable(const Plan& p, const ChequeStatuses& cheques) {
  sales::TableBlock table;
  // The cells of each row below must keep the order of these headings.
  table.head = {i18n::t("accounting.insNo"), i18n::t("accounting.chDue"), i18n::t("accounting.amountPh"),
                i18n::t("accounting.insStatus")};
  for (const auto& i : p.installs)
    table.rows.push_back({i18n::localDigits(static_cast<double>(i.n)), i18n::showDate(i.dueDate),
                          i18n::formatMoney(i.amount), statusText(p, i, cheques)});
  return table;
}

sales::KeyValueBlock planHeader(const Plan& p) {
  sales::KeyValueBlock kv;
  kv.rows.push_back({i18n::t("accounting.party"), p.plan.person});
  kv.rows.push_back({i18n::t("accounting.chKind"), kindText(p.plan)});
  // A plan made without goods has no product name, and the row is then left out.
  if (!p.plan.productName.empty()) kv.rows.push_back({i18n::t("accounting.insProduct"), productText(p.plan)});
  kv.rows.push_back({i18n::t("accounting.insGrand"), i18n::formatMoney(p.plan.grand)});
  kv.rows.push_back({i18n::t("accounting.insMarkup"), i18n::formatPercent(p.plan.markupPct)});
  kv.rows.push_back({i18n::t("accounting.insMode"), modeText(p.plan)});
  return kv;
}

sales::Document plansDocument(const std::vector<Plan>& plans, const ChequeStatuses& cheques, const std::string& shop,
                              std::string_view title) {
  auto doc = sales::makeDocument(shop.empty() ? "Veldo" : shop, std::string(title));
  // Each plan adds its header and then its table; with no plans the document keeps its title and
  // gets no blocks here.
  for (const auto& p : plans) {
    doc.blocks.emplace_back(planHeader(p));
    doc.blocks.emplace_back(scheduleTable(p, cheques));
  }
  return doc;
}

std::string plansCsv(const std::vector<Plan>& plans, const ChequeStatuses& cheques) {
  // One row per instalment with the plan's fields repeated, so a plan without instalments does not
  // appear.
  std::vector<std::vector<sales::CsvCell>> rows;
  for (const auto& p : plans)
    for (const auto& i : p.installs) {
      // These are fixed words, not translated texts. A pending cheque-mode instalment takes its
      // cheque's stored status when one is known, and otherwise stays "pending".
      std::string status = i.done() ? "done" : "pending";
      if (!i.done() && p.plan.chequeMode())
        if (auto it = cheques.find(i.chequeId); it != cheques.end() && !it->second.empty()) status = it->second;
      // Amounts and the instalment number go in as numbers, and the due date as stored. The ten
      // cells must match the ten column names given to writeCsv.
      rows.push_back({p.plan.id, p.plan.person, p.plan.payable ? "payable" : "receivable",
                      p.plan.chequeMode() ? "cheque" : "ledger", p.plan.grand, static_cast<long long>(i.n), i.dueDate,
                      i.amount, status, p.plan.productName});
    }
  return sales::writeCsv(
      {"plan", "person", "kind", "mode", "grand", "number", "due_date", "amount", "status", "product"}, rows);
}

// Every plan with its instalments, on the core thread's store or a snapshot.
template <typename Db>
std::pair<std::vector<Plan>, ChequeStatuses> allPlans(Db& db, std::string_view workspace) {
  // Keys are built from the given workspace because key() takes a Store, while Db may be a read
  // connection.
  JsonArray installs = db.readList(store::workspaceKey(workspace, "installs"));
  std::string chequesKey = store::workspaceKey(workspace, "cheques");
  // A snapshot has no record lookup: its cheques are read once.
  ChequeStatuses statuses;
  JsonArray cheques = db.readList(chequesKey);
  std::map<std::string, std::string, std::less<>> all;
  // If two cheques share an id, emplace keeps the first.
  for (const auto& v : cheques)
    if (v.is_object()) all.emplace(jsonString(v.get_object(), "id"), jsonString(v.get_object(), "status"));
  // Narrows the map to cheques that instalments refer to, done instalments included. A missing
  // cheque gets no entry here, unlike in chequeStatuses; statusText treats both cases alike.
  for (const auto& v : installs)
    if (v.is_object())
      if (auto it = all.find(jsonString(v.get_object(), "chequeId")); it != all.end()) statuses.insert(*it);
  return {readPlans(db.readList(store::workspaceKey(workspace, "installments")), installs), std::move(statuses)};
}

// `make` turns the plans, the statuses and the shop name into the reply, so the exports differ
// only in that step.
template <typename Make>
api::LongRead plansExport(api::Context& ctx, Make make) {
  // The refusal is decided while ctx is at hand, and comes with no work to run.
  if (auto r = refuseRead(ctx)) return {std::move(*r), nullptr};
  // Workspace and shop name are captured by value, so the returned job holds nothing of ctx and
  // needs only the connection it is given.
  return {std::nullopt,
          [workspace = store::currentWorkspace(ctx.store), shop = shell::shopName(ctx.store),
           make](store::ReadConnection& db) -> Json {
            auto [plans, statuses] = allPlans(db, workspace);
            return make(plans, statuses, shop);
          }};
}

api::LongRead plansCsvOp(api::Context& ctx, const JsonObject&) {
  // The title is looked up now and carried inside the lambda, which likewise captures nothing of
  // ctx.
  return plansExport(ctx, [title = i18n::t("accounting.insPlans")](const std::vector<Plan>& plans,
                                                                   const ChequeStatuses& statuses, const std::string&) {
    return api::ok(
        JsonObject{{"fileName", "veldo-installments.csv"}, {"text", plansCsv(plans, statuses)}, {"message", title}});
  });
}

api::LongRead plansDocOp(api::Context& ctx, const JsonObject&) {
  return plansExport(ctx, [title = i18n::t("accounting.insPlans")](
                              const std::vector<Plan>& plans, const ChequeStatuses& statuses, const std::string& shop) {
    return api::ok(JsonObject{{"doc", sales::toJson(plansDocument(plans, statuses, shop, title))}});
  });
}

Json plansPdfOp(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  // Reads through ctx.store directly, since pdfReply needs ctx and the long-read job has none.
  auto [plans, statuses] = allPlans(ctx.store, store::currentWorkspace(ctx.store));
  return sales::pdfReply(ctx,
                         plansDocument(plans, statuses, shell::shopName(ctx.store), i18n::t("accounting.insPlans")),
                         "veldo-installments");
}

// One plan's schedule; `errors.noRecord` for an unknown id.
std::optional<sales::Document> sheetOf(api::Context& ctx, std::string_view id) {
  auto record = ctx.store.getRecord(key(ctx.store, "installments"), id);
  // An empty id counts as unknown, whatever the lookup returns for it.
  if (!record || id.empty()) return std::nullopt;
  // Wrapped as a list of one so that readPlans and plansDocument serve the single sheet as they do
  // the full export.
  JsonArray plans{Json(*record)};
  JsonArray installs = ctx.store.readList(key(ctx.store, "installs"));
  std::string chequesKey = key(ctx.store, "cheques");
  ChequeStatuses statuses;
  for (const auto& v : installs) {
    if (!v.is_object() || jsonString(v.get_object(), "planId") != id) continue;
    std::string_view cheque = jsonString(v.get_object(), "chequeId");
    if (cheque.empty()) continue;
    // A cheque that is not found gets no entry, which statusText handles like an empty status.
    if (auto c = ctx.store.getRecord(chequesKey, cheque)) statuses.emplace(cheque, jsonString(*c, "status"));
  }
  auto list = readPlans(plans, installs);
  return plansDocument(list, statuses, shell::shopName(ctx.store), i18n::t("accounting.insSheet"));
}

Json planSheet(api::Context& ctx, const JsonObject& body) {
  // sheetOf makes no access check of its own, so its callers must do it first.
  if (auto r = refuseRead(ctx)) return *r;
  auto doc = sheetOf(ctx, api::bodyText(body, "id"));
  if (!doc) return api::fail(i18n::t("errors.noRecord"));
  return api::ok(JsonObject{{"doc", sales::toJson(*doc)}});
}

Json planSheetPdf(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  auto doc = sheetOf(ctx, api::bodyText(body, "id"));
  if (!doc) return api::fail(i18n::t("errors.noRecord"));
  return sales::pdfReply(ctx, *doc, "veldo-installment");
}

}  // namespace

// Handlers that return a LongRead go through addLongRead and the rest through add. The PDF of all
// plans returns its reply directly, so it is an ordinary operation although it reads as much as
// the other exports.
void registerInstallmentsApi(api::Registry& registry) {
  registry.add("accounting.plans", plansView);
  registry.add("accounting.planProducts", planProducts);
  registry.add("accounting.createPlan", createPlanOp);
  registry.add("accounting.collectInstallment", collectOp);
  registry.add("accounting.planSheet", planSheet);
  registry.add("accounting.planSheetPdf", planSheetPdf);
  registry.addLongRead("accounting.plansCsv", plansCsvOp);
  registry.addLongRead("accounting.plansDoc", plansDocOp);
  registry.add("accounting.plansPdf", plansPdfOp);
}

}  // namespace veldo::accounting
