/*
 * Answers the accounting page's requests. An operation first asks for a refusal and returns it if
 * there is one, before it reads any book. A change typically copies the books into before and
 * after, lets a helper edit after, and hands both to writeBooks, which stores the difference.
 * Reads turn stored records into JSON that is ready to show, with long lists cut into windows. The
 * debtors report uses running figures where it can get them and otherwise goes through the
 * movements; its CSV and document exports run as long reads on a read connection.
 */
#include "accounting/accounting_api.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "accounting/accounts.hpp"
#include "accounting/books_access.hpp"
#include "accounting/books_figures.hpp"
#include "accounting/cheques_api.hpp"
#include "accounting/customer_numbers.hpp"
#include "accounting/debt_record.hpp"
#include "accounting/expenses_api.hpp"
#include "accounting/installments_api.hpp"
#include "accounting/money.hpp"
#include "accounting/payment_record.hpp"
#include "accounting/persons.hpp"
#include "accounting/reports.hpp"
#include "accounting/saved_views.hpp"
#include "accounting/settlements.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/base_api/store_api.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/input_format.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/shell/tour.hpp"
#include "core/store/keys.hpp"
#include "core/store/read_connection.hpp"
#include "core/store/stage_list.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "sales/document.hpp"
#include "sales/documents_api.hpp"

