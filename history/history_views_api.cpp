/*
 * Answers the requests behind the history list and the outflows list: a window of rows for the
 * screen, a CSV export made in parts, and a printable document or PDF. Each operation builds a
 * Scope, lets filterHistory or filterOutflows turn the request into row numbers of the index, and
 * then reads stored texts for just the rows it puts out. Quantities, amounts and flags come from
 * the index row; dates, notes and persons come from the record. Two values outlive a call in the
 * store's derived values: the products' search texts and the export in progress, both checked
 * against the index's version before they are used again.
 */
#include "history/history_views_api.hpp"
#include "stock/inventory_rules.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/collation.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/records/transaction.hpp"
#include "core/shell/tour.hpp"
#include "core/store/derived.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "history/history_figures.hpp"
#include "history/history_filter.hpp"
#include "history/history_index.hpp"
#include "sales/csv.hpp"
#include "sales/document.hpp"
#include "sales/documents_api.hpp"
#include "stock/product_store.hpp"

namespace veldo::history {

namespace {

// Rows of this list are product movements. A row from another list is treated as a service, which
// has its own name and no product.
constexpr std::string_view kTransactions = "transactions";
constexpr std::size_t kCsvPart = 10000;  // rows per part of an export (a call of about 50 ms)
// A variable so that a test can make parts small. Part numbers only mean the same rows from call
// to call while this stays unchanged.
std::size_t csvPartRows = kCsvPart;
constexpr std::size_t kPrintMost = 2000;  // rows a printed list holds at most

// What every history operation works on: the workspace's index and catalog, and the
// reader's role.
struct Scope {
  std::string wid;
  // Points at the index historyIndex hands out; the Scope does not own it.
  HistoryIndex* index = nullptr;
  // Holding the catalog keeps its table alive for the whole call, and with it the Product pointers
  // that the row builders take from it.
  std::shared_ptr<const stock::ProductIndex> catalog;
  bool seller = false, viewer = false;
  const stock::ProductTable& products() const { return catalog->table(); }
};

// Workspace and role are read once here, so the rows of one reply are all judged by the same role.
Scope scopeOf(api::Context& ctx) {
  Scope s;
  s.wid = store::currentWorkspace(ctx.store);
  s.index = &historyIndex(ctx.store, s.wid);
  s.catalog = stock::productCatalog(ctx.store, store::workspaceKey(s.wid, "products"));
  s.seller = locks::isSeller(ctx.store);
  s.viewer = locks::isViewer(ctx.store);
  return s;
}

// The products' search texts by product number, kept between calls while neither the
// index nor the products changed: typing in the search box then costs no product's
// normalisation.
class KeptProductTexts : public store::DerivedValue {
 public:
  std::uint64_t indexVersion = 0, productsVersion = 0;
  std::vector<std::string> texts;
};

// The workspace is part of the key, so switching workspaces does not mix their texts. The returned
// reference points into the kept value and changes when a later call rebuilds it.
const std::vector<std::string>& productTexts(store::Store& store, const Scope& s) {
  auto& kept = store.derived().get<KeptProductTexts>("history.productTexts " + s.wid,
                                                     [] { return std::make_unique<KeptProductTexts>(); });
  std::uint64_t productsVersion = store.keyVersion(store::workspaceKey(s.wid, "products"));
  // The size test also covers a value just made, which has no texts and whose versions are both 0.
  if (kept.texts.size() != s.index->productCount() || kept.indexVersion != s.index->version() ||
      kept.productsVersion != productsVersion) {
    kept.texts = productSearchTexts(*s.index, s.products());
    kept.indexVersion = s.index->version();
    kept.productsVersion = productsVersion;
  }
  return kept.texts;
}

// The Outflows tab's exports ask with view "outs": its own filter, order and titles.
bool outsView(const JsonObject& body) { return jsonString(body, "view") == "outs"; }

// The order the body asks for, else the stored preference (newest first by default).
bool oldFirst(api::Context& ctx, const JsonObject& body, std::string_view pref) {
  // Only the exact words "old" and "new" count; any other value falls through to the preference.
  std::string_view order = jsonString(body, "order");
  if (order == "old" || order == "new") return order == "old";
  Json stored = ctx.store.readJson(pref, "new");
  // A preference that is not a string also means newest first.
  return stored.is_string() && stored.as_string() == "old";
}

// The whole records of the rows shown, read together: one statement per store for all
// the rows asked (each statement alone would take the file's lock again), then each
// parsed. A list kept as its text, or a record the statement misses, falls back to the
// store's reading. The index is named: the planner would walk the whole list otherwise.
std::vector<records::Transaction> readRecords(store::Store& store, const Scope& s,
                                              const std::vector<std::uint32_t>& rows, std::size_t from,
                                              std::size_t to) {
  // One slot per row asked, counted from `from`: with from 40, the row at place 43 goes to slot 3.
  // Callers rely on the result having exactly to - from entries in the rows' order.
  std::vector<records::Transaction> out(to - from);
  // Kept apart from the records because a default Transaction cannot be told from one that was
  // read.
  std::vector<bool> found(to - from);
  std::unordered_map<std::string_view, std::vector<std::size_t>> byStore;
  for (std::size_t k = from; k < to; ++k) byStore[s.index->row(rows[k]).store].push_back(k - from);
  for (const auto& [storeName, slots] : byStore) {
    JsonArray identities;
    identities.reserve(slots.size());
    std::unordered_map<std::string_view, std::size_t> slotOf;
    for (std::size_t slot : slots) {
      std::string_view id = s.index->row(rows[from + slot]).identity;
      identities.emplace_back(id);
      // Should an identity occur twice in one store, emplace keeps the first slot; the second
      // stays unfound and is read by the fallback below.
      slotOf.emplace(id, slot);
    }
    // The identities travel as one JSON array, so the statement keeps two parameters however many
    // rows are asked.
    store::SqliteStatement q = store.query(
        "SELECT r.identity, r.text FROM lists l JOIN records r INDEXED BY records_identity ON r.list = l.id "
        "WHERE l.key = ?1 AND r.identity IN (SELECT value FROM json_each(?2))");
    // Without a usable statement this store's slots stay unfound and are read one by one at the
    // end.
    if (!q.valid()) continue;
    std::string key = store::workspaceKey(s.wid, storeName), list = toJsonText(Json(std::move(identities)));
    q.bind(1, std::string_view(key)).bind(2, std::string_view(list));
    while (q.step()) {
      // The statement promises no order, so each result finds its slot by identity.
      auto it = slotOf.find(q.columnText(0));
      if (it == slotOf.end()) continue;
      // A text that does not parse leaves the slot unfound, which hands it to the fallback as
      // well.
      if (auto t = records::parseTransaction(q.columnText(1))) {
        out[it->second] = std::move(*t);
        found[it->second] = true;
      }
    }
  }
  // A slot that even the index cannot supply keeps an empty Transaction, so the row still appears
  // with its index figures and blank texts.
  for (std::size_t slot = 0; slot < out.size(); ++slot)
    if (!found[slot])
      if (auto record = s.index->record(store, rows[from + slot])) out[slot] = records::readTransaction(*record);
  return out;
}

std::string kindText(const IndexedRow& r) {
  if (r.store != kTransactions) return i18n::t("history.kindSvc");
  return stock::movementKindText(r.out);
}

// Zero and below show as blank, which is why profits, which may be negative, are formatted without
// this helper.
std::string money(double v) { return v > 0 ? i18n::formatMoneyCompact(v) : std::string(); }

// The distinct non-empty suppliers and types of the products, in Persian collation.
JsonArray distinctSorted(const stock::ProductTable& products, std::string stock::Product::*field) {
  // The views point into the products' own strings, so the table must outlive this set and the
  // list below. Two values are the same only when their text is identical.
  std::unordered_set<std::string_view> seen;
  std::vector<std::pair<std::string, std::string_view>> keyed;
  for (const auto& p : products.products()) {
    const std::string& v = p.*field;
    if (i18n::trimSpace(v).empty() || !seen.insert(v).second) continue;
    // The collation key sorts first and the value itself settles ties. The language is Persian
    // whatever the current one is, so the order does not change with the display language.
    keyed.emplace_back(i18n::collationKey(v, i18n::Lang::fa), v);
  }
  std::sort(keyed.begin(), keyed.end());
  JsonArray out;
  for (const auto& [k, v] : keyed) out.emplace_back(v);
  return out;
}

// --- history.view ------------------------------------------------------------------------

JsonObject listRow(const Scope& s, std::size_t i, const records::Transaction& t) {
  // Builds one line of the history list from the index row and the record read for it; `t` has to
  // be the record of row `i`.
  IndexedRow r = s.index->row(i);
  bool service = r.store != kTransactions;
  // Null for a service and for a product the catalog no longer finds. The row then shows a dash
  // for the supplier, an empty type and a quantity without its unit.
  const stock::Product* p = service ? nullptr : s.products().find(r.productId);
  std::string name = service ? std::string(s.index->name(i)) : (p ? p->name : "—");
  std::string qty = p ? i18n::formatQtyWithSub(r.qty, p->unit, p->subUnit, p->subFactor) : i18n::formatQty(r.qty);
  bool hidden = s.seller && !r.out;  // a seller sees no purchase amounts
  std::string profit;
  bool negative = false;
  // An empty text means there is no estimate or the reader is a seller; an estimate of zero is
  // still formatted and shown.
  if (!s.seller)
    if (auto e = estimatedProfit(r, p, s.products())) {
      profit = i18n::formatMoneyCompact(*e);
      negative = *e < 0;
    }
  bool txn = !service;
  // An invoice would show the amount, so canInvoice follows the same `hidden` flag: a seller gets
  // no invoice button on a priced purchase. Services can be neither edited nor deleted from here.
  JsonObject o{
      {"id", r.identity},
      {"store", r.store},
      {"kind", r.out ? "out" : "in"},
      {"service", service},
      {"badge", kindText(r)},
      {"title", qty + " × " + name},
      {"supplier", p && !i18n::trimSpace(p->seller).empty() ? p->seller : "—"},
      {"typeBadge", p ? p->type : ""},
      {"dateText", i18n::showDateLong(t.jalaliDate)},
      {"amountText", hidden ? "" : money(r.amount)},
      {"discountText", hidden ? "" : money(r.discount)},
      {"taxText", hidden ? "" : money(r.tax)},
      {"profitText", profit},
      {"profitNegative", negative},
      {"note", t.description},
      {"edited", t.edited},
      {"invoiceNo", i18n::localDigits(t.invoiceNo)},
      {"refunded", r.refunded},
      {"actor", t.actor},
      {"canInvoice", txn && r.amount > 0 && !hidden},
      {"invoiceTitle", i18n::t(r.out ? "invoice.title" : "invoice.buyTitle")},
      {"canEdit", txn && !s.viewer},
      {"canDelete", txn && !s.viewer},
      {"edit", JsonObject{{"qty", r.qty}, {"date", i18n::showDate(t.jalaliDate)}, {"note", t.description}}},
  };
  return o;
}

JsonObject rangeJson(const QuickRange& r) { return JsonObject{{"from", r.from}, {"to", r.to}}; }

// Filters the whole index but reads records for the window alone, so the cost of a page follows
// its size and not the length of the history.
Json viewOp(api::Context& ctx, const JsonObject& body) {
  Scope s = scopeOf(ctx);
  HistoryFilter f = readHistoryFilter(body);
  f.oldFirst = oldFirst(ctx, body, "veldo:ui:historySort");
  i18n::Lang lang = i18n::currentLang();
  // The product texts are only built when there is text to search for; an empty search passes
  // null.
  FilterResult result =
      filterHistory(*s.index, s.products(), f, lang, f.text.empty() ? nullptr : &productTexts(ctx.store, s));
  api::ListWindow w = api::readWindow(body, result.rows.size());
  auto records = readRecords(ctx.store, s, result.rows, w.offset, w.end());
  JsonArray rows;
  // Rows count from the start of the filtered list and records from the start of the window, hence
  // the subtraction.
  for (std::size_t k = w.offset; k < w.end(); ++k) rows.push_back(listRow(s, result.rows[k], records[k - w.offset]));
  QuickRanges quick = quickRanges(i18n::todayJalali(), lang);
  auto n = [](std::size_t v) { return i18n::formatNumber(static_cast<double>(v)); };
  // `total` is the size of the index without the filter, and the badge sets the two side by side:
  // 12 matches among 340 rows read as 12 of 340.
  JsonObject reply{
      {"rows", std::move(rows)},
      {"total", static_cast<std::int64_t>(s.index->size())},
      {"badgeText", n(result.rows.size()) + " " + i18n::t("history.of") + " " + n(s.index->size())},
      {"sellers", distinctSorted(s.products(), &stock::Product::seller)},
      {"types", distinctSorted(s.products(), &stock::Product::type)},
      {"order", f.oldFirst ? "old" : "new"},
      {"quick", JsonObject{{"today", rangeJson(quick.today)},
                           {"week", rangeJson(quick.week)},
                           {"month", rangeJson(quick.month)}}},
      {"badDates", JsonObject{{"from", result.badFrom}, {"to", result.badTo}}},
      {"seller", s.seller},
      {"viewer", s.viewer},
  };
  api::putWindow(reply, w);
  return api::ok(std::move(reply));
}

// --- history.outflows --------------------------------------------------------------------

JsonObject outRow(const Scope& s, std::size_t i, const records::Transaction& t) {
  // Builds one line of the outflows list. Amounts are not hidden from sellers here, because these
  // rows are dispatches and not purchases.
  IndexedRow r = s.index->row(i);
  const stock::Product* p = s.products().find(r.productId);
  std::string qty = p ? i18n::formatQtyWithSub(r.qty, p->unit, p->subUnit, p->subFactor) : i18n::formatQty(r.qty);
  // An amount of 0 counts as unpriced, and such a row offers neither a refund nor an invoice.
  bool priced = r.amount > 0;
  std::string person(i18n::trimSpace(t.money.person));
  // Once refunded, a row can no longer be taken back or refunded again, but it can still be
  // repeated from its draft. The draft holds raw numbers and the trimmed person, not display
  // texts.
  return JsonObject{
      {"id", r.identity},
      {"refunded", r.refunded},
      {"title", qty + " × " + (p ? p->name : "—")},
      {"supplier", p && !i18n::trimSpace(p->seller).empty() ? p->seller : "—"},
      {"typeBadge", p ? p->type : ""},
      {"dateText", i18n::showDateLong(t.jalaliDate)},
      {"amountText", money(r.amount)},
      {"discountText", money(r.discount)},
      {"person", person},
      {"note", t.description},
      {"priced", priced},
      {"canBack", !s.viewer && !r.refunded},
      {"canRepeat", !s.viewer},
      {"canRefund", !s.viewer && priced && !r.refunded},
      {"canInvoice", priced},
      {"canDelete", !s.viewer},
      {"draft", JsonObject{{"productId", r.productId}, {"qty", r.qty}, {"amount", r.amount}, {"person", person}}},
  };
}

Json outflowsOp(api::Context& ctx, const JsonObject& body) {
  Scope s = scopeOf(ctx);
  bool old = oldFirst(ctx, body, "veldo:ui:archiveSort");
  std::vector<std::uint32_t> rows = filterOutflows(*s.index, s.products(), jsonString(body, "text"), old);
  api::ListWindow w = api::readWindow(body, rows.size());
  auto records = readRecords(ctx.store, s, rows, w.offset, w.end());
  JsonArray out;
  for (std::size_t k = w.offset; k < w.end(); ++k) out.push_back(outRow(s, rows[k], records[k - w.offset]));
  // Counts the dispatches of the whole index, services left out, so the total stays the same while
  // the search text narrows the rows.
  std::size_t total = 0;
  for (std::size_t i = 0; i < s.index->size(); ++i) {
    IndexedRow r = s.index->row(i);
    total += r.out && r.store == kTransactions;
  }
  JsonObject reply{{"rows", std::move(out)},
                   {"total", static_cast<std::int64_t>(total)},
                   {"order", old ? "old" : "new"},
                   {"viewer", s.viewer},
                   {"seller", s.seller}};
  api::putWindow(reply, w);
  return api::ok(std::move(reply));
}

// --- history.csv ---------------------------------------------------------------------------
//
// An export is made in parts: the first call filters and keeps the rows' places with the
// index's version (a value the store keeps); each call writes the next part's lines.

const std::vector<std::string> kCsvHeader = {"type", "qty",  "name",   "seller", "ptype",
                                             "unit", "date", "amount", "person", "desc"};

// One export is kept at a time: starting another overwrites the value and gives it a new id, after
// which the earlier id is refused. The rows are index places, which hold only for the version
// stored beside them.
class CsvExport : public store::DerivedValue {
 public:
  std::string id;
  std::vector<std::uint32_t> rows;
  bool oldFirst = false, outs = false;
  std::uint64_t version = 0;
};
constexpr std::string_view kCsvExport = "history.csv export";

// What every row of a part looks up: the kind texts of the current language, and each
// product once per product number.
struct PartLookups {
  // Starts with an unfilled slot for each product number; product() fills them as rows ask.
  explicit PartLookups(const Scope& s) : scope(s), products(s.index->productCount()), looked(products.size()) {}
  const std::string& kind(const IndexedRow& r) const { return r.store != kTransactions ? service : r.out ? out : in; }
  // Product number 0 stands for no product, and a number beyond the table gives null too.
  const stock::Product* product(std::size_t i) {
    std::uint32_t n = scope.index->productNumber(i);
    if (n >= products.size()) return nullptr;
    // The mark is separate from the pointer, so a product that was not found is remembered as null
    // and not searched for again on each of its rows.
    if (!looked[n]) {
      looked[n] = true;
      products[n] = n == 0 ? nullptr : scope.products().find(scope.index->productOfNumber(n));
    }
    return products[n];
  }
  const Scope& scope;
  std::string in = stock::movementKindText(false), out = stock::movementKindText(true),
              service = i18n::t("history.kindSvc");
  std::vector<const stock::Product*> products;
  // Takes its size from `products`, so it must stay declared after it.
  std::vector<bool> looked;
};

// The cells follow kCsvHeader's order, so a change to one needs the same change in the other.
// Numbers go in unformatted, and an unknown product leaves its cells empty where the list shows a
// dash.
std::vector<sales::CsvCell> csvRow(const Scope& s, PartLookups& kinds, std::size_t i, RowTexts&& t) {
  IndexedRow r = s.index->row(i);
  bool service = r.store != kTransactions;
  const stock::Product* p = service ? nullptr : kinds.product(i);
  // An empty cell, not a 0, so that a seller's file does not state a false purchase price.
  sales::CsvCell amount = (s.seller && !r.out) ? sales::CsvCell() : sales::CsvCell(r.amount);
  return {kinds.kind(r),
          r.qty,
          service ? std::string(s.index->name(i)) : (p ? p->name : ""),
          p ? p->seller : "",
          p ? p->type : "",
          p ? p->unit : "",
          std::move(t.date),
          amount,
          std::move(t.person),
          std::move(t.note)};
}

// The date, person and note of each row of an export's part: the transactions' from the
// kept texts in one pass along them, the others (and any the pass missed) from their
// records.
std::vector<RowTexts> partTexts(store::Store& store, const Scope& s, const CsvExport& job, std::size_t from,
                                std::size_t to) {
  std::vector<RowTexts> out(to - from);
  // `keys` and `slots` grow together: the text found for keys[j] belongs in out[slots[j]]. They
  // may be shorter than the part, since services are skipped.
  std::vector<std::pair<std::string_view, std::string_view>> keys;
  std::vector<std::size_t> slots;
  for (std::size_t k = from; k < to; ++k) {
    IndexedRow r = s.index->row(job.rows[k]);
    if (r.store != kTransactions) continue;
    keys.emplace_back(r.createdAt, r.identity);
    slots.push_back(k - from);
  }
  std::vector<bool> found(to - from);
  // The keys stand in the export's order, and the last argument tells its direction: true for
  // newest first.
  auto kept = readRowTexts(store, store::workspaceKey(s.wid, kTransactions), keys, !job.oldFirst);
  for (std::size_t j = 0; j < kept.size(); ++j)
    if (kept[j]) {
      out[slots[j]] = std::move(*kept[j]);
      found[slots[j]] = true;
    }
  std::vector<std::uint32_t> missing;
  std::vector<std::size_t> missingSlots;
  for (std::size_t slot = 0; slot < out.size(); ++slot)
    if (!found[slot]) {
      missing.push_back(job.rows[from + slot]);
      missingSlots.push_back(slot);
    }
  // The missing rows form a list of their own, read from 0, so missingSlots carries each record
  // back to its place in the part.
  auto records = readRecords(store, s, missing, 0, missing.size());
  for (std::size_t j = 0; j < records.size(); ++j)
    out[missingSlots[j]] =
        RowTexts{records[j].jalaliDate, std::string(i18n::trimSpace(records[j].money.person)), records[j].description};
  return out;
}

// A call without an exportId begins an export and returns part 0 with the id; later calls send
// that id with the part wanted. The filter and order in the body matter only on the first call.
Json csvOp(api::Context& ctx, const JsonObject& body) {
  Scope s = scopeOf(ctx);
  std::string_view askedId = jsonString(body, "exportId");
  // Null when no export is kept; the branch that starts one replaces this pointer.
  CsvExport* job = ctx.store.derived().find<CsvExport>(kCsvExport);
  std::size_t part = 0;
  if (askedId.empty()) {
    job = &ctx.store.derived().get<CsvExport>(kCsvExport, [] { return std::make_unique<CsvExport>(); });
    job->id = store::newId("csv");
    job->outs = outsView(body);
    job->oldFirst = oldFirst(ctx, body, job->outs ? "veldo:ui:archiveSort" : "veldo:ui:historySort");
    if (job->outs) {
      job->rows = filterOutflows(*s.index, s.products(), jsonString(body, "text"), job->oldFirst);
    } else {
      HistoryFilter f = readHistoryFilter(body);
      f.oldFirst = job->oldFirst;
      job->rows = filterHistory(*s.index, s.products(), f, i18n::currentLang()).rows;
    }
    // Stored after filtering, so later calls can tell whether the row places still mean the same
    // rows.
    job->version = s.index->version();
  } else {
    // A part of an export that is gone, or of rows the index no longer holds, cannot be
    // made: the export starts again.
    if (!job || job->id != askedId || job->version != s.index->version())
      return api::fail(i18n::t("history.exportChanged"));
    // A negative part becomes 0 and a fraction is cut off, so 1.9 asks for part 1.
    part = static_cast<std::size_t>(std::max(0.0, jsonNumberOr(body, "part", 0)));
  }
  std::size_t total = job->rows.size();
  // Rounds up: 25000 rows at 10000 a part give 3 parts, the last covering rows 20000 to 24999.
  // With no rows there is still one part, which yields a file with just the header.
  std::size_t parts = std::max<std::size_t>(1, (total + csvPartRows - 1) / csvPartRows);
  if (part >= parts) return api::fail(i18n::t("errors.badRequest"));
  std::size_t from = part * csvPartRows, to = std::min(total, from + csvPartRows);
  auto texts = partTexts(ctx.store, s, *job, from, to);
  std::vector<std::vector<sales::CsvCell>> rows;
  rows.reserve(to - from);
  PartLookups kinds(s);
  for (std::size_t k = from; k < to; ++k) rows.push_back(csvRow(s, kinds, job->rows[k], std::move(texts[k - from])));
  std::string text = sales::writeCsv(kCsvHeader, rows);
  // Parts after the first carry their lines only: joined, the parts are one file.
  if (part > 0) text.erase(0, sales::writeCsv(kCsvHeader, {}).size());
  bool done = part + 1 == parts;
  auto n = [](std::size_t v) { return i18n::formatNumber(static_cast<double>(v)); };
  // The reply copies what it needs from the job, so it has to be complete before the job is
  // dropped below.
  JsonObject reply{{"fileName", job->outs ? "veldo-outflows.csv" : "veldo-history.csv"},
                   {"exportId", job->id},
                   {"part", static_cast<std::int64_t>(part)},
                   {"parts", static_cast<std::int64_t>(parts)},
                   {"rows", static_cast<std::int64_t>(to - from)},
                   {"total", static_cast<std::int64_t>(total)},
                   {"progressText", i18n::fill(i18n::t("history.csvProgress"), {{"a", n(to)}, {"n", n(total)}})},
                   {"text", std::move(text)},
                   {"done", done},
                   {"message", done ? i18n::t(job->outs ? "archive.exportCsv" : "history.exportCsv") : ""}};
  // Frees the row list after the last part. Asking again with the same id is then answered as a
  // changed export.
  if (done) ctx.store.derived().drop(kCsvExport);
  return api::ok(std::move(reply));
}

// --- history.doc / history.pdf -------------------------------------------------------------

// The rows a print holds: the listed outflows for the Outflows tab; else the selected
// ids when any (in the list's order), else the filtered rows.
std::vector<std::uint32_t> printedRows(api::Context& ctx, const Scope& s, const JsonObject& body) {
  // The outflows view returns here, so a selection of ids has no effect on its print.
  if (outsView(body))
    return filterOutflows(*s.index, s.products(), jsonString(body, "text"),
                          oldFirst(ctx, body, "veldo:ui:archiveSort"));
  HistoryFilter f = readHistoryFilter(body);
  f.oldFirst = oldFirst(ctx, body, "veldo:ui:historySort");
  std::unordered_set<std::string> ids;
  // Entries that are not strings are ignored; if nothing usable remains, the print falls back to
  // the filtered rows.
  if (auto it = body.find("ids"); it != body.end() && it->value().is_array())
    for (const auto& v : it->value().as_array())
      if (v.is_string()) ids.emplace(v.as_string());
  if (ids.empty()) return filterHistory(*s.index, s.products(), f, i18n::currentLang()).rows;
  // Selected rows are looked up in the unfiltered list, so a row ticked earlier still prints when
  // the present filter would hide it. Ids the index does not have are left out silently.
  HistoryFilter all;
  all.oldFirst = f.oldFirst;
  std::vector<std::uint32_t> out;
  for (std::uint32_t i : filterHistory(*s.index, s.products(), all, i18n::currentLang()).rows)
    if (ids.count(std::string(s.index->row(i).identity))) out.push_back(i);
  return out;
}

// The footer: the total of all entries or of all dispatches when the rows are all of one
// kind, else the quantity and amounts of the dispatches not refunded.
std::vector<std::string> printFooter(const Scope& s, const std::vector<std::uint32_t>& rows) {
  // Both start false for an empty list, which would otherwise count as all entries; it gets the
  // dispatch footer with zeros.
  bool allIn = !rows.empty(), allOut = !rows.empty();
  double qty = 0, amount = 0, soldQty = 0, sold = 0;
  for (std::uint32_t i : rows) {
    IndexedRow r = s.index->row(i);
    allIn = allIn && !r.out;
    allOut = allOut && r.out;
    // Rounding at each step keeps binary remainders from piling up: 0.1 + 0.2 is held as 0.3 and
    // not as 0.30000000000000004.
    qty = i18n::roundTo(qty + r.qty, 3);
    amount = i18n::round2(amount + r.amount);
    // With an entry of 10 for 400, a dispatch of 2 for 110 and a refunded one of 1 for 50, the
    // mixed footer shows 2 and 110.
    if (r.out && !r.refunded) {
      soldQty = i18n::roundTo(soldQty + r.qty, 3);
      sold = i18n::round2(sold + r.amount);
    }
  }
  // Rows of a single kind are summed whole, refunded dispatches included; the refund only matters
  // to the mixed footer.
  if (allIn || allOut) {
    std::string label = i18n::t(allIn ? "history.batchAllIn" : "history.batchAllOut");
    // Four cells, to match the table's four columns. A seller sees the quantity of a list of
    // entries but not its amount.
    return {label + ": " + i18n::formatQty(qty), "", "", (allIn && s.seller) ? "" : i18n::formatMoneyCompact(amount)};
  }
  return {i18n::t("turnover.soldQty") + ": " + i18n::formatQty(soldQty), "", "", i18n::formatMoneyCompact(sold)};
}

sales::TableBlock printTable(api::Context& ctx, const Scope& s, const std::vector<std::uint32_t>& rows) {
  sales::TableBlock table;
  table.head = {i18n::t("history.listTitle"), i18n::t("invoice.qty"), i18n::t("invoice.date"),
                i18n::t("invoice.price")};
  table.align = {sales::Align::start, sales::Align::end, sales::Align::center, sales::Align::end};
  // Limits the lines and the records read for them.
  std::size_t shown = std::min(rows.size(), kPrintMost);
  auto records = readRecords(ctx.store, s, rows, 0, shown);
  for (std::size_t k = 0; k < shown; ++k) {
    std::uint32_t i = rows[k];
    IndexedRow r = s.index->row(i);
    const records::Transaction& t = records[k];
    std::string first = kindText(r);
    if (r.refunded) first += " (" + i18n::t("archive.refunded") + ")";
    first += " — ";
    if (r.store != kTransactions) {
      first += std::string(s.index->name(i));
    } else if (const stock::Product* p = s.products().find(r.productId)) {
      first += p->name;
      if (!i18n::trimSpace(p->seller).empty()) first += " (" + p->seller + ")";
    } else {
      first += "—";
    }
    if (!i18n::trimSpace(t.description).empty()) first += " — " + t.description;
    // Decided row by row, since a mixed list shows a seller the dispatch amounts and blanks the
    // purchases.
    bool hidden = s.seller && !r.out;
    table.rows.push_back({first, i18n::formatQty(r.qty), i18n::showDate(t.jalaliDate), hidden ? "" : money(r.amount)});
  }
  // Given all the rows, not just those shown: a print of 2500 rows lists 2000 but totals 2500.
  table.footer.push_back(printFooter(s, rows));
  return table;
}

void addPrintBlocks(api::Context& ctx, const Scope& s, const std::vector<std::uint32_t>& rows, sales::Document& doc) {
  // The note stands above the table so that a reader knows of the cut before reading it; exactly
  // 2000 rows need none.
  if (rows.size() > kPrintMost) {
    auto n = [](std::size_t v) { return i18n::formatNumber(static_cast<double>(v)); };
    sales::TextBlock note;
    note.text = i18n::fill(i18n::t("history.printCapped"), {{"a", n(kPrintMost)}, {"n", n(rows.size())}});
    note.size = 12;
    doc.blocks.emplace_back(std::move(note));
  }
  doc.blocks.emplace_back(printTable(ctx, s, rows));
}

std::string printTitle(const JsonObject& body) {
  return i18n::t(outsView(body) ? "archive.title" : "history.reportTitle");
}

// Returns the document as JSON, headed by the shop's name, with the list's title and today's date
// below it.
Json docOp(api::Context& ctx, const JsonObject& body) {
  Scope s = scopeOf(ctx);
  std::vector<std::uint32_t> rows = printedRows(ctx, s, body);
  std::string shop = shell::shopName(ctx.store);
  auto doc =
      sales::makeDocument(shop.empty() ? "—" : shop, printTitle(body) + " — " + i18n::showDate(i18n::todayJalali()));
  addPrintBlocks(ctx, s, rows, doc);
  return api::ok(JsonObject{{"document", sales::toJson(doc)}});
}

// Prints the same rows and table as docOp, but heads them with the list's title and sets the brand
// by language.
Json pdfOp(api::Context& ctx, const JsonObject& body) {
  Scope s = scopeOf(ctx);
  std::vector<std::uint32_t> rows = printedRows(ctx, s, body);
  auto doc = sales::makeDocument(printTitle(body), i18n::showDate(i18n::todayJalali()));
  doc.brand = i18n::currentLang() == i18n::Lang::fa ? "ولدو" : "Veldo";
  addPrintBlocks(ctx, s, rows, doc);
  // Affects the file name alone; which rows are printed depends on the ids. The type is checked
  // first, so a value that is not a boolean counts as false.
  bool batch = body.contains("batch") && body.at("batch").is_bool() && body.at("batch").as_bool();
  if (outsView(body)) return sales::pdfReply(ctx, doc, "veldo-outflows.pdf");
  return sales::pdfReply(ctx, doc, batch ? "veldo-batch.pdf" : "veldo-history.pdf");
}

}  // namespace

// Passing 0 restores the normal size, which a test should do when it ends because the value is
// shared by the whole process.
void setCsvPartRowsForTest(std::size_t rows) { csvPartRows = rows ? rows : kCsvPart; }

// These names are what callers send, so renaming one breaks them.
void registerHistoryViews(api::Registry& registry) {
  registry.add("history.view", viewOp);
  registry.add("history.outflows", outflowsOp);
  registry.add("history.csv", csvOp);
  registry.add("history.doc", docOp);
  registry.add("history.pdf", pdfOp);
}

}  // namespace veldo::history
