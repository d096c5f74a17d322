/*
 * Answers the requests for the history charts and for one product's report, each as JSON for the
 * screen, as a document, as a PDF or as CSV. An operation first asks the locks, then brings the
 * history index up to date, computes its figures from the index rows and only then formats them.
 * The charts share charts(), and the product reports share reportView(), so the forms of one
 * report agree in their numbers. Whoever is a seller gets the turnover without cost and profit,
 * and no accounting report. Index rows are views, so they are used within the request that read
 * them.
 */
#include "history/history_reports_api.hpp"
#include "stock/inventory_rules.hpp"

#include <algorithm>
#include <variant>

#include "accounting/credit_records.hpp"
#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/calendar_names.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/records/transaction.hpp"
#include "core/shell/tour.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "history/charts.hpp"
#include "history/history_index.hpp"
#include "history/product_reports.hpp"
#include "sales/csv.hpp"
#include "sales/document.hpp"
#include "sales/documents_api.hpp"
#include "stock/product_store.hpp"
#include "stock/stock_store.hpp"

namespace veldo::history {

namespace {

// The history shows stock movements: it reads behind the inventory's lock.
constexpr std::string_view kSection = "inventory";

std::string money(double v) { return i18n::formatMoneyCompact(v); }

// The head shared by all documents here. Without a shop name a dash stands in, and the brand is
// written in the script of the current language.
sales::Document headed(api::Context& ctx, std::string subtitle) {
  std::string shop = shell::shopName(ctx.store);
  sales::Document doc = sales::makeDocument(shop.empty() ? "—" : shop, std::move(subtitle));
  doc.brand = i18n::currentLang() == i18n::Lang::fa ? "ولدو" : "Veldo";
  return doc;
}

// --- The charts ---------------------------------------------------------------------

struct Charts {
  // `turnover` stays empty when charts() was asked for the months alone.
  std::vector<MonthBar> months;
  Turnover turnover;
};

// Sales made on instalments, for salesByProduct to count beside the index rows. Plans that are
// payable and plans that name no product are left out.
std::vector<InstalmentSale> instalmentSales(store::Store& store, std::string_view wid) {
  std::vector<InstalmentSale> out;
  for (const auto& v : store.readList(store::workspaceKey(wid, "installments"))) {
    if (!v.is_object()) continue;
    accounting::InstallmentRecord plan = accounting::readInstallment(v.get_object());
    if (plan.payable || plan.productId.empty()) continue;
    out.push_back({std::move(plan.productId), plan.grand});
  }
  return out;
}

// The products the turnover shows, with a menu item's ingredients (for its cost): read
// one by one, not the whole product list.
stock::ProductTable shownProducts(store::Store& store, std::string_view wid, const std::vector<SoldProduct>& sold) {
  // `sold` is cut at kTurnoverRows, as only these products are shown. The order of `sold`
  // therefore decides which products are loaded.
  std::vector<std::string> ids;
  for (std::size_t k = 0; k < sold.size() && k < kTurnoverRows; ++k) ids.push_back(sold[k].productId);
  stock::ProductTable shown = stock::loadProducts(store, wid, ids);
  // Begins with the shown products, so an ingredient that is itself shown, or is used in two
  // recipes, is not added twice.
  std::vector<std::string> more = ids;
  for (const auto& p : shown.products())
    for (const auto& line : p.recipe)
      if (std::find(more.begin(), more.end(), line.productId) == more.end()) more.push_back(line.productId);
  // The ingredients are only known after the first load. Three shown products with two further
  // ingredients give five ids and a second load of all five; without ingredients the first table
  // is returned as it is.
  return more.size() == ids.size() ? shown : stock::loadProducts(store, wid, more);
}

// The turnover also needs the instalment list and product records from the store, so a caller that
// wants only the months passes false and saves those reads.
Charts charts(api::Context& ctx, bool withTurnover) {
  std::string wid = store::currentWorkspace(ctx.store);
  HistoryIndex& index = historyIndex(ctx.store, wid);
  Charts c;
  c.months = twelveMonths(i18n::todayJalali(), index);
  if (withTurnover) {
    std::vector<SoldProduct> sold = salesByProduct(index, instalmentSales(ctx.store, wid));
    c.turnover = turnover(sold, shownProducts(ctx.store, wid, sold));
  }
  return c;
}

std::string monthLabel(const MonthBar& b) { return std::string(i18n::jalaliMonthName(i18n::currentLang(), b.month)); }

// Gives both charts in one reply, with each number already formatted for the current language. The
// months also carry plain numbers, for drawing the bars.
Json chartsOp(api::Context& ctx, const JsonObject&) {
  if (auto r = locks::refuseSection(ctx, kSection)) return *r;
  bool seller = locks::isSeller(ctx.store);
  Charts c = charts(ctx, true);
  JsonArray months;
  // The months are listed even when nothing moved, so the reply says separately whether there is
  // anything to draw.
  bool empty = true;
  for (const auto& b : c.months) {
    if (b.in > 0 || b.out > 0) empty = false;
    months.emplace_back(JsonObject{{"label", monthLabel(b)},
                                   {"in", b.in},
                                   {"out", b.out},
                                   {"inText", i18n::formatQty(b.in)},
                                   {"outText", i18n::formatQty(b.out)}});
  }
  JsonArray rows;
  // For a seller the cost, profit and margin texts are blank but their keys remain, so the reply
  // has one shape. `negative` is held at false too, or it would tell a seller that a product sold
  // at a loss. The margin is blank as well for a row that has none.
  for (const auto& r : c.turnover.rows)
    rows.emplace_back(JsonObject{{"label", r.label},
                                 {"qtyText", i18n::formatQty(r.qty)},
                                 {"revenueText", money(r.revenue)},
                                 {"costText", seller ? "" : money(r.cost)},
                                 {"profitText", seller ? "" : money(r.profit)},
                                 {"negative", !seller && r.profit < 0},
                                 {"marginText", seller || !r.margin ? "" : i18n::formatPercent(*r.margin)}});
  // The totals follow the same rule for sellers as the rows.
  JsonObject turnover{{"rows", std::move(rows)},
                      {"totalQtyText", i18n::formatQty(c.turnover.qty)},
                      {"totalRevenueText", money(c.turnover.revenue)},
                      {"totalCostText", seller ? "" : money(c.turnover.cost)},
                      {"totalProfitText", seller ? "" : money(c.turnover.profit)},
                      {"totalNegative", !seller && c.turnover.profit < 0},
                      {"empty", c.turnover.rows.empty()}};
  return api::ok(JsonObject{{"months", std::move(months)},
                            {"monthsEmpty", empty},
                            {"turnover", std::move(turnover)},
                            {"seller", seller}});
}

// The table behind the month chart. Twelve months can cross a year's end, so the year follows the
// month's name here, in local digits.
sales::Document monthsDocument(api::Context& ctx, const Charts& c) {
  sales::Document doc = headed(ctx, i18n::t("history.monthTitle"));
  sales::TableBlock table;
  table.head = {i18n::t("invoice.date"), i18n::t("history.monthIn"), i18n::t("history.monthOut")};
  table.align = {sales::Align::start, sales::Align::end, sales::Align::end};
  for (const auto& b : c.months)
    table.rows.push_back({monthLabel(b) + " " + i18n::localDigits(std::to_string(b.year)), i18n::formatQty(b.in),
                          i18n::formatQty(b.out)});
  doc.blocks.emplace_back(std::move(table));
  return doc;
}

// Used for both the document and the PDF, and asks for itself whether the reader is a seller, so
// neither caller can forget to leave out cost and profit.
sales::Document turnoverDocument(api::Context& ctx, const Charts& c) {
  bool seller = locks::isSeller(ctx.store);
  sales::Document doc = headed(ctx, i18n::t("turnover.title"));
  const Turnover& t = c.turnover;
  // Without rows the document holds one sentence instead of a table with only a head and zero
  // totals.
  if (t.rows.empty()) {
    doc.blocks.emplace_back(sales::TextBlock{i18n::t("turnover.empty")});
    return doc;
  }
  sales::TableBlock table;
  table.head = {i18n::t("invoice.product"), i18n::t("turnover.soldQty"), i18n::t("turnover.revenue")};
  // Head, rows and footer each add cost and profit under the same condition: three cells for a
  // seller, five otherwise. A change to one must be made in all three.
  if (!seller) {
    table.head.push_back(i18n::t("turnover.cost"));
    table.head.push_back(i18n::t("turnover.profit"));
  }
  table.align = {sales::Align::start, sales::Align::end, sales::Align::end, sales::Align::end, sales::Align::end};
  for (const auto& r : t.rows) {
    std::vector<std::string> cells{r.label, i18n::formatQty(r.qty), money(r.revenue)};
    if (!seller) {
      cells.push_back(money(r.cost));
      cells.push_back(money(r.profit));
    }
    table.rows.push_back(std::move(cells));
  }
  std::vector<std::string> total{i18n::t("accounting.total"), i18n::formatQty(t.qty), money(t.revenue)};
  if (!seller) {
    total.push_back(money(t.cost));
    total.push_back(money(t.profit));
  }
  // A footer row, apart from the product rows, with its cells in the order of the head.
  table.footer.push_back(std::move(total));
  doc.blocks.emplace_back(std::move(table));
  return doc;
}

// "months" asks for the month table; any other value, or none, gives the turnover.
Json chartsDocOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = locks::refuseSection(ctx, kSection)) return *r;
  bool months = jsonString(body, "which") == "months";
  Charts c = charts(ctx, !months);
  sales::Document doc = months ? monthsDocument(ctx, c) : turnoverDocument(ctx, c);
  return api::ok(JsonObject{{"document", sales::toJson(doc)}});
}