namespace veldo::accounting {

namespace {

std::string key(api::Context& ctx, std::string_view name) { return store::storeKey(ctx.store, name); }

// A filled optional is the finished reply to send back; an empty one means go on. Callers test it
// before they touch the store.
std::optional<Json> refuseRead(api::Context& ctx, std::string_view section) { return refuseBooksRead(ctx, section); }
std::optional<Json> refuseChange(api::Context& ctx, std::string_view section) {
  return refuseBooksChange(ctx, section);
}

// The accounts as stored, with the default cashbox and the name repair written back at
// once when they were needed.
JsonArray readAccounts(api::Context& ctx) {
  // The namespace is spelled out because the plain name stops at this one-argument function, which
  // hides the two-argument one. The accounts that come back are all objects with a text id, so
  // callers may use as_object() on them without a test.
  return accounting::readAccounts(ctx.store, store::currentWorkspace(ctx.store)).accounts;
}

// The books an operation changes, read and kept as they were.
struct Books {
  JsonArray accounts, persons, payments, debts;
};

// Callers copy the result, edit the copy and keep the original, since writeBooks needs both to
// find what changed. Reading the accounts can itself commit a repair, so this call is not a pure
// read.
Books readBooks(api::Context& ctx) {
  return {readAccounts(ctx), loadPersons(ctx.store.readList(key(ctx, "persons"))),
          ctx.store.readList(key(ctx, "payments")), ctx.store.readList(key(ctx, "debts"))};
}

// Stamps the records that differ from the list as read and stages the list; tombstones
// for the records that went. Nothing is staged when nothing changed.
void stageList(store::Batch& batch, api::Context& ctx, std::string_view storeName, const JsonArray& before,
               JsonArray after) {
  store::stageList(batch, ctx.store, storeName, before, std::move(after));
}

// Writes the changed books under the undo label: persons are renumbered first (every save
// of the persons does it).
Json writeBooks(api::Context& ctx, std::string_view labelKey, const Books& before, Books after, JsonObject reply) {
  // Only after is renumbered, so a number that changes shows up as a difference from before and is
  // stored along with the operation, even when that operation was about accounts alone.
  after.persons = renumberCustomers(std::move(after.persons));
  // The undo entry is pushed while the store still holds the old books; once the batch below
  // commits, the earlier state is no longer there to keep.
  undo::pushUndo(ctx, i18n::t(labelKey));
  store::Batch batch(ctx.store);
  // All four lists go through stageList, whichever of them the operation touched; one that equals
  // its before copy adds nothing. They share one batch, so a payment and the balances that belong
  // to it are committed together.
  stageList(batch, ctx, "accounts", before.accounts, std::move(after.accounts));
  stageList(batch, ctx, "persons", before.persons, std::move(after.persons));
  stageList(batch, ctx, "payments", before.payments, std::move(after.payments));
  stageList(batch, ctx, "debts", before.debts, std::move(after.debts));
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(std::move(reply));
}

JsonObject message(std::string text) { return JsonObject{{"message", std::move(text)}}; }

// --- Views ---------------------------------------------------------------------------

// Every movement of the current workspace: what the debtors report reads when the store
// keeps no running figures of the books.
Movements readMovements(store::Store& st) {
  auto k = [&](std::string_view name) { return store::storeKey(st, name); };
  // The lists are matched to Movements by position. Both overloads must keep this same order, or
  // one kind of record would be read as another without any error from the compiler.
  return {st.readList(k("transactions")), st.readList(k("service_sales")), st.readList(k("payments")),
          st.readList(k("debts")),        st.readList(k("cheques")),       st.readList(k("installments"))};
}

// The workspace comes in as an argument because a long read has only a connection, and must stay
// with the workspace that was current when the request was made.
Movements readMovements(store::ReadConnection& db, std::string_view workspace) {
  auto list = [&](std::string_view name) { return db.readList(store::workspaceKey(workspace, name)); };
  return {list("transactions"), list("service_sales"), list("payments"),
          list("debts"),        list("cheques"),       list("installments")};
}

// The debtors report and the last activities of the current workspace.
struct Debtors {
  DebtorsReport report;
  std::map<std::string, std::string, std::less<>> last;
};

// Serves both the store and a read connection. readAll is a callable rather than a ready value, so
// the six movement lists are read only when readPartyFigures has nothing to give. Both ways end in
// the same pair, the report and the last activities, and callers need not know which was taken.
template <typename Db, typename ReadAll>
Debtors debtorsOf(Db& db, std::string_view workspace, const JsonArray& persons, std::string_view today,
                  ReadAll&& readAll) {
  if (auto figures = readPartyFigures(db, workspace, today)) {
    // debtorsReport reads the whole of the figures, so the report is finished before last is moved
    // out of them.
    DebtorsReport report = debtorsReport(persons, *figures, today);
    return {std::move(report), std::move(figures->last)};
  }
  Movements moves = readAll();
  return {debtorsReport(persons, moves, today), lastActivities(moves)};
}

Debtors currentDebtors(api::Context& ctx, const JsonArray& persons, std::string_view today) {
  return debtorsOf(ctx.store, store::currentWorkspace(ctx.store), persons, today,
                   [&] { return readMovements(ctx.store); });
}

// The newest records of a list (kept newest first), at most `most`, parsed.
template <typename Read>
std::vector<std::invoke_result_t<Read, const JsonObject&>> newest(store::Store& st, const std::string& key,
                                                                  std::size_t most, Read&& read) {
  std::vector<std::invoke_result_t<Read, const JsonObject&>> out;
  // Returning false ends the walk, so a long history is not read to its end. With most at 10 and
  // ten usable records found, the eleventh visit stops it before any parsing. Text that does not
  // parse, or is not an object, is skipped and does not use up a place.
  st.forEachRecordText(key, [&](std::string_view, std::string_view text) {
    if (out.size() >= most) return false;
    if (auto v = parseJsonText(text); v && v->is_object()) out.push_back(read(v->get_object()));
    return true;
  });
  return out;
}

JsonObject agingJson(const Aging& a) {
  return {{"b0", moneyJson(a.b0)},
          {"b1", moneyJson(a.b1)},
          {"b2", moneyJson(a.b2)},
          {"b3", moneyJson(a.b3)},
          {"b0Text", i18n::formatMoney(a.b0)},
          {"b1Text", i18n::formatMoney(a.b1)},
          {"b2Text", i18n::formatMoney(a.b2)},
          {"b3Text", i18n::formatMoney(a.b3)}};
}

// The debtors report with one window of its rows; the count and the totals are the
// whole report's.
JsonObject debtorsJson(const DebtorsReport& r, const api::ListWindow& w) {
  JsonArray rows;
  // The window must have been read against r.rows.size(), as partiesView does. A window measured
  // on another list could index past the end of the rows.
  for (std::size_t i = w.offset; i < w.end(); ++i) {
    const auto& d = r.rows[i];
    // Size and direction travel apart: for a balance of -500, balance keeps -500 while amountText
    // formats 500, and receivable tells the direction. Empty dates stay empty instead of going
    // through showDate. A negative settleRemind gives an empty text, but 0 is shown as a number.
    rows.push_back(JsonObject{{"name", d.name},
                              {"customerNo", static_cast<std::int64_t>(d.customerNo)},
                              {"customerNoText", i18n::localDigits(d.customerNo)},
                              {"balance", moneyJson(d.balance)},
                              {"amountText", i18n::formatMoney(std::fabs(d.balance))},
                              {"receivable", d.receivable},
                              {"phone", d.phone},
                              {"note", d.note},
                              {"settleDue", d.settleDue.empty() ? "" : i18n::showDate(d.settleDue)},
                              {"settleRemind", d.settleRemind},
                              {"settleRemindText", d.settleRemind < 0 ? "" : i18n::localDigits(d.settleRemind)},
                              {"lastActivity", d.lastActivity.empty() ? "" : i18n::showDate(d.lastActivity)},
                              {"aging", agingJson(d.aging)}});
  }
  // The report holds its totals as separate fields. They are put into an Aging so that agingJson
  // gives them the same shape as those of a row.
  Aging totals;
  totals.b0 = r.b0, totals.b1 = r.b1, totals.b2 = r.b2, totals.b3 = r.b3;
  JsonObject out{{"rows", std::move(rows)},
                 {"countText", i18n::localDigits(static_cast<double>(r.rows.size()))},
                 {"anyOwes", r.anyOwes},
                 {"totals", agingJson(totals)},
                 {"totalReceivable", moneyJson(r.totalReceivable)},
                 {"totalReceivableText", i18n::formatMoney(r.totalReceivable)}};
  api::putWindow(out, w);
  return out;
}

// One row of the parties list.
JsonObject partyRow(const JsonObject& p) {
  double b = moneyOf(p, "balance");
  // A tags field that is not an array, and entries that are not text, are left out, so the page
  // gets an array of strings even from an odd record.
  JsonArray tags;
  if (const auto* t = p.if_contains("tags"); t && t->is_array())
    for (const auto& tag : t->get_array())
      if (tag.is_string()) tags.push_back(tag);
  std::string_view birth = jsonString(p, "birthDate"), due = jsonString(p, "settleDue");
  // Missing fields have fallbacks: the customer number becomes 0 and the dates empty text. noMsg
  // is true as soon as the key exists, whatever its value, so clearing the mark means removing the
  // key.
  return {{"name", jsonString(p, "name")},
          {"customerNoText", i18n::localDigits(customerNoOf(p).value_or(0))},
          {"balance", moneyJson(b)},
          {"amountText", i18n::formatMoney(std::fabs(b))},
          {"phone", jsonString(p, "phone")},
          {"note", jsonString(p, "note")},
          {"region", jsonString(p, "region")},
          {"birthDate", birth.empty() ? "" : i18n::showDate(birth)},
          {"settleDue", due.empty() ? "" : i18n::showDate(due)},
          {"settleRemind", jsonNumberOr(p, "settleRemind", 0)},
          {"noMsg", p.if_contains("noMsg") != nullptr},
          {"tags", std::move(tags)}};
}

// The parties list view: one window of the searched and tagged persons (the search
// applies only while the page shows its box, above 5 persons), one window of the debtors
// report and of the settled parties; the counts and totals are of the whole lists.
JsonObject partiesView(api::Context& ctx, const JsonObject& body) {
  // Only the accounts and persons are filled in. The payments and debts stay empty, because the
  // view takes their newest records straight from the store. This value must therefore not be
  // given to writeBooks as the after side, where empty lists would read as removals.
  Books books;
  books.accounts = readAccounts(ctx);
  books.persons = loadPersons(ctx.store.readList(key(ctx, "persons")));
  // The list view renumbers the customers on every load and saves them when any changed;
  // the running figures tell when none would, without a pass over the persons.
  if (customersNeedNumbers(ctx.store, store::currentWorkspace(ctx.store)).value_or(true)) {
    // An empty answer from customersNeedNumbers counts as a yes, so the pass is made when nothing
    // is known. The comparison that follows keeps an ordinary page load from writing when the
    // numbers already fit.
    JsonArray renumbered = renumberCustomers(books.persons);
    if (renumbered != books.persons) {
      store::Batch batch(ctx.store);
      stageList(batch, ctx, "persons", books.persons, renumbered);
      // The persons are read again because the stored records now carry stamps that the local copy
      // lacks. If the commit fails the page still opens, with the persons as they were before
      // renumbering.
      if (batch.commit()) books.persons = loadPersons(ctx.store.readList(key(ctx, "persons")));
    }
  }
  // One value of today serves both the report and the reply, so the two agree even if midnight
  // passes in between.
  std::string today = i18n::todayJalali();
  auto [report, last] = currentDebtors(ctx, books.persons, today);

  // The query counts from six persons up. With five, a q still sent by the page is dropped, since
  // the list would otherwise be narrowed by a box the user cannot see. The tag applies at every
  // size.
  std::string_view query = books.persons.size() > 5 ? jsonString(body, "q") : std::string_view();
  auto listed = listedParties(books.persons, query, jsonString(body, "tag"));
  // Each list has a window name of its own, so paging through the settled parties does not move
  // the persons or the debtors. This window is measured on the filtered list, while count in the
  // reply is of all persons.
  api::ListWindow pw = api::readWindow(body, listed.size(), api::kWindowDefault, api::kWindowMost, "persons");
  JsonArray persons;
  for (std::size_t i = pw.offset; i < pw.end(); ++i) persons.push_back(partyRow(*listed[i]));

  // Depends on the last activities that came with the debtors report, so it has to follow
  // currentDebtors.
  auto settledAll = settledParties(books.persons, last);
  api::ListWindow sw = api::readWindow(body, settledAll.size(), api::kWindowDefault, api::kWindowMost, "settled");
  JsonArray settled;
  for (std::size_t i = sw.offset; i < sw.end(); ++i) {
    const auto& [name, act] = settledAll[i];
    settled.push_back(JsonObject{{"name", name}, {"lastActivity", act.empty() ? "" : i18n::showDate(act)}});
  }
  // The settlement history and the manual records show their 10 newest.
  constexpr std::size_t kHistoryShown = 10;
  JsonArray payments;
  // The stored flag says that money went out and the reply says that it came in, hence the
  // inversion; payable is turned round in the same way for the debts below.
  for (const auto& p : newest(ctx.store, key(ctx, "payments"), kHistoryShown, readPayment))
    payments.push_back(JsonObject{{"id", p.id},
                                  {"person", p.person},
                                  {"receive", !p.pay},
                                  {"amountText", i18n::formatMoney(p.amount)},
                                  {"account", accountNameOf(books.accounts, p.accountId)},
                                  {"date", i18n::showDate(p.jalaliDate)},
                                  {"description", p.description}});
  JsonArray debts;
  for (const auto& d : newest(ctx.store, key(ctx, "debts"), kHistoryShown, readDebt))
    debts.push_back(JsonObject{{"id", d.id},
                               {"person", d.person},
                               {"receivable", !d.payable},
                               {"amountText", i18n::formatMoney(d.amount)},
                               {"date", i18n::showDate(d.jalaliDate)},
                               {"description", d.description}});
  // Taken now because payments is moved into the reply below, after which its size no longer tells
  // what is shown. paymentsCount is a different figure, that of all stored records: with 37 usable
  // payments it is 37, while the heading text says 10.
  const std::size_t paymentsShown = payments.size();
  JsonArray tagList;
  for (auto& t : partyTags(books.persons)) tagList.push_back(Json(std::move(t)));
  JsonObject out{{"persons", std::move(persons)},
                 {"count", books.persons.size()},
                 {"countText", i18n::localDigits(static_cast<double>(books.persons.size()))},
                 {"tags", std::move(tagList)},
                 {"debtors", debtorsJson(report, api::readWindow(body, report.rows.size(), api::kWindowDefault,
                                                                 api::kWindowMost, "debtors"))},
                 {"settled", std::move(settled)},
                 {"payments", std::move(payments)},
                 {"paymentsCount", ctx.store.recordCount(key(ctx, "payments"))},
                 // The heading counts the payments the list shows.
                 {"paymentsCountText", i18n::localDigits(static_cast<double>(paymentsShown))},
                 {"debts", std::move(debts)},
                 {"accounts", accountsView(books.accounts)},
                 {"today", i18n::showDate(today)}};
  // These two windows sit at the top level of the reply and need their names to stay apart. The
  // debtors window needs none, as debtorsJson puts it inside its own object.
  api::putWindow(out, pw, "persons");
  api::putWindow(out, sw, "settled");
  return out;
}

Json parties(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx, "persons")) return *r;
  return api::ok(partiesView(ctx, body));
}

