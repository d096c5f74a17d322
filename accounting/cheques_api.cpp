/*
 * Serves the cheque operations of the books: the windowed list, the four changes, the near-due
 * banner and the CSV, document and PDF exports. A change reads the lists into ChequeBooks, lets
 * the cheque functions alter a copy, and on success passes both copies to writeChequeBooks, which
 * stages them in one batch; on an error text nothing is written. Reads turn stored records into
 * ChequeRecord and order them by status and due date, in SQL where the list is kept as rows and in
 * listOrder otherwise. The near-due path prefers the kept figures and falls back to the records.
 */
#include "accounting/cheques_api.hpp"

#include <algorithm>
#include <numeric>

#include "accounting/accounts.hpp"
#include "accounting/books_access.hpp"
#include "accounting/cheque_figures.hpp"
#include "accounting/credit_records.hpp"
#include "accounting/customer_numbers.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "accounting/record_writes.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/commit_reply.hpp"
#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/input_format.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/locks/access.hpp"
#include "core/settings/notify_rules.hpp"
#include "core/shell/tour.hpp"
#include "core/store/keys.hpp"
#include "core/store/read_connection.hpp"
#include "core/store/stage_list.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "sales/csv.hpp"
#include "sales/document.hpp"
#include "sales/documents_api.hpp"