// Takes no options: the PDF holds the same rows as the turnover document.
Json turnoverPdfOp(api::Context& ctx, const JsonObject&) {
  if (auto r = locks::refuseSection(ctx, kSection)) return *r;
  return sales::pdfReply(ctx, turnoverDocument(ctx, charts(ctx, true)), "veldo-turnover.pdf");
}

// The turnover card's rows as a spreadsheet: plain numbers, no cost or profit for sellers.
Json turnoverCsvOp(api::Context& ctx, const JsonObject&) {
  if (auto r = locks::refuseSection(ctx, kSection)) return *r;
  bool seller = locks::isSeller(ctx.store);
  Charts c = charts(ctx, true);
  std::vector<std::string> header{"product", "soldQty", "revenue"};
  // Must agree with the cells added below, or the numbers would stand under the wrong names.
  if (!seller) header.insert(header.end(), {"cost", "profit"});
  std::vector<std::vector<sales::CsvCell>> rows;
  for (const auto& r : c.turnover.rows) {
    // The figures go in as numbers and not as formatted text, so a spreadsheet can calculate with
    // them.
    std::vector<sales::CsvCell> cells{r.label, r.qty, r.revenue};
    if (!seller) cells.insert(cells.end(), {r.cost, r.profit});
    rows.push_back(std::move(cells));
  }
  return api::ok(JsonObject{{"fileName", "veldo-turnover.csv"},
                            {"text", sales::writeCsv(header, rows)},
                            {"message", i18n::t("turnover.exportCsv")}});
}