// The names the settlement and debt forms offer as the user types: persons whose name
// contains the text (as the list's search compares), at most 20, in stored order.
Json partyNames(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx, "persons")) return *r;
  constexpr std::size_t kNamesShown = 20;
  // The typed text and the stored names both go through searchText, so they are compared in the
  // same form. An empty text must be stopped before the loop: find would match it in every name
  // and offer the first 20 persons.
  std::string needle = i18n::searchText(api::bodyText(body, "q"));
  JsonArray names;
  if (!needle.empty())
    for (const auto& v : ctx.store.readList(key(ctx, "persons"))) {
      if (names.size() >= kNamesShown) break;
      if (!v.is_object()) continue;
      std::string_view name = jsonString(v.get_object(), "name");
      if (!name.empty() && i18n::searchText(name).find(needle) != std::string::npos) names.push_back(Json(name));
    }
  return api::ok(JsonObject{{"names", std::move(names)}});
}

Json accountsRead(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx, "accounts")) return *r;
  return api::ok(JsonObject{{"accounts", accountsView(readAccounts(ctx))}});
}

sales::Document debtorsDocument(const DebtorsReport& report, const std::string& shop) {
  auto doc = sales::makeDocument(shop.empty() ? "Veldo" : shop, i18n::t("accounting.debtorsTitle"));
  // The head, every row and the footer have nine cells in the same order, so a new column has to
  // be added in all three places. The footer leaves direction, due date and last activity blank,
  // as they have no total.
  sales::TableBlock table;
  table.head = {i18n::t("accounting.party"), i18n::t("accounting.balance"), i18n::t("accounting.direction"),
                i18n::t("accounting.ageB0"), i18n::t("accounting.ageB1"),   i18n::t("accounting.ageB2"),
                i18n::t("accounting.ageB3"), i18n::t("accounting.dueDate"), i18n::t("accounting.lastAct")};
  for (const auto& r : report.rows)
    table.rows.push_back({r.name, i18n::formatMoney(std::fabs(r.balance)),
                          i18n::t(r.receivable ? "accounting.theyOwe" : "accounting.weOwe"),
                          i18n::formatMoney(r.aging.b0), i18n::formatMoney(r.aging.b1), i18n::formatMoney(r.aging.b2),
                          i18n::formatMoney(r.aging.b3), r.settleDue.empty() ? "" : i18n::showDate(r.settleDue),
                          r.lastActivity.empty() ? "" : i18n::showDate(r.lastActivity)});
  table.footer.push_back({i18n::t("accounting.debtorsTotal"), i18n::formatMoney(report.totalReceivable), "",
                          i18n::formatMoney(report.b0), i18n::formatMoney(report.b1), i18n::formatMoney(report.b2),
                          i18n::formatMoney(report.b3), "", ""});
  doc.blocks.emplace_back(std::move(table));
  return doc;
}