namespace veldo::accounting {

namespace {

constexpr std::string_view kSection = "cheques";

std::string key(store::Store& st, std::string_view name) { return store::storeKey(st, name); }

// An engaged result is the finished reply: the operation returns it as it is, before reading or
// changing the books.
std::optional<Json> refuseRead(api::Context& ctx) { return refuseBooksRead(ctx, kSection); }
// Sellers never see the books: they change nothing there either.
std::optional<Json> refuseChange(api::Context& ctx) { return refuseBooksChange(ctx, kSection); }

std::string shownDate(std::string_view stored) { return stored.empty() ? std::string() : i18n::showDate(stored); }

// The lists a cheque operation changes, as read.
struct ChequeBooks {
  JsonArray accounts, persons, cheques, installs;
};

// The cheques are a growing store: only the one the operation names is read (none for a
// registration).
ChequeBooks readChequeBooks(api::Context& ctx, std::string_view chequeId) {
  return {readAccounts(ctx.store, store::currentWorkspace(ctx.store)).accounts,
          loadPersons(ctx.store.readList(key(ctx.store, "persons"))), recordList(ctx.store, "cheques", chequeId),
          ctx.store.readList(key(ctx.store, "installs"))};
}

// Writes what changed under the undo label; a removed cheque also goes to the deletion
// archive.
Json writeChequeBooks(api::Context& ctx, std::string_view labelKey, const ChequeBooks& before, ChequeBooks after,
                      std::string_view messageKey, const JsonObject* removed = nullptr) {
  // Done before the lists are staged, so numbers it changes are written with the rest.
  after.persons = renumberCustomers(std::move(after.persons));
  undo::pushUndo(ctx, i18n::t(labelKey));
  store::Batch batch(ctx.store);
  store::stageList(batch, ctx.store, "accounts", before.accounts, std::move(after.accounts));
  store::stageList(batch, ctx.store, "persons", before.persons, std::move(after.persons));
  // stageRecords instead of stageList, because these two arrays hold only the record at hand and
  // not the whole list.
  stageRecords(batch, ctx.store, "cheques", before.cheques, after.cheques);
  store::stageList(batch, ctx.store, "installs", before.installs, std::move(after.installs));
  if (removed)
    store::queueDeletion(batch, store::currentWorkspace(ctx.store), "cheques", jsonString(*removed, "id"), *removed);
  return api::committed(batch, JsonObject{{"message", i18n::t(messageKey)}});
}

// The values fill ChequeInput by position, so their order must follow the order of its members;
// swapping two texts such as bank and serial would still compile.
ChequeInput chequeInput(const JsonObject& body) {
  return {api::bodyText(body, "kind"),    api::bodyName(body, "person"),       api::bodyAmount(body, "amount"),
          api::bodyText(body, "dueDate"), api::bodyNumber(body, "remindDays"), api::bodyName(body, "bank"),
          api::bodyName(body, "serial"),  api::bodyText(body, "date"),         api::bodyNote(body, "description")};
}

// --- The list ------------------------------------------------------------------------

// Pending first, then bounced (still to collect), then the settled ones; by due date
// within a status, earliest first (stored dates compare as text).
int statusRank(std::string_view s) {
  if (s == "pending") return 0;
  if (s == "bounced") return 1;
  // A status not named above also ranks 2. The CASE in chequeWindow has to give the same ranks, or
  // the order would depend on how the list is kept.
  return 2;
}

// Returns positions in `cheques` and leaves the vector as it is. The sort is stable, so cheques
// with the same rank and date keep their list order. A done cheque, a pending one due later and a
// pending one due sooner give 2, 1, 0.
std::vector<std::size_t> listOrder(const std::vector<ChequeRecord>& cheques) {
  std::vector<std::size_t> order(cheques.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    int ra = statusRank(cheques[a].status), rb = statusRank(cheques[b].status);
    if (ra != rb) return ra < rb;
    return cheques[a].dueDate < cheques[b].dueDate;
  });
  return order;
}

std::vector<ChequeRecord> readCheques(const JsonArray& list) {
  std::vector<ChequeRecord> out;
  for (const auto& v : list)
    if (v.is_object()) out.push_back(readCheque(v.get_object()));
  return out;
}

std::string statusKey(std::string_view status) {
  if (status == "done") return "accounting.chDone";
  if (status == "recovered") return "accounting.chRecovered";
  if (status == "bounced") return "accounting.chBounced";
  return "accounting.chPending";
}

std::string tone(std::string_view status) {
  if (status == "done" || status == "recovered") return "success";
  if (status == "bounced") return "danger";
  return "warning";
}

std::string kindText(const ChequeRecord& c) { return i18n::t(c.issued ? "home.issued" : "home.received"); }

std::string remindText(int days) {
  if (days <= 0) return {};
  return "(" + i18n::t("accounting.chRemind") + " " + i18n::localDigits(static_cast<double>(days)) + " " +
         i18n::t("accounting.chDaysBefore") + ")";
}

// Empty when no account has this id, which callers take as nothing to show.
std::string accountNameOf(const JsonArray& accounts, std::string_view id) {
  const auto* a = accountById(accounts, id);
  return a ? accountShownName(*a) : std::string();
}

// The flags that begin with `can` repeat the conditions that editCheque, settleCheque and
// deleteCheque enforce, so the two must change together. `planned` says whether an instalment
// refers to the cheque: such a pending cheque can be edited, bounced and settled but not deleted.
JsonObject chequeRow(const ChequeRecord& c, const JsonArray& accounts, bool planned) {
  bool pending = c.status == "pending", bounced = c.status == "bounced";
  bool settled = c.status == "done" || c.status == "recovered";
  // Stays empty for a cheque that is not settled, or whose account is not found.
  std::string via;
  if (settled && !c.accountId.empty()) {
    std::string name = accountNameOf(accounts, c.accountId);
    if (!name.empty()) via = i18n::t("accounting.chVia") + " " + name;
  }
  // Bounced is tested first, since collecting has one label for both kinds; otherwise the kind
  // decides between passing an issued cheque and clearing a received one.
  std::string settleLabel = bounced    ? i18n::t("accounting.chRecover")
                            : c.issued ? i18n::t("accounting.chPass")
                                       : i18n::t("accounting.chClear");
  std::string amountText = i18n::formatMoney(c.amount);
  return {{"id", c.id},
          {"kind", c.issued ? "issued" : "received"},
          {"kindText", kindText(c)},
          {"person", c.person},
          {"amount", moneyJson(c.amount)},
          {"amountText", amountText},
          {"due", shownDate(c.dueDate)},
          {"dueField", i18n::fieldDate(c.dueDate)},
          {"remindDays", c.remindDays},
          {"remindText", remindText(c.remindDays)},
          {"bank", c.bank},
          {"serial", c.serial},
          {"serialText", i18n::localDigits(std::string_view(c.serial))},
          {"description", c.description},
          {"date", shownDate(c.jalaliDate)},
          {"dateField", i18n::fieldDate(c.jalaliDate)},
          {"status", c.status.empty() ? "pending" : c.status},
          {"statusText", i18n::t(statusKey(c.status))},
          {"tone", tone(c.status)},
          {"via", via},
          {"planned", planned},
          {"canEdit", pending},
          {"canDelete", pending && !planned},
          {"canBounce", pending},
          {"canSettle", pending || bounced},
          {"settleLabel", settleLabel},
          {"deleteText", i18n::fill(i18n::t("accounting.chDeleteConfirm"), {{"a", amountText}, {"n", c.person}})}};
}

// The cheque ids an instalment refers to, sorted.
std::vector<std::string> plannedIds(const JsonArray& installs) {
  std::vector<std::string> out;
  for (const auto& v : installs)
    if (v.is_object() && !jsonString(v.get_object(), "chequeId").empty())
      out.emplace_back(jsonString(v.get_object(), "chequeId"));
  std::sort(out.begin(), out.end());
  return out;
}

// Whether a list is kept a row per record, which the queries read; a list that could not
// be (a damaged text) is read whole instead.
bool keptAsRows(store::Store& st, const std::string& listKey) {
  store::SqliteStatement q = st.query("SELECT 1 FROM lists WHERE key = ?1");
  if (!q.valid()) return false;
  q.bind(1, std::string_view(listKey));
  return q.step();
}

// One window of the list in listOrder: sorted in SQL, so that only the window's records
// are parsed; the whole list read and sorted here when it is not kept as rows.
std::vector<ChequeRecord> chequeWindow(store::Store& st, const api::ListWindow& w) {
  std::string listKey = key(st, "cheques");
  std::vector<ChequeRecord> out;
  if (keptAsRows(st, listKey)) {
    // The order must match listOrder: the CASE mirrors statusRank, coalesce lets a missing due
    // date sort as an empty text, and r.pos breaks ties as the stable sort does.
    store::SqliteStatement q = st.query(
        "SELECT r.text FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1 ORDER BY "
        "CASE json_extract(r.text, '$.status') WHEN 'pending' THEN 0 WHEN 'bounced' THEN 1 ELSE 2 END, "
        "coalesce(json_extract(r.text, '$.dueDate'), ''), r.pos LIMIT ?2 OFFSET ?3");
    if (q.valid()) {
      // A window from 50 up to 75 asks for LIMIT 25 OFFSET 50.
      q.bind(1, std::string_view(listKey))
          .bind(2, static_cast<std::int64_t>(w.end() - w.offset))
          .bind(3, static_cast<std::int64_t>(w.offset));
      while (q.step())
        if (auto v = parseJsonText(q.columnText(0)); v && v->is_object()) out.push_back(readCheque(v->get_object()));
      return out;
    }
  }
  auto all = readCheques(st.readList(listKey));
  auto order = listOrder(all);
  // The second bound is needed because readCheques can drop entries that are not objects, leaving
  // fewer records than the window was cut for.
  for (std::size_t i = w.offset; i < w.end() && i < order.size(); ++i) out.push_back(all[order[i]]);
  return out;
}

Json chequesView(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  JsonArray accounts = readAccounts(ctx.store, store::currentWorkspace(ctx.store)).accounts;
  // Instalments are read whole, because a row's delete flag depends on whether one of them names
  // the cheque.
  auto planned = plannedIds(ctx.store.readList(key(ctx.store, "installs")));
  std::size_t count = ctx.store.recordCount(key(ctx.store, "cheques"));
  api::ListWindow w = api::readWindow(body, count);
  JsonArray rows;
  for (const auto& c : chequeWindow(ctx.store, w))
    rows.push_back(chequeRow(c, accounts, std::binary_search(planned.begin(), planned.end(), c.id)));
  JsonObject out{{"rows", std::move(rows)},
                 {"countText", i18n::localDigits(static_cast<double>(count))},
                 {"accounts", accountsView(accounts)}};
  api::putWindow(out, w);
  return api::ok(std::move(out));
}

// --- Changes -------------------------------------------------------------------------

Json addChequeOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  // With no id the cheques start empty, so after addCheque the array holds just the new record.
  ChequeBooks before = readChequeBooks(ctx, {}), after = before;
  if (auto e = addCheque(after.persons, after.cheques, chequeInput(body), i18n::nowIso()); !e.empty())
    return api::fail(e);
  return writeChequeBooks(ctx, "undoOps.chequeAdd", before, std::move(after), "accounting.chOk");
}