// --- One product's reports ----------------------------------------------------------

struct ProductRows {
  // One product with its history. `positions` and `rows` run side by side: rows[n] is the index
  // row at positions[n]. The rows hold views into the index and must not outlive its next change.
  stock::Product product;
  std::vector<std::uint32_t> positions;  // in the index
  std::vector<IndexedRow> rows;
};

// Nothing when the product has no record, even if history rows still name it. A product without
// movements gives empty rows.
std::optional<ProductRows> productRows(api::Context& ctx, HistoryIndex& index, std::string_view wid,
                                       std::string_view productId) {
  auto record = ctx.store.getRecord(store::workspaceKey(wid, "products"), productId);
  if (!record) return std::nullopt;
  ProductRows out;
  out.product = stock::readProduct(*record);
  out.positions = index.rowsOfProduct(productId);
  out.rows.reserve(out.positions.size());
  // Positions come in ascending order, so the rows run from the oldest to the newest, as a running
  // balance needs.
  for (auto pos : out.positions) out.rows.push_back(index.row(pos));
  return out;
}

std::string kindText(bool out) { return stock::movementKindText(out); }

// The shown fields of a row that only its record holds.
struct RecordFields {
  // All three stay empty when the record is gone.
  std::string date, note, person;
};
// Costs one record read from the store, so it is called for the lines being written out and not
// for the whole history.
RecordFields fieldsOf(api::Context& ctx, HistoryIndex& index, std::uint32_t pos) {
  RecordFields f;
  if (auto r = index.record(ctx.store, pos)) {
    records::Transaction t = records::readTransaction(*r);
    f.date = i18n::showDate(t.jalaliDate);
    f.note = t.description;
    f.person = t.money.person;
  }
  return f;
}