// The debtors report's exports are long reads, made off the core thread on a snapshot of
// the store, so that a sale never waits behind them. What they need of the core (the
// workspace, today, the shop's name) is taken before.
template <typename Make>
api::LongRead debtorsExport(api::Context& ctx, Make make) {
  // A LongRead holds either a reply that is ready now or the work that will make one. A refusal
  // fills the first and leaves the work null, so no connection is used for it.
  if (auto r = refuseRead(ctx, "persons")) return {std::move(*r), nullptr};
  // The captures are evaluated here, during the request. The lambda holds copies and no reference
  // to ctx, because it may run when the request's context is no longer there to use. Anything else
  // the work needs from ctx must be added to this capture list.
  return {std::nullopt,
          [workspace = store::currentWorkspace(ctx.store), today = i18n::todayJalali(),
           shop = shell::shopName(ctx.store), make](store::ReadConnection& db) -> Json {
            auto persons = loadPersons(db.readList(store::workspaceKey(workspace, "persons")));
            auto debtors = debtorsOf(db, workspace, persons, today, [&] { return readMovements(db, workspace); });
            return make(debtors.report, shop);
          }};
}

api::LongRead debtorsCsvOp(api::Context& ctx, const JsonObject&) {
  // The title is translated in the capture list, that is, before the work starts, and comes back
  // as the message of the reply.
  return debtorsExport(
      ctx, [title = i18n::t("accounting.debtorsTitle")](const DebtorsReport& report, const std::string&) {
        return api::ok(JsonObject{{"fileName", "veldo-debtors.csv"}, {"text", debtorsCsv(report)}, {"message", title}});
      });
}