Json editChequeOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  ChequeBooks before = readChequeBooks(ctx, api::bodyText(body, "id")), after = before;
  if (auto e = editCheque(after.persons, after.cheques, api::bodyText(body, "id"), chequeInput(body), i18n::nowIso());
      !e.empty())
    return api::fail(e);
  return writeChequeBooks(ctx, "undoOps.chequeEdit", before, std::move(after), "accounting.chOk");
}

Json settleChequeOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  ChequeBooks before = readChequeBooks(ctx, api::bodyText(body, "id")), after = before;
  std::string action = api::bodyText(body, "action");
  if (auto e = settleCheque(after.accounts, after.persons, after.cheques, after.installs, api::bodyText(body, "id"),
                            api::bodyText(body, "accountId"), action, i18n::todayJalali(), i18n::nowIso());
      !e.empty())
    return api::fail(e);
  // settleCheque has refused other actions by now, so what is not a bounce is a clearing or a
  // collection; both share a label and a message.
  bool bounce = action == "bounced";
  return writeChequeBooks(ctx, bounce ? "undoOps.chequeBounce" : "undoOps.chequeSettle", before, std::move(after),
                          bounce ? "accounting.chBouncedOk" : "accounting.chSettled");
}

Json deleteChequeOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  ChequeBooks before = readChequeBooks(ctx, api::bodyText(body, "id")), after = before;
  // Keeps the record after it has left `after`, for the deletion entry that writeChequeBooks
  // queues.
  JsonObject removed;
  if (auto e = deleteCheque(after.persons, after.cheques, after.installs, api::bodyText(body, "id"), &removed);
      !e.empty())
    return api::fail(e);
  return writeChequeBooks(ctx, "undoOps.chequeDelete", before, std::move(after), "accounting.chDeleted", &removed);
}