// The product's rows as the report shows them: all, or the window asked for.
struct ReportView {
  ProductRows p;
  // Says which of the two reports below is filled; the other stays empty, and count() and at()
  // choose by it.
  bool accounting = false;
  InventoryReport inventory;
  AccountingReport money;
  std::size_t count() const { return accounting ? money.lines.size() : inventory.lines.size(); }
  // The row of the report's line k.
  std::size_t at(std::size_t k) const { return accounting ? money.lines[k] : inventory.lines[k].at; }
};

// Nothing means the request may go on. The section's lock applies to both reports, the seller
// check only to the accounting one, because that shows buying cost and profit. Callers ask this
// before they read any figures.
std::optional<Json> refuseReport(api::Context& ctx, const JsonObject& body) {
  if (auto r = locks::refuseSection(ctx, kSection)) return r;
  if (jsonString(body, "which") == "accounting")
    if (auto r = locks::refuseSeller(ctx)) return r;
  return std::nullopt;
}

// Gives either the computed report or the failure reply to send back as it is. The index must stay
// unchanged while the view is in use, since its rows point into it.
std::variant<ReportView, Json> reportView(api::Context& ctx, HistoryIndex& index, std::string_view wid,
                                          const JsonObject& body) {
  auto p = productRows(ctx, index, wid, jsonString(body, "productId"));
  if (!p) return api::fail(i18n::t("errors.notFoundProduct"));
  ReportView v;
  // Has to match the test in refuseReport: a value that gives the accounting report here must have
  // gone through the seller check there.
  v.accounting = jsonString(body, "which") == "accounting";
  // Moving is fine for the views in the rows, as they point into the index and not into `p`.
  v.p = std::move(*p);
  if (v.accounting)
    v.money = accountingReport(v.p.rows);
  else
    v.inventory = inventoryReport(v.p.rows);
  return v;
}

std::string qtyText(const stock::Product& p, double qty) {
  return i18n::formatQtyWithSub(qty, p.unit, p.subUnit, p.subFactor);
}

// One line as text cells: date, kind, quantity, amount, person and note for accounting; date,
// kind, quantity, balance and note for the inventory. productReportOp picks the cells by number
// and the document sets its head in this order, so the three must change together.
std::vector<std::string> lineCells(api::Context& ctx, HistoryIndex& index, const ReportView& v, std::size_t k) {
  std::size_t at = v.at(k);
  const IndexedRow& row = v.p.rows[at];
  RecordFields f = fieldsOf(ctx, index, v.p.positions[at]);
  if (v.accounting)
    return {f.date, kindText(row.out), qtyText(v.p.product, row.qty), money(row.amount), f.person, f.note};
  return {f.date, kindText(row.out), qtyText(v.p.product, row.qty), qtyText(v.p.product, v.inventory.lines[k].balance),
          f.note};
}