api::LongRead debtorsDoc(api::Context& ctx, const JsonObject&) {
  return debtorsExport(ctx, [](const DebtorsReport& report, const std::string& shop) {
    return api::ok(JsonObject{{"doc", sales::toJson(debtorsDocument(report, shop))}});
  });
}

// The PDF is drawn on the core thread: the drawing shares one font map, which is not for
// two threads at once. The report itself comes from the running figures.
Json debtorsPdf(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx, "persons")) return *r;
  auto persons = loadPersons(ctx.store.readList(key(ctx, "persons")));
  // Builds its pages from the same debtorsDocument as debtorsDoc, so a change to the table there
  // shows in both outputs.
  return sales::pdfReply(
      ctx, debtorsDocument(currentDebtors(ctx, persons, i18n::todayJalali()).report, shell::shopName(ctx.store)),
      "veldo-debtors");
}

// The reminder text of a debtor and the message link to its phone.
Json reminder(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx, "persons")) return *r;
  auto persons = loadPersons(ctx.store.readList(key(ctx, "persons")));
  // p points into persons, so that list must stay alive and unchanged until the reply is built. An
  // unknown name ends the request here.
  const auto* p = personNamed(persons, api::bodyName(body, "name"));
  if (!p) return api::fail(i18n::t("errors.needPerson"));
  std::string shop = shell::shopName(ctx.store);
  // The lines are the shop, the title with the debtor's name, and the balance; the due date adds a
  // fourth only when one is set. A shop without a name signs as Veldo.
  std::string text = (shop.empty() ? std::string("Veldo") : shop) + "\n" + i18n::t("accounting.debtorsTitle") + ": " +
                     std::string(jsonString(*p, "name")) + "\n" + i18n::t("statement.balance") + ": " +
                     i18n::formatMoney(moneyOf(*p, "balance"));
  if (!jsonString(*p, "settleDue").empty())
    text += "\n" + i18n::t("accounting.settleTitle") + ": " + i18n::showDate(jsonString(*p, "settleDue"));
  // Only a real JSON true counts. A missing field, false, or the text "true" all give false, and
  // none of them makes the request fail.
  bool apple = body.if_contains("appleTouch") && body.at("appleTouch").is_bool() && body.at("appleTouch").get_bool();
  return api::ok(JsonObject{{"text", text},
                            {"phone", jsonString(*p, "phone")},
                            {"link", smsLink(jsonString(*p, "phone"), text, apple)}});
}

