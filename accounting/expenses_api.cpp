/*
 * Answers requests about the current workspace's expenses by loading stored JSON lists, handing
 * them to the expense rules and shaping the reply. A change copies the accounts and the expenses,
 * lets a rule alter the copy, and gives both states to write, which is reached only when the rule
 * reports no error. The CSV and the print document share expensesExport, which collects what it
 * needs from the context and leaves the list reading to a function run later. The PDF and the view
 * read the store directly. Nothing is kept here between calls.
 */
#include "accounting/expenses_api.hpp"

#include "accounting/accounts.hpp"
#include "accounting/books_access.hpp"
#include "accounting/expenses.hpp"
#include "accounting/money.hpp"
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

// Names the section for the access checks only. The stored list is named by separate literals in
// key, expensesExport and write, so changing this constant does not move any data.
constexpr std::string_view kSection = "expenses";

// A value is a finished reply that the handler must return as it is; an empty optional means it
// may go on. Handlers call this before they read any list.
std::optional<Json> refuseRead(api::Context& ctx) { return refuseBooksRead(ctx, kSection); }
std::optional<Json> refuseChange(api::Context& ctx) { return refuseBooksChange(ctx, kSection); }

std::string key(api::Context& ctx) { return store::storeKey(ctx.store, "expenses"); }

JsonArray readAccounts(api::Context& ctx) {
  // The qualification is needed: without it the one-argument function being defined here would
  // hide the two-argument one of the enclosing namespace.
  return accounting::readAccounts(ctx.store, store::currentWorkspace(ctx.store)).accounts;
}

// Fills ExpenseInput by position, so the order title, amount, account, date, description must
// follow the struct. Nothing is refused here; bad values travel on to addExpense or editExpense,
// whose error text becomes the reply. An edit's id is not part of the input and is read by its
// handler.
ExpenseInput inputOf(const JsonObject& body) {
  return {api::bodyName(body, "title"), api::bodyAmount(body, "amount"), api::bodyText(body, "accountId"),
          api::bodyText(body, "date"), api::bodyNote(body, "description")};
}

// --- Views ---------------------------------------------------------------------------

JsonObject expenseRow(const ExpenseRecord& e, const JsonArray& accounts) {
  // Amount and date each go out twice: a plain value for the form and a formatted text for
  // display. In English a stored 1402/12/11 gives a dateField of 2024/03/01, which can be sent
  // back unchanged in an edit.
  return {{"id", e.id},
          {"title", e.title},
          {"amount", moneyJson(e.amount)},
          {"amountText", i18n::formatMoney(e.amount)},
          {"accountId", e.accountId},
          {"accountName", accountNameOf(accounts, e.accountId)},
          {"date", i18n::showDate(e.jalaliDate)},
          {"dateField", i18n::fieldDate(e.jalaliDate)},
          {"description", e.description}};
}

Json expensesView(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  JsonArray accounts = readAccounts(ctx);
  JsonArray expenses = ctx.store.readList(key(ctx));
  // The window is laid over the raw stored list, so its offsets count entries that are not objects
  // too.
  api::ListWindow w = api::readWindow(body, expenses.size());
  JsonArray rows;
  // Only entries inside the window are converted. One that is not an object is skipped without
  // taking another in its place, so a page can hold fewer rows than its window spans.
  for (std::size_t i = w.offset; i < w.end(); ++i)
    if (expenses[i].is_object()) rows.push_back(expenseRow(readExpense(expenses[i].get_object()), accounts));
  JsonObject out{{"rows", std::move(rows)},
                 {"countText", i18n::localDigits(static_cast<double>(expenses.size()))},
                 {"accounts", accountsView(accounts)}};
  // Adds the paging fields, such as count and windowText, to the finished reply.
  api::putWindow(out, w);
  return api::ok(std::move(out));
}

// --- Exports -------------------------------------------------------------------------