// Formatted totals under fixed keys, which reportDocument reads back by name. The stock shown is
// the one stored on the product, not totalIn less totalOut.
JsonObject totalsOf(const ReportView& v) {
  if (v.accounting)
    return JsonObject{{"buyCostText", money(v.money.buyCost)},
                      {"revenueText", money(v.money.revenue)},
                      {"profitText", money(v.money.profit)},
                      {"profitNegative", v.money.profit < 0}};
  return JsonObject{{"inText", qtyText(v.p.product, v.inventory.totalIn)},
                    {"outText", qtyText(v.p.product, v.inventory.totalOut)},
                    {"stockText", qtyText(v.p.product, v.p.product.stock)}};
}

// The report for the screen. Its figures are computed over all rows, so balances and totals are
// right whatever window is asked for.
Json productReportOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseReport(ctx, body)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  HistoryIndex& index = historyIndex(ctx.store, wid);
  auto made = reportView(ctx, index, wid, body);
  if (auto* failed = std::get_if<Json>(&made)) return *failed;
  // Refers into `made`, which lives to the end of the request.
  const ReportView& v = std::get<ReportView>(made);
  api::ListWindow w = api::readWindow(body, v.count());
  JsonArray rows;
  // Only the lines in the window read their records, which keeps a long history cheap to page
  // through.
  for (std::size_t k = w.offset; k < w.end(); ++k) {
    auto cells = lineCells(ctx, index, v, k);
    if (v.accounting)
      rows.emplace_back(JsonObject{{"date", cells[0]},
                                   {"kindText", cells[1]},
                                   {"qtyText", cells[2]},
                                   {"amountText", cells[3]},
                                   {"person", cells[4]},
                                   {"note", cells[5]},
                                   {"out", v.p.rows[v.at(k)].out}});
    else
      rows.emplace_back(JsonObject{{"date", cells[0]},
                                   {"kindText", cells[1]},
                                   {"qtyText", cells[2]},
                                   {"balanceText", cells[3]},
                                   {"note", cells[4]},
                                   {"out", v.p.rows[v.at(k)].out}});
  }
  const stock::Product& p = v.p.product;
  // A product without a supplier shows a dash. The totals cover the whole report, not just the
  // rows sent.
  JsonObject reply{{"name", p.name},          {"supplier", p.seller.empty() ? std::string("—") : p.seller},
                   {"unit", p.unit},          {"stockText", qtyText(p, p.stock)},
                   {"rows", std::move(rows)}, {"totals", totalsOf(v)}};
  api::putWindow(reply, w);
  return api::ok(std::move(reply));
}

// Lays out the whole report: a title with the product's name and, when it has one, its unit, then
// the totals, then the table.
sales::Document reportDocument(api::Context& ctx, HistoryIndex& index, const ReportView& v) {
  const stock::Product& p = v.p.product;
  std::string title = i18n::t(v.accounting ? "inventory.reportAccounting" : "inventory.reportInventory");
  sales::Document doc = headed(ctx, title + " — " + p.name + (p.unit.empty() ? "" : " — " + p.unit));
  sales::KeyValueBlock summary;
  JsonObject totals = totalsOf(v);
  // Takes the totals from the same object the screen gets, so both show the same text. The keys
  // must be those totalsOf() wrote for this kind of report, or the value comes out blank.
  auto text = [&](std::string_view k) { return std::string(jsonString(totals, k)); };
  if (v.accounting)
    summary.rows = {{i18n::t("inventory.buyCost"), text("buyCostText")},
                    {i18n::t("inventory.sellRevenue"), text("revenueText")},
                    {i18n::t("inventory.profit"), text("profitText"), true}};
  else
    summary.rows = {{i18n::t("inventory.totalIn"), text("inText")},
                    {i18n::t("inventory.totalOut"), text("outText")},
                    {i18n::t("inventory.currentStock"), text("stockText"), true}};
  doc.blocks.emplace_back(std::move(summary));
  sales::TableBlock table;
  if (v.accounting) {
    table.head = {i18n::t("invoice.date"),  i18n::t("inventory.kind"), i18n::t("invoice.qty"),
                  i18n::t("invoice.price"), i18n::t("invoice.person"), i18n::t("inventory.desc")};
    table.align = {sales::Align::start, sales::Align::start, sales::Align::end, sales::Align::end};
  } else {
    table.head = {i18n::t("invoice.date"), i18n::t("inventory.kind"), i18n::t("invoice.qty"),
                  i18n::t("inventory.runningBalance"), i18n::t("inventory.desc")};
    table.align = {sales::Align::start, sales::Align::start, sales::Align::end, sales::Align::end};
  }
  // Every line goes in, without a window, so a long history reads one record for each of its rows.
  for (std::size_t k = 0; k < v.count(); ++k) table.rows.push_back(lineCells(ctx, index, v, k));
  doc.blocks.emplace_back(std::move(table));
  return doc;
}