// --- Persons -------------------------------------------------------------------------

Json addPersonOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx, "persons")) return *r;
  // The edit is made on the copy. addPerson returns an error text, empty on success, and gives the
  // new customer number back through no. On an error the copy is dropped before any undo entry or
  // batch exists.
  Books before = readBooks(ctx), after = before;
  double no = 0;
  if (auto e = addPerson(after.persons, api::bodyName(body, "name"), api::bodyName(body, "phone"),
                         api::bodyNote(body, "note"), &no);
      !e.empty())
    return api::fail(e);
  std::string noText = i18n::localDigits(no);
  JsonObject reply = message(i18n::t("accounting.addPersonOk") + " " + noText);
  reply["customerNo"] = static_cast<std::int64_t>(no);
  reply["customerNoText"] = noText;
  return writeBooks(ctx, "undoOps.personAdd", before, std::move(after), std::move(reply));
}

// The shared frame of the person edits below: permission, copy, edit, write. fn receives the
// persons of the copy and returns an error text, empty when the edit was made; an error ends the
// operation with nothing written. labelKey names the undo entry and okKey the message of the
// reply.
template <typename Fn>
Json personEdit(api::Context& ctx, std::string_view labelKey, std::string_view okKey, Fn&& fn) {
  if (auto r = refuseChange(ctx, "persons")) return *r;
  Books before = readBooks(ctx), after = before;
  if (auto e = fn(after.persons); !e.empty()) return api::fail(e);
  return writeBooks(ctx, labelKey, before, std::move(after), message(i18n::t(okKey)));
}

Json setContactOp(api::Context& ctx, const JsonObject& body) {
  return personEdit(ctx, "undoOps.personEdit", "club.saved", [&](JsonArray& persons) {
    return setPersonContact(persons, api::bodyName(body, "name"), api::bodyName(body, "phone"),
                            api::bodyNote(body, "note"));
  });
}

Json setPhoneOp(api::Context& ctx, const JsonObject& body) {
  return personEdit(ctx, "undoOps.personEdit", "accounting.phoneSaved", [&](JsonArray& persons) {
    return setPersonPhone(persons, api::bodyName(body, "name"), api::bodyName(body, "phone"));
  });
}

Json setBirthOp(api::Context& ctx, const JsonObject& body) {
  return personEdit(ctx, "undoOps.personEdit", "accounting.birthSaved", [&](JsonArray& persons) {
    return setPersonBirthDate(persons, api::bodyName(body, "name"), api::bodyText(body, "date"));
  });
}

Json setReminderOp(api::Context& ctx, const JsonObject& body) {
  return personEdit(ctx, "undoOps.personEdit", "accounting.remSaved", [&](JsonArray& persons) {
    // The due date and the days go on as the request gave them. If setSettleReminder objects to
    // them, its error text becomes the reply.
    return setSettleReminder(persons, api::bodyName(body, "name"), api::bodyText(body, "due"),
                             api::bodyNumber(body, "days"));
  });
}

// --- Money ---------------------------------------------------------------------------

Json settleOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx, "persons")) return *r;
  Books before = readBooks(ctx), after = before;
  // The values are matched to SettlementInput by position, and several of them are plain text, so
  // two swapped lines would still compile.
  SettlementInput in{api::bodyName(body, "person"),   api::bodyText(body, "direction"),
                     api::bodyAmount(body, "amount"), api::bodyText(body, "accountId"),
                     api::bodyText(body, "date"),     api::bodyNote(body, "description")};
  // When the request names no account, the first one in the list takes the settlement. Only an
  // empty id is replaced; an unknown id goes on as it is to the recording function.
  if (in.accountId.empty() && !after.accounts.empty())
    in.accountId = std::string(jsonString(after.accounts.front().as_object(), "id"));
  // Read once, so a split settlement is recorded with a single time and not one for each part.
  std::string now = i18n::nowIso();
  std::string e;
  const auto* split = body.if_contains("split");
  // Anything but an object under split, null included, records a plain settlement. The split
  // object names a further account and the amount for it, beside the account and amount already in
  // the input.
  if (split && split->is_object())
    e = recordSplitSettlement(after.accounts, after.persons, after.payments, in,
                              api::bodyText(split->get_object(), "accountId"),
                              api::bodyAmount(split->get_object(), "amount"), now);
  else
    e = recordSettlement(after.accounts, after.persons, after.payments, in, now);
  if (!e.empty()) return api::fail(e);
  // Any direction other than "pay" gets the message for money received.
  bool pay = in.direction == "pay";
  return writeBooks(ctx, "undoOps.settle", before, std::move(after),
                    message(i18n::t(pay ? "accounting.paidOk" : "accounting.receivedOk")));
}