std::vector<ExpenseRecord> expenseRecords(const JsonArray& list) {
  // Exports take the whole list, without a window, in stored order. Entries that are not objects
  // are dropped here, so the code after it works on typed records.
  std::vector<ExpenseRecord> out;
  for (const auto& v : list)
    if (v.is_object()) out.push_back(readExpense(v.get_object()));
  return out;
}

// Writes stored values, not display texts: the date stays Jalali, the amount stays a number and
// the column names are not translated. The cells of a row must keep the order of the header names
// below.
std::string expensesCsv(const std::vector<ExpenseRecord>& list, const JsonArray& accounts) {
  std::vector<std::vector<sales::CsvCell>> rows;
  for (const auto& e : list)
    rows.push_back({e.jalaliDate, e.title, e.amount, accountNameOf(accounts, e.accountId), e.description});
  return sales::writeCsv({"date", "title", "amount", "account", "description"}, rows);
}

sales::Document expensesDocument(const std::vector<ExpenseRecord>& list, const JsonArray& accounts,
                                 const std::string& shop) {
  // A shop without a name still gets a heading, from the fallback.
  auto doc = sales::makeDocument(shop.empty() ? "Veldo" : shop, i18n::t("accounting.expList"));
  sales::TableBlock table;
  table.head = {i18n::t("accounting.expTitleHead"), i18n::t("accounting.amountPh"), i18n::t("accounting.expAccount"),
                i18n::t("accounting.datePh"), i18n::t("accounting.expNotesHead")};
  // Summed from the record amounts through addMoney, not from the formatted texts in the rows.
  double total = 0;
  for (const auto& e : list) {
    table.rows.push_back({e.title, i18n::formatMoney(e.amount), accountNameOf(accounts, e.accountId),
                          i18n::showDate(e.jalaliDate), e.description});
    total = addMoney(total, e.amount);
  }
  // The footer has five cells like the head, which puts the total under the amount column; a new
  // column needs a cell in the head, the rows and here.
  table.footer.push_back({i18n::t("accounting.total"), i18n::formatMoney(total), "", "", ""});
  doc.blocks.emplace_back(std::move(table));
  return doc;
}

// The CSV and the print document are long reads on a snapshot of the store; what they
// need of the core (the workspace, the shop's name) is taken before.
template <typename Make>
api::LongRead expensesExport(api::Context& ctx, Make make) {
  // A long read is either a reply that is ready now or a function to run later. On refusal the
  // function is null, so no list is read.
  if (auto r = refuseRead(ctx)) return {std::move(*r), nullptr};
  return {std::nullopt,
          [workspace = store::currentWorkspace(ctx.store), shop = shell::shopName(ctx.store),
           make](store::ReadConnection& db) -> Json {
            auto list = expenseRecords(db.readList(store::workspaceKey(workspace, "expenses")));
            auto accounts = loadAccounts(db.readList(store::workspaceKey(workspace, "accounts"))).accounts;
            return make(list, accounts, shop);
          }};
}

api::LongRead expensesCsvOp(api::Context& ctx, const JsonObject&) {
  // The title is translated while the request is handled and travels in the capture as the reply's
  // message.
  return expensesExport(ctx, [title = i18n::t("accounting.expList")](const std::vector<ExpenseRecord>& list,
                                                                     const JsonArray& accounts, const std::string&) {
    return api::ok(
        JsonObject{{"fileName", "veldo-expenses.csv"}, {"text", expensesCsv(list, accounts)}, {"message", title}});
  });
}

// Uses the same expensesDocument as the PDF, so a change to the table shows in both.
api::LongRead expensesDoc(api::Context& ctx, const JsonObject&) {
  return expensesExport(ctx,
                        [](const std::vector<ExpenseRecord>& list, const JsonArray& accounts, const std::string& shop) {
                          return api::ok(JsonObject{{"doc", sales::toJson(expensesDocument(list, accounts, shop))}});
                        });
}