// --- Near due --------------------------------------------------------------------------

// Calls fn with each pending cheque without an account of a list: selected in SQL when the
// list is kept as rows, read record by record when it is kept as a text.
void forEachPending(store::Store& db, const std::string& listKey, const std::function<void(const JsonObject&)>& fn) {
  store::SqliteStatement q = db.query(
      "SELECT r.text FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1 AND "
      "json_extract(r.text, '$.status') = 'pending' AND json_extract(r.text, '$.accountId') IS NULL "
      "ORDER BY r.pos");
  // keptAsRows is tested as well, because for a list without rows the query would succeed and find
  // nothing, which looks the same as having no pending cheques.
  if (q.valid() && keptAsRows(db, listKey)) {
    q.bind(1, std::string_view(listKey));
    while (q.step())
      if (auto v = parseJsonText(q.columnText(0)); v && v->is_object()) fn(v->get_object());
    return;
  }
  // Passes on each object whatever its status; nearDueChequesOf relies on chequeNearDue in its
  // callback to choose.
  for (const auto& v : db.readList(listKey))
    if (v.is_object()) fn(v.get_object());
}

// A seller, a closed section or a switched-off reminder gets the same zero reply as a day without
// near-due cheques, not an error.
Json chequeBanner(api::Context& ctx, const JsonObject&) {
  JsonObject out{{"count", 0}, {"overdue", 0}, {"text", ""}};
  // The banner follows the cheque reminders' switch, as the desktop reminders do.
  if (locks::isSeller(ctx.store) || !locks::sectionOpen(ctx, kSection) || !settings::readNotifyRules(ctx.store).cheques)
    return api::ok(std::move(out));
  auto near = nearDueChequesOf(ctx.store, i18n::todayJalali());
  // The overdue ones are part of the count: 5 near due with 2 overdue gives count 5, overdue 2,
  // and a text with the 2 in brackets.
  auto overdue = std::count_if(near.begin(), near.end(), [](const auto& n) { return n.overdue; });
  if (near.empty()) return api::ok(std::move(out));
  std::string text = i18n::localDigits(static_cast<double>(near.size())) + " " + i18n::t("app.chequeBanner");
  if (overdue > 0)
    text += " (" + i18n::localDigits(static_cast<double>(overdue)) + " " + i18n::t("app.chequeOverdue") + ")";
  out["count"] = static_cast<std::int64_t>(near.size());
  out["overdue"] = static_cast<std::int64_t>(overdue);
  out["text"] = text;
  return api::ok(std::move(out));
}

// --- Exports ---------------------------------------------------------------------------

std::string chequesCsv(const std::vector<ChequeRecord>& cheques, const JsonArray& accounts) {
  std::vector<std::vector<sales::CsvCell>> rows;
  for (std::size_t i : listOrder(cheques)) {
    const auto& c = cheques[i];
    rows.push_back({c.issued ? "issued" : "received", c.person, c.amount, c.dueDate, c.status, c.bank, c.serial,
                    c.jalaliDate, accountNameOf(accounts, c.accountId), c.description});
  }
  return sales::writeCsv(
      {"kind", "person", "amount", "due_date", "status", "bank", "serial", "date", "account", "description"}, rows);
}