// One path for two operations: `pdf` changes only how the finished document is sent, so refusals
// and contents are the same for both.
Json productReportDocOp(api::Context& ctx, const JsonObject& body, bool pdf) {
  if (auto r = refuseReport(ctx, body)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  HistoryIndex& index = historyIndex(ctx.store, wid);
  auto made = reportView(ctx, index, wid, body);
  if (auto* failed = std::get_if<Json>(&made)) return *failed;
  const ReportView& v = std::get<ReportView>(made);
  sales::Document doc = reportDocument(ctx, index, v);
  if (pdf)
    return sales::pdfReply(ctx, doc, v.accounting ? "veldo-product-accounting.pdf" : "veldo-product-inventory.pdf");
  return api::ok(JsonObject{{"document", sales::toJson(doc)}});
}

// A product's report as a spreadsheet: the stored dates and plain numbers of every line.
Json productReportCsvOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseReport(ctx, body)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  HistoryIndex& index = historyIndex(ctx.store, wid);
  auto made = reportView(ctx, index, wid, body);
  if (auto* failed = std::get_if<Json>(&made)) return *failed;
  const ReportView& v = std::get<ReportView>(made);
  std::vector<std::vector<sales::CsvCell>> rows;
  rows.reserve(v.count());
  for (std::size_t k = 0; k < v.count(); ++k) {
    std::size_t at = v.at(k);
    const IndexedRow& row = v.p.rows[at];
    // If the record is gone, this empty one leaves date, person and description blank, while
    // quantity, amount and balance still come from the index.
    records::Transaction t;
    if (auto r = index.record(ctx.store, v.p.positions[at])) t = records::readTransaction(*r);
    // The number of cells, six or five, and their order must match the header below.
    if (v.accounting)
      rows.push_back({t.jalaliDate, kindText(row.out), row.qty, row.amount,
                      std::string(i18n::trimSpace(t.money.person)), t.description});
    else
      rows.push_back({t.jalaliDate, kindText(row.out), row.qty, v.inventory.lines[k].balance, t.description});
  }
  // Fixed English column names, whatever the current language; the kind in the rows is a text from
  // movementKindText.
  const std::vector<std::string> header =
      v.accounting ? std::vector<std::string>{"date", "kind", "qty", "amount", "person", "desc"}
                   : std::vector<std::string>{"date", "kind", "qty", "balance", "desc"};
  return api::ok(JsonObject{{"fileName", v.accounting ? "veldo-product-accounting.csv" : "veldo-product-inventory.csv"},
                            {"text", sales::writeCsv(header, rows)},
                            {"message", i18n::t("inventory.reportCsv")}});
}

}  // namespace

// Ties the operation names to their functions. The document and PDF forms of the product report
// need a small wrapper, as productReportDocOp takes one argument more than an operation has.
void registerHistoryReports(api::Registry& registry) {
  registry.add("history.charts", chartsOp);
  registry.add("history.chartsDoc", chartsDocOp);
  registry.add("history.turnoverPdf", turnoverPdfOp);
  registry.add("history.turnoverCsv", turnoverCsvOp);
  registry.add("history.productReport", productReportOp);
  registry.add("history.productReportCsv", productReportCsvOp);
  registry.add("history.productReportDoc",
               [](api::Context& ctx, const JsonObject& body) { return productReportDocOp(ctx, body, false); });
  registry.add("history.productReportPdf",
               [](api::Context& ctx, const JsonObject& body) { return productReportDocOp(ctx, body, true); });
}

}  // namespace veldo::history