// The PDF is drawn on the core thread: the drawing shares one font map.
Json expensesPdf(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  auto list = expenseRecords(ctx.store.readList(key(ctx)));
  return sales::pdfReply(ctx, expensesDocument(list, readAccounts(ctx), shell::shopName(ctx.store)), "veldo-expenses");
}

// --- Changes -------------------------------------------------------------------------

struct Lists {
  // Adding, editing or deleting an expense also moves account balances, so the two lists are read,
  // changed and written as a pair.
  JsonArray accounts, expenses;
};

Lists readLists(api::Context& ctx) { return {readAccounts(ctx), ctx.store.readList(key(ctx))}; }

// Pushes the undo step and writes both lists (and, for a deletion, the outbox entry).
Json write(api::Context& ctx, std::string_view labelKey, const Lists& before, Lists after, std::string_view okKey,
           const JsonObject* removed = nullptr, std::string_view removedId = {}) {
  // Comes before any staging, while the store still holds the old lists. Callers reach this point
  // only after the rule has succeeded, so a refused change leaves no undo step.
  undo::pushUndo(ctx, i18n::t(labelKey));
  // One batch carries everything, so a balance and the expense that moved it are committed
  // together.
  store::Batch batch(ctx.store);
  store::stageList(batch, ctx.store, "accounts", before.accounts, std::move(after.accounts));
  store::stageList(batch, ctx.store, "expenses", before.expenses, std::move(after.expenses));
  // Only a deletion passes removed; an add or an edit leaves it null and queues nothing.
  if (removed) store::queueDeletion(batch, store::currentWorkspace(ctx.store), "expenses", removedId, *removed);
  return api::committed(batch, JsonObject{{"message", i18n::t(okKey)}});
}

Json addExpenseOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  // The second declarator copies the first, so their order matters. The rule changes after, while
  // before stays as read for write to compare with.
  Lists before = readLists(ctx), after = before;
  // The rules answer with an error text, and an empty one means success.
  if (auto e = addExpense(after.accounts, after.expenses, inputOf(body), i18n::nowIso()); !e.empty())
    return api::fail(e);
  return write(ctx, "undoOps.expenseAdd", before, std::move(after), "accounting.expOk");
}

Json editExpenseOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  Lists before = readLists(ctx), after = before;
  if (auto e = editExpense(after.accounts, after.expenses, api::bodyText(body, "id"), inputOf(body), i18n::nowIso());
      !e.empty())
    return api::fail(e);
  // An edit shares the undo label and the success message of an add.
  return write(ctx, "undoOps.expenseAdd", before, std::move(after), "accounting.expOk");
}

// An unknown id answers `errors.noRecord` and changes nothing, so the page can tell.
Json deleteExpenseOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  Lists before = readLists(ctx), after = before;
  std::string id = api::bodyText(body, "id");
  JsonObject removed;
  // deleteExpense fills removed with the record it takes out, which write needs for the outbox.
  // Both removed and id are passed on by reference or view, so they must live until write returns.
  if (auto e = deleteExpense(after.accounts, after.expenses, id, &removed); !e.empty()) return api::fail(e);
  return write(ctx, "undoOps.expenseDelete", before, std::move(after), "accounting.expDeleted", &removed, id);
}

}  // namespace

// The names are what callers use to reach the operations. The two exports are registered as long
// reads because they return a function to run later; the PDF is a plain operation since it needs
// the core thread.
void registerExpensesApi(api::Registry& registry) {
  registry.add("accounting.expenses", expensesView);
  registry.add("accounting.addExpense", addExpenseOp);
  registry.add("accounting.editExpense", editExpenseOp);
  registry.add("accounting.deleteExpense", deleteExpenseOp);
  registry.addLongRead("accounting.expensesCsv", expensesCsvOp);
  registry.addLongRead("accounting.expensesDoc", expensesDoc);
  registry.add("accounting.expensesPdf", expensesPdf);
}

}  // namespace veldo::accounting
