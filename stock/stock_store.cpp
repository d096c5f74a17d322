/*
 * Reads the records a stock movement needs, stages the ones it changed, answers the questions
 * invoice numbering asks, and moves stock between workspaces. The load functions fetch single
 * records where they can, and stageMovement later puts the changed ones into the caller's batch.
 * StoreInvoiceBook has two ways to each answer: SQL when a list is kept as rows, and a walk over
 * the parsed texts otherwise, so the two must apply the same rules. The staging functions leave
 * the commit to the caller, while moveStock builds and commits a batch of its own.
 */
#include "stock/stock_store.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "accounting/accounts.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/clock.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/tombstones.hpp"
#include "stock/product_key.hpp"
#include "stock/product_photos.hpp"
#include "stock/product_store.hpp"

namespace veldo::stock {

namespace {

// The workspace is part of the key, so each one numbers its invoices by itself: workspace "main"
// and year 1402 give "veldo:main:invoiceseq:1402".
std::string counterKey(std::string_view workspaceId, std::string_view year) {
  return "veldo:" + std::string(workspaceId) + ":invoiceseq:" + std::string(year);
}

// These lists share one numbering: their priced sales are added together, and a number held in
// either is taken for both.
constexpr std::string_view kNumberedStores[] = {"transactions", "service_sales"};

// Whether a list is kept as rows, which the queries read; a list that could not be (a
// damaged text) is read record by record instead.
bool keptAsRows(store::Store& st, const std::string& key) {
  store::SqliteStatement q = st.query("SELECT 1 FROM lists WHERE key = ?1");
  // A statement that cannot be prepared answers like a missing row, which sends the callers to the
  // record-by-record path.
  if (!q.valid()) return false;
  q.bind(1, std::string_view(key));
  return q.step();
}

bool heldInRows(store::Store& st, const std::string& key, std::string_view invoiceNo) {
  // The planner does not see on its own that an equality on the column implies the
  // index's NOT NULL, and would walk every record of the list.
  store::SqliteStatement q = st.query(
      "SELECT 1 FROM records r INDEXED BY records_invoice JOIN lists l ON r.list = l.id WHERE l.key = ?1 AND "
      "r.invoice = ?2 LIMIT 1");
  // SQLite refuses to prepare a statement whose INDEXED BY index is absent or unusable. The same
  // question without the hint gives the same answer, only more slowly.
  if (!q.valid())
    q = st.query("SELECT 1 FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1 AND r.invoice = ?2 LIMIT 1");
  if (!q.valid()) return false;
  q.bind(1, std::string_view(key)).bind(2, invoiceNo);
  return q.step();
}

// Calls fn with each record of a list kept as text.
void forEachParsed(store::Store& st, const std::string& key, const std::function<void(const JsonObject&)>& fn) {
  st.forEachRecordText(key, [&](std::string_view, std::string_view text) {
    auto parsed = parseJsonText(text);
    // Texts that do not parse, or that hold something other than an object, are passed over. The
    // walk goes on after them, since the callback returns true in every case.
    if (parsed && parsed->is_object()) fn(parsed->get_object());
    return true;
  });
}

// A sale counts toward its year's numbering when its amount rounds above zero.
bool priced(double amount) { return i18n::round2(amount) > 0; }

// The priced sales (kind "out" in transactions, every service sale) of a year, through
// the day index: the stored dates of the year (ASCII "yyyy/…"), then any date in another
// form, whose year invoiceYear reads. Amounts of a cent or more are counted in SQL; the
// few below are rounded here, as the numbering rounds them.
std::int64_t pricedInRows(store::Store& st, const std::string& key, std::string_view year, bool onlyOut) {
  std::string kind = onlyOut ? " AND r.kind = 'out'" : "";
  std::int64_t n = 0;
  // Three ranges of the index: the year's own dates, and those before and after every
  // date that starts with an ASCII digit.
  for (std::string_view days : {"r.day >= ?2 AND r.day < ?3", "r.day < '0'", "r.day >= ':'"}) {
    // The two-argument min turns every amount of a cent or more into 0.01, so a day yields one
    // group for all of those and one for each smaller amount. Amounts 10, 5 and 0.004 on one day
    // give (0.01, 2) and (0.004, 1); priced accepts the first group and drops the second. The
    // typeof test leaves out amounts stored as text, such as "7". Only fixed text is joined into
    // the statement; the key and the year are bound.
    std::string sql =
        "SELECT day, min(a, 0.01), count(*) FROM (SELECT r.day AS day, json_extract(r.text, '$.amount') AS a "
        "FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1 AND " +
        std::string(days) + kind + ") WHERE typeof(a) IN ('integer', 'real') AND a > 0 GROUP BY 1, 2";
    store::SqliteStatement q = st.query(sql);
    if (!q.valid()) continue;
    q.bind(1, std::string_view(key));
    // The character '0' follows '/' in ASCII, so the bounds "1402/" and "14020" enclose exactly
    // the dates that begin with "1402/". A day such as "14020/01/01" falls outside them.
    if (days.starts_with("r.day >=")) q.bind(2, std::string(year) + "/").bind(3, std::string(year) + "0");
    // The year is tested on each group because the two outer ranges bring in dates of any year,
    // for instance ones written in Persian digits.
    while (q.step())
      if (invoiceYear(q.columnText(0)) == year && priced(q.columnDouble(1))) n += q.columnInt(2);
  }
  return n;
}

}  // namespace

// The book keeps references to the store and the batch, so both must outlive it; it owns only the
// workspace id.
StoreInvoiceBook::StoreInvoiceBook(store::Store& store, store::Batch& batch, std::string workspaceId)
    : store_(store), batch_(batch), workspace_(std::move(workspaceId)) {}

Json StoreInvoiceBook::counter(std::string_view year) { return batch_.readJson(counterKey(workspace_, year)); }

void StoreInvoiceBook::setCounter(std::string_view year, std::int64_t value) {
  // The new value reaches the store only when the caller commits the batch, together with whatever
  // else is staged there.
  batch_.writeJson(counterKey(workspace_, year), Json(value));
}

// Asks the store alone, unlike taken: sales staged in the batch are not part of the count.
std::int64_t StoreInvoiceBook::pricedSalesOfYear(std::string_view year) {
  std::int64_t n = 0;
  for (std::string_view name : kNumberedStores) {
    std::string key = store::workspaceKey(workspace_, name);
    // Transactions hold movements in both directions, so they need the kind filter; service sales
    // are counted without one.
    bool onlyOut = name == "transactions";
    if (keptAsRows(store_, key)) {
      n += pricedInRows(store_, key, year, onlyOut);
      continue;
    }
    // Repeats the conditions of pricedInRows for a list kept as text. A missing amount reads as 0
    // and so is not counted. A change to one of the two paths has to be made in the other, or the
    // count would depend on how the list happens to be kept.
    forEachParsed(store_, key, [&](const JsonObject& r) {
      if (onlyOut && jsonString(r, "kind") != "out") return;
      if (priced(jsonNumberOr(r, "amount", 0)) && invoiceYear(jsonString(r, "jalaliDate")) == year) ++n;
    });
  }
  return n;
}

// Held by a stored transaction or service sale (through the invoice index), or by one
// this batch puts.
bool StoreInvoiceBook::taken(std::string_view invoiceNo) {
  for (std::string_view name : kNumberedStores) {
    std::string key = store::workspaceKey(workspace_, name);
    bool found = false;
    // Staged records are not in the store yet, so without this look two records of one batch could
    // get the same number. The callback cannot end the walk, hence the "found ||" that keeps an
    // earlier match.
    batch_.forEachStaged(key, [&](const JsonObject& r) { found = found || jsonString(r, "invoiceNo") == invoiceNo; });
    if (found) return true;
    if (keptAsRows(store_, key)) {
      if (heldInRows(store_, key, invoiceNo)) return true;
      continue;
    }
    forEachParsed(store_, key, [&](const JsonObject& r) { found = found || jsonString(r, "invoiceNo") == invoiceNo; });
    if (found) return true;
  }
  return false;
}

// --- Reading what a movement needs --------------------------------------------------

ProductTable loadProducts(store::Store& store, std::string_view workspaceId, const std::vector<std::string>& ids) {
  std::string key = store::workspaceKey(workspaceId, "products");
  JsonArray records;
  // Ids without a record are skipped, so the table can be shorter than the list and a later find
  // may come back null.
  for (const auto& id : ids)
    if (auto r = store.getRecord(key, id)) records.emplace_back(std::move(*r));
  return ProductTable(std::move(records));
}

ProductTable loadMovementProducts(store::Store& store, std::string_view workspaceId, std::string_view productId,
                                  const JsonObject* record) {
  // The product's own record has to be read first, because it tells which other products the
  // movement touches. Only when there are several is a second table loaded with all of them.
  ProductTable first = loadProducts(store, workspaceId, {std::string(productId)});
  std::vector<std::string> ids = productsTouched(first.find(productId), record);
  if (ids.size() <= 1) return first;
  return loadProducts(store, workspaceId, ids);
}

JsonArray loadAccount(store::Store& store, std::string_view workspaceId, std::string_view accountId) {
  JsonArray out;
  if (accountId.empty()) return out;
  if (auto r = store.getRecord(store::workspaceKey(workspaceId, "accounts"), accountId))
    out.emplace_back(std::move(*r));
  return out;
}

JsonArray loadPersonFor(store::Store& store, std::string_view workspaceId, std::string_view name) {
  std::string key = store::workspaceKey(workspaceId, "persons");
  std::string_view trimmed = i18n::trimSpace(name);
  JsonArray out;
  if (trimmed.empty()) return out;
  // A person's identity in the list is the name, not an id, so the trimmed name serves directly as
  // the lookup key.
  if (auto r = store.getRecord(key, trimmed)) {
    out.emplace_back(std::move(*r));
    return out;
  }
  return store.readList(key);
}

JsonArray loadAccountOrFirst(store::Store& store, store::Batch& batch, std::string_view workspaceId,
                             std::string& accountId) {
  std::string key = store::workspaceKey(workspaceId, "accounts");
  // The walk hands over the identity of the first record and stops there, since the callback
  // returns false. In an empty list accountId stays empty and the default account is used further
  // down.
  if (accountId.empty())
    store.forEachRecordText(key, [&](std::string_view identity, std::string_view) {
      accountId = std::string(identity);
      return false;
    });
  // An id that was given but is not stored yields an empty list here; it does not fall back to the
  // first account.
  if (!accountId.empty()) return loadAccount(store, workspaceId, accountId);
  auto loaded = accounting::readAccounts(store, workspaceId);
  if (loaded.accounts.empty() || !loaded.accounts[0].is_object()) return {};
  accountId = std::string(jsonString(loaded.accounts[0].get_object(), "id"));
  if (loaded.changed) batch.put(key, loaded.accounts[0].get_object());
  return loaded.accounts;
}

void stageMovement(store::Batch& batch, std::string_view workspaceId, const StockResult& result, bool isNew,
                   std::string_view accountId, std::string_view person) {
  std::string productsKey = store::workspaceKey(workspaceId, "products");
  for (const auto& p : result.products) batch.put(productsKey, p);
  batch.put(store::workspaceKey(workspaceId, "transactions"), result.transaction,
            isNew ? store::Place::Front : store::Place::Keep);
  std::string accountsKey = store::workspaceKey(workspaceId, "accounts");
  // The result may carry more accounts than the one used, so only the record with the given id is
  // staged.
  for (const auto& a : result.accounts)
    if (a.is_object() && jsonString(a.get_object(), "id") == accountId) batch.put(accountsKey, a.get_object());
  std::string_view name = i18n::trimSpace(person);
  std::string personsKey = store::workspaceKey(workspaceId, "persons");
  // loadPersonFor may have read the whole list for a new person. Matching on the name keeps the
  // untouched persons out of the batch.
  if (!name.empty())
    for (const auto& p : result.persons)
      if (p.is_object() && jsonString(p.get_object(), "name") == name) batch.put(personsKey, p.get_object());
}

bool deleteTransaction(store::Batch& batch, store::Store& store, std::string_view workspaceId, std::string_view id) {
  std::string key = store::workspaceKey(workspaceId, "transactions");
  // Read before the removal is staged, because the deletion archive needs the full record. When it
  // is absent, nothing is staged at all.
  auto record = store.getRecord(key, id);
  if (!record) return false;
  batch.remove(key, id);
  store::addTombstone(batch, workspaceId, "transactions", id, batch.time());
  store::queueDeletion(batch, workspaceId, "transactions", id, *record);
  return true;
}

// --- Moves between workspaces -------------------------------------------------------

namespace {

// Whole quantities are written as JSON integers, others as doubles: 4.0 becomes 4 and 2.5 stays
// 2.5. Negative zero also compares equal to 0 and is written as plain 0. The limit is 2^53, below
// which every whole double converts to an integer exactly.
Json qtyValue(double v) {
  double r = roundQty(v);
  if (r == 0) return std::int64_t{0};
  if (std::trunc(r) == r && std::fabs(r) < 9007199254740992.0) return static_cast<std::int64_t>(r);
  return r;
}

// The record carries no amount, so the "out" half of a move does not enter the count of priced
// sales.
JsonObject moveRecord(std::string_view productId, std::string_view kind, double qty, const std::string& date,
                      const std::string& note, std::string_view now) {
  return JsonObject{{"id", store::newId("t")}, {"productId", productId}, {"kind", kind},    {"qty", qtyValue(qty)},
                    {"jalaliDate", date},      {"description", note},    {"createdAt", now}};
}

}  // namespace

std::string moveStock(store::Store& store, std::string_view sourceId, std::string_view sourceName,
                      std::string_view targetId, std::string_view targetName, const std::vector<MoveLine>& lines,
                      std::string_view jalaliDate) {
  if (sourceId.empty() || targetId.empty() || sourceId == targetId) return i18n::t("errors.duplicate");
  if (lines.empty()) return i18n::t("errors.badQty");
  if (i18n::trimSpace(jalaliDate).empty()) return i18n::t("errors.dateRequired");
  if (!i18n::isValidInputDate(jalaliDate)) return i18n::t("errors.badDate");
  // The dereference relies on the validity check just above.
  std::string date = *i18n::toStoredDate(jalaliDate);

  std::string srcProducts = store::workspaceKey(sourceId, "products");
  std::string dstProducts = store::workspaceKey(targetId, "products");
  // The store's catalogs of both; the records changed are copied out of them.
  auto sourceCatalog = productCatalog(store, srcProducts);
  auto targetCatalog = productCatalog(store, dstProducts);
  // Both tables, and the product pointers taken from them, belong to the catalogs, so the two
  // handles must live until the function ends.
  const ProductTable& source = sourceCatalog->table();
  const ProductTable& target = targetCatalog->table();
  std::unordered_map<std::string, std::string> targetByKey;  // productKey → id, products made here too
  // emplace keeps the first entry of a key, so when two target products share one, the earlier
  // receives the stock.
  for (std::size_t i = 0; i < target.size(); ++i)
    targetByKey.emplace(productKey(target.record(i)), target.product(i).id);
  // A copy in the default resource, never in the catalog's arena.
  auto copyOf = [](const JsonObject& record) { return JsonObject(record, boost::json::storage_ptr()); };

  // Checked in full before anything is staged; a product on two lines moves its sum.
  std::map<std::string, JsonObject> sourceOut, targetOut;  // changed records by id
  std::map<std::string, double> sourceStock, targetStock;
  std::vector<std::pair<std::string, std::string>> created;  // source id → new target id
  std::string now = clock::nowIso();
  JsonArray outRecords, inRecords;
  std::string outNote = i18n::fill(i18n::t("settings.whMoveOutTo"), {{"n", std::string(targetName)}});
  std::string inNote = i18n::fill(i18n::t("settings.whMoveInFrom"), {{"n", std::string(sourceName)}});
  for (const auto& line : lines) {
    // A quantity that is positive but rounds to zero is refused too, since it would leave records
    // that move nothing.
    if (!std::isfinite(line.qty) || !(roundQty(line.qty) > 0)) return i18n::t("errors.badQty");
    double qty = roundQty(line.qty);
    const Product* p = source.find(line.productId);
    if (!p) return i18n::t("errors.notFoundProduct");
    // The catalog's stock is taken only the first time a product comes up; later lines see what
    // the earlier ones left. With 10 in stock, lines of 4 and 7 leave 6 and then fail, and the
    // message shows 6.
    double& stock = sourceStock.try_emplace(p->id, p->stock).first->second;
    if (qty > stock + kStockTolerance)
      return i18n::t("errors.noStock") + " (" + i18n::t("common.stock") + ": " + i18n::formatQtyUnit(stock, p->unit) +
             ").";
    stock = roundQty(stock - qty);
    auto held = sourceOut.find(p->id);
    if (held == sourceOut.end()) held = sourceOut.emplace(p->id, copyOf(*source.findRecord(p->id))).first;
    JsonObject& src = held->second;
    src["stock"] = qtyValue(stock);
    outRecords.emplace_back(moveRecord(p->id, "out", qty, date, outNote, now));

    // Ids differ between workspaces, so the product is matched by a key made from its record.
    std::string key = productKey(*source.findRecord(p->id));
    std::string targetProductId;
    if (auto it = targetByKey.find(key); it != targetByKey.end()) {
      // A catalog product, or one an earlier line made (its stock and record are here).
      targetProductId = it->second;
      // A product made by an earlier line is already in targetOut. It is absent from the catalog
      // table, so looking it up there would give a null pointer.
      if (!targetOut.count(targetProductId)) {
        targetStock[targetProductId] = target.find(targetProductId)->stock;
        targetOut.emplace(targetProductId, copyOf(*target.findRecord(targetProductId)));
      }
      double& t = targetStock[targetProductId];
      t = roundQty(t + qty);
      targetOut.at(targetProductId)["stock"] = qtyValue(t);
    } else {
      // Only the listed fields travel, and only those the source has; id, stock and creation time
      // are set anew.
      const JsonObject& from = *source.findRecord(p->id);
      JsonObject made{{"id", store::newId("p")}};
      for (std::string_view field : {"name", "unit", "seller", "type", "minStock", "buyPrice", "sellPrice"})
        if (const Json* v = from.if_contains(field)) made[field] = *v;
      made["stock"] = qtyValue(qty);
      made["createdAt"] = now;
      targetProductId = std::string(jsonString(made, "id"));
      targetStock[targetProductId] = roundQty(qty);
      created.emplace_back(p->id, targetProductId);
      // Registering the key lets a later line of the same product add to this record: lines of 1
      // and 2 end as one product with stock 3.
      targetByKey.emplace(key, targetProductId);
      targetOut.emplace(targetProductId, std::move(made));
    }
    inRecords.emplace_back(moveRecord(targetProductId, "in", qty, date, inNote, now));
  }

  // No batch exists before this point, so each early return above leaves both workspaces as they
  // were.
  store::Batch batch(store);
  for (auto& [id, record] : sourceOut) batch.put(srcProducts, std::move(record));
  for (auto& [id, record] : targetOut) batch.put(dstProducts, std::move(record));
  for (auto& r : outRecords)
    batch.put(store::workspaceKey(sourceId, "transactions"), r.get_object(), store::Place::Front);
  for (auto& r : inRecords)
    batch.put(store::workspaceKey(targetId, "transactions"), r.get_object(), store::Place::Front);
  // Only products created by this move get the photo; one that was already in the target keeps its
  // own.
  for (const auto& [from, to] : created) copyPhoto(batch, store, sourceId, from, targetId, to);
  if (!batch.commit()) return i18n::t("errors.generic");
  return {};
}

}  // namespace veldo::stock