Json debtOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx, "persons")) return *r;
  Books before = readBooks(ctx), after = before;
  ManualDebtInput in{api::bodyName(body, "person"), api::bodyText(body, "kind"), api::bodyAmount(body, "amount"),
                     api::bodyText(body, "date"), api::bodyNote(body, "description")};
  // A manual debt touches the persons and the debts but no account, since no cash moves. The
  // accounts and payments in the copy stay equal to before, so nothing is staged for them.
  if (auto e = recordManualDebt(after.persons, after.debts, in, i18n::nowIso()); !e.empty()) return api::fail(e);
  return writeBooks(ctx, "undoOps.debtManual", before, std::move(after), message(i18n::t("accounting.debtOk")));
}

Json createAccountOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx, "accounts")) return *r;
  Books before = readBooks(ctx), after = before;
  // createAccount trims the name as well; it is done here too so that the reply quotes the name
  // exactly as it was stored.
  std::string name(i18n::trimSpace(api::bodyName(body, "name")));
  if (auto e = createAccount(after.accounts, name, api::bodyAmount(body, "opening")); !e.empty()) return api::fail(e);
  return writeBooks(ctx, "undoOps.accountAdd", before, std::move(after),
                    message("«" + name + "» " + i18n::t("accounting.acctCreated")));
}

Json deleteAccountOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx, "accounts")) return *r;
  Books before = readBooks(ctx), after = before;
  JsonObject removed;
  std::string id = api::bodyText(body, "id");
  // An unknown id, a balance other than zero and the last remaining account are all refused. On
  // success removed holds the record taken out, which the deletion entry below needs.
  if (auto e = deleteAccount(after.accounts, id, &removed); !e.empty()) return api::fail(e);
  after.persons = renumberCustomers(std::move(after.persons));
  undo::pushUndo(ctx, i18n::t("undoOps.accountDelete"));
  store::Batch batch(ctx.store);
  stageList(batch, ctx, "accounts", before.accounts, std::move(after.accounts));
  // The deletion entry joins the same batch as the shortened list, so both are committed together.
  // writeBooks has no place for this step, so the operation fills a batch of its own.
  store::queueDeletion(batch, store::currentWorkspace(ctx.store), "accounts", id, removed);
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(message(i18n::t("accounting.acctDeleted")));
}

Json adjustAccountOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx, "accounts")) return *r;
  Books before = readBooks(ctx), after = before;
  // Only the exact text "withdraw" takes money out; any other mode is a deposit. The sign of the
  // amount plays no part: -50 with "withdraw" takes out 50, and -50 without it puts in 50.
  if (auto e = depositOrWithdraw(after.accounts, api::bodyText(body, "id"), api::bodyAmount(body, "amount"),
                                 api::bodyText(body, "mode") == "withdraw");
      !e.empty())
    return api::fail(e);
  return writeBooks(ctx, "undoOps.accAdjust", before, std::move(after), message(i18n::t("accounting.accAdjustOk")));
}

Json transferOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx, "accounts")) return *r;
  Books before = readBooks(ctx), after = before;
  // Both balances change in the same copied list and are staged as one, so the store does not
  // receive one side of the transfer without the other.
  if (auto e = transferBetweenAccounts(after.accounts, api::bodyText(body, "from"), api::bodyText(body, "to"),
                                       api::bodyAmount(body, "amount"));
      !e.empty())
    return api::fail(e);
  return writeBooks(ctx, "undoOps.accMove", before, std::move(after), message(i18n::t("accounting.accMoveOk")));
}

// The question asked before a transfer: the formatted amount and the two names.
Json transferQuestion(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx, "accounts")) return *r;
  JsonArray accounts = readAccounts(ctx);
  // The amount passes through money() just as in transferBetweenAccounts, so the question names
  // the figure that the transfer will use. Nothing is checked at this point: equal accounts, a
  // zero amount or an unknown id are refused by the transfer itself.
  return api::ok(JsonObject{{"text", i18n::fill(i18n::t("accounting.accMoveConfirm"),
                                                {{"a", i18n::formatMoney(money(api::bodyAmount(body, "amount")))},
                                                 {"f", accountNameOf(accounts, api::bodyText(body, "from"))},
                                                 {"t", accountNameOf(accounts, api::bodyText(body, "to"))}})}});
}

// --- Cash counts -----------------------------------------------------------------------
// The cash counted in the drawer each day. Daily closing reads and writes them, so they
// sit behind the page's own lock rather than one tab's.