// Built for reading, with translated statuses, shown dates and formatted amounts. Each row and the
// footer have eight cells to match table.head.
sales::Document chequesDocument(const std::vector<ChequeRecord>& cheques, const JsonArray& accounts,
                                const std::string& shop) {
  auto doc = sales::makeDocument(shop.empty() ? "Veldo" : shop, i18n::t("accounting.chList"));
  sales::TableBlock table;
  table.head = {i18n::t("accounting.chKind"),   i18n::t("accounting.party"),      i18n::t("accounting.amountPh"),
                i18n::t("accounting.chDue"),    i18n::t("accounting.chStatus"),   i18n::t("accounting.chBank"),
                i18n::t("accounting.chSerial"), i18n::t("accounting.chRegDatePh")};
  double pending = 0;
  for (std::size_t i : listOrder(cheques)) {
    const auto& c = cheques[i];
    std::string status = i18n::t(statusKey(c.status));
    std::string name = accountNameOf(accounts, c.accountId);
    if (!name.empty() && (c.status == "done" || c.status == "recovered"))
      status += " " + i18n::t("accounting.chVia") + " " + name;
    table.rows.push_back({kindText(c), c.person, i18n::formatMoney(c.amount), shownDate(c.dueDate), status, c.bank,
                          c.serial, shownDate(c.jalaliDate)});
    // Received and issued amounts are added alike, so 500 received and 200 issued give 700;
    // bounced cheques are left out.
    if (c.status == "pending") pending = addMoney(pending, c.amount);
  }
  table.footer.push_back({i18n::t("accounting.chPending"), "", i18n::formatMoney(pending), "", "", "", "", ""});
  doc.blocks.emplace_back(std::move(table));
  return doc;
}

// The list's exports are long reads on a snapshot, as the debtors report's are.
template <typename Make>
api::LongRead chequesExport(api::Context& ctx, Make make) {
  if (auto r = refuseRead(ctx)) return {std::move(*r), nullptr};
  return {std::nullopt,
          [workspace = store::currentWorkspace(ctx.store), shop = shell::shopName(ctx.store),
           accounts = readAccounts(ctx.store, store::currentWorkspace(ctx.store)).accounts,
           make](store::ReadConnection& db) -> Json {
            // The key is built from the captured workspace, so a switch of workspace after the
            // request does not change which list is exported.
            auto cheques = readCheques(db.readList(store::workspaceKey(workspace, "cheques")));
            return make(cheques, accounts, shop);
          }};
}

api::LongRead chequesCsvOp(api::Context& ctx, const JsonObject&) {
  return chequesExport(ctx, [title = i18n::t("accounting.chList")](const std::vector<ChequeRecord>& cheques,
                                                                   const JsonArray& accounts, const std::string&) {
    return api::ok(
        JsonObject{{"fileName", "veldo-cheques.csv"}, {"text", chequesCsv(cheques, accounts)}, {"message", title}});
  });
}

api::LongRead chequesDocOp(api::Context& ctx, const JsonObject&) {
  return chequesExport(
      ctx, [](const std::vector<ChequeRecord>& cheques, const JsonArray& accounts, const std::string& shop) {
        return api::ok(JsonObject{{"doc", sales::toJson(chequesDocument(cheques, accounts, shop))}});
      });
}

// Drawn on the core thread: the PDF drawing shares one font map.
Json chequesPdfOp(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  JsonArray accounts = readAccounts(ctx.store, store::currentWorkspace(ctx.store)).accounts;
  auto cheques = readCheques(ctx.store.readList(key(ctx.store, "cheques")));
  return sales::pdfReply(ctx, chequesDocument(cheques, accounts, shell::shopName(ctx.store)), "veldo-cheques");
}

}  // namespace

std::vector<NearDueCheque> nearDueChequesOf(store::Store& store, std::string_view today) {
  std::vector<NearDueCheque> out;
  auto take = [&](const JsonObject& r) {
    NearDueCheque n;
    if (chequeNearDue(r, today, &n)) out.push_back(std::move(n));
  };
  std::string listKey = key(store, "cheques");
  // forEachKeptPendingCheque returns false only before its first call of take, so the fallback
  // cannot add a cheque twice. Neither source looks at the due date; chequeNearDue does that in
  // take.
  if (!forEachKeptPendingCheque(store, listKey, take)) forEachPending(store, listKey, take);
  orderNearDue(out);
  return out;
}

// The CSV and document exports return an api::LongRead and so go through addLongRead; the others,
// the PDF included, return their reply directly.
void registerChequesApi(api::Registry& registry) {
  registry.add("accounting.cheques", chequesView);
  registry.add("accounting.addCheque", addChequeOp);
  registry.add("accounting.editCheque", editChequeOp);
  registry.add("accounting.settleCheque", settleChequeOp);
  registry.add("accounting.deleteCheque", deleteChequeOp);
  registry.add("accounting.chequeBanner", chequeBanner);
  registry.addLongRead("accounting.chequesCsv", chequesCsvOp);
  registry.addLongRead("accounting.chequesDoc", chequesDocOp);
  registry.add("accounting.chequesPdf", chequesPdfOp);
}

}  // namespace veldo::accounting