Json cashCounts(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx, "accounting")) return *r;
  JsonObject counts = readCashCounts(ctx.store.readJson(key(ctx, "cashcounts")));
  JsonArray list;
  for (const auto& [date, value] : counts) {
    // A stored value that is not a number is listed as 0, so one odd entry does not cost the user
    // the whole list.
    double amount = jsonNumber(value).value_or(0);
    list.push_back(JsonObject{{"date", std::string(date)},
                              {"dateText", i18n::showDate(date)},
                              {"amount", moneyJson(amount)},
                              {"amountText", i18n::formatMoney(amount)}});
  }
  // Stored dates are yyyy/mm/dd with ASCII digits: text order is date order.
  std::sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
    // The greater-than puts the newest day first: 1403/02/01 comes before 1403/01/31.
    return jsonString(a.as_object(), "date") > jsonString(b.as_object(), "date");
  });
  return api::ok(JsonObject{{"counts", std::move(list)}});
}

Json setCashCountOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx, "accounting")) return *r;
  std::string k = key(ctx, "cashcounts");
  // All days share one JSON object under one key, so a save reads it whole, changes a single day
  // and writes everything back. An error from countCash returns before the undo push, so a refused
  // count leaves no undo entry behind.
  JsonObject counts = readCashCounts(ctx.store.readJson(k));
  if (auto e = countCash(counts, api::bodyText(body, "date"), api::bodyAmount(body, "amount")); !e.empty())
    return api::fail(e);
  undo::pushUndo(ctx, i18n::t("undoOps.cashCount"));
  store::Batch batch(ctx.store);
  batch.writeJson(k, Json(std::move(counts)));
  if (!batch.commit()) return api::fail(i18n::t("common.error"));
  return api::ok(message(i18n::t("accounting.cashCountSaved")));
}

// --- Saved views ---------------------------------------------------------------------
// Named filters of the parties list. They are an interface preference of this device,
// not business data: viewers may keep them too, and an undo leaves them alone.

Json viewsReply(JsonObject views, std::string text) {
  // The reply carries the whole set of views after the change, so the page can replace its own
  // copy without asking again.
  JsonObject reply = message(std::move(text));
  reply["views"] = std::move(views);
  return api::ok(std::move(reply));
}

Json saveViewOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx, "persons")) return *r;
  // The key is used as it stands and does not pass through key(), unlike the names of the books.
  JsonObject views = readSavedViews(ctx.store.readJson(kSavedViewsKey));
  if (auto e = saveView(views, api::bodyName(body, "name"), api::bodyText(body, "q"), api::bodyText(body, "tag"));
      !e.empty())
    return api::fail(e);
  if (!store::writePref(ctx, kSavedViewsKey, views)) return api::fail(i18n::t("common.error"));
  return viewsReply(std::move(views), i18n::t("common.svSaved"));
}

Json deleteViewOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx, "persons")) return *r;
  JsonObject views = readSavedViews(ctx.store.readJson(kSavedViewsKey));
  // The order of the two tests matters: the write is tried only when deleteView did remove
  // something. An unknown name skips it and gets the same reply, so deleting a view twice is not
  // an error.
  if (deleteView(views, api::bodyName(body, "name")) && !store::writePref(ctx, kSavedViewsKey, views))
    return api::fail(i18n::t("common.error"));
  return viewsReply(std::move(views), i18n::t("common.svDeleted"));
}

}  // namespace

// An operation can be called by name only once it is listed here, and the page must use these
// exact names. Functions that return a LongRead go through addLongRead, those that return a Json
// through add. Cheques, instalments and expenses bring their own lists of operations.
void registerAccountingApi(api::Registry& registry) {
  registerChequesApi(registry);
  registerInstallmentsApi(registry);
  registry.add("accounting.parties", parties);
  registry.add("accounting.names", partyNames);
  registry.add("accounting.accounts", accountsRead);
  registry.addLongRead("accounting.debtorsCsv", debtorsCsvOp);
  registry.addLongRead("accounting.debtorsDoc", debtorsDoc);
  registry.add("accounting.debtorsPdf", debtorsPdf);
  registry.add("accounting.reminder", reminder);
  registry.add("accounting.addPerson", addPersonOp);
  registry.add("accounting.setContact", setContactOp);
  registry.add("accounting.setPhone", setPhoneOp);
  registry.add("accounting.setBirthDate", setBirthOp);
  registry.add("accounting.setReminder", setReminderOp);
  registry.add("accounting.settle", settleOp);
  registry.add("accounting.debt", debtOp);
  registry.add("accounting.createAccount", createAccountOp);
  registry.add("accounting.deleteAccount", deleteAccountOp);
  registry.add("accounting.adjustAccount", adjustAccountOp);
  registry.add("accounting.transfer", transferOp);
  registry.add("accounting.transferQuestion", transferQuestion);
  registry.add("accounting.cashCounts", cashCounts);
  registry.add("accounting.setCashCount", setCashCountOp);
  registry.add("accounting.saveView", saveViewOp);
  registry.add("accounting.deleteView", deleteViewOp);
  registerExpensesApi(registry);
}

}  // namespace veldo::accounting
