/*
 * Keeps running sums of the stock transactions and service sales in SQLite tables and answers the
 * stock pages' questions from them. A change to a record arrives as its text before and after; the
 * old text is counted with sign -1 and the new one with +1, so additions, edits and removals share
 * one path through countText. Both passes derive their keys and amounts from the text alone, which
 * is what lets a removal cancel exactly what was added. The reads further down query these tables
 * directly, or use them and the record indexes to reach the stored records.
 */
#include "stock/stock_figures.hpp"

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include <sqlite3.h>

#include "accounting/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"
#include "crm/purchases.hpp"

namespace veldo::stock {

namespace {

constexpr std::string_view kTransactions = "transactions";
constexpr std::string_view kServiceSales = "service_sales";

// The primary keys start with the list, so one list can be read or cleared as a range. The two
// extra indexes put the product ahead of the day and of the person, for lookups that start from a
// product. IF NOT EXISTS leaves a table that is already there as it is, so a changed column does
// not reach an existing file through this text alone.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS stock_product(list TEXT NOT NULL, product TEXT NOT NULL, qty_in REAL NOT NULL,
  qty_out REAL NOT NULL, records INTEGER NOT NULL, PRIMARY KEY(list, product)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS stock_day(list TEXT NOT NULL, day TEXT NOT NULL, product TEXT NOT NULL,
  qty_in REAL NOT NULL, qty_out REAL NOT NULL, records INTEGER NOT NULL, PRIMARY KEY(list, day, product)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS stock_day_product ON stock_day(list, product, day);
CREATE TABLE IF NOT EXISTS stock_buyer(list TEXT NOT NULL, person TEXT NOT NULL, total REAL NOT NULL,
  records INTEGER NOT NULL, PRIMARY KEY(list, person)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS stock_pair(list TEXT NOT NULL, person TEXT NOT NULL, product TEXT NOT NULL,
  records INTEGER NOT NULL, PRIMARY KEY(list, person, product)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS stock_pair_product ON stock_pair(list, product);
CREATE TABLE IF NOT EXISTS stock_note(list TEXT NOT NULL, product TEXT NOT NULL, id TEXT NOT NULL,
  PRIMARY KEY(list, product, id)) WITHOUT ROWID;
)sql";

// The quantity a record moves: its qty rounded as every quantity is, so sums are exact at
// three decimals and come out the same in any order.
double movedQty(const records::Transaction& t) { return roundQty(t.qty); }

// A quantity row (per product, or per day and product) with one record added (+1) or
// taken out (-1); the row goes when no record is left in it.
bool countQty(store::FigureDb& db, const char* select, const char* upsert, const char* drop,
              const std::vector<std::string_view>& keys, bool out, double qty, int sign) {
  // The three SQL texts must number their parameters alike: the keys are ?1 to ?n in the order
  // given, and in the upsert qty_in, qty_out and records follow. For stock_day, n is 3, so those
  // are ?4 to ?6.
  auto& s = db.statement(select);
  if (!s.valid()) return false;
  for (std::size_t i = 0; i < keys.size(); ++i) s.bind(static_cast<int>(i + 1), keys[i]);
  // A row that does not exist yet leaves these at zero, so the first record starts the sums.
  double in = 0, outQty = 0;
  std::int64_t records = 0;
  if (s.step()) in = s.columnDouble(0), outQty = s.columnDouble(1), records = s.columnInt(2);
  s.reset();
  // Just the side the record moves is changed: taking out an outgoing 2.5 turns a qty_out of 4
  // into 1.5 and leaves qty_in alone. The sum is rounded again after the step so that binary
  // remainders do not pile up.
  records += sign;
  (out ? outQty : in) = roundQty((out ? outQty : in) + sign * qty);
  int n = static_cast<int>(keys.size());
  // The count decides, not the quantities: a row whose sums are 0 stays while a record still names
  // it. Taking out from a missing row gives 0 - 1 = -1 and also lands here, where the delete
  // matches nothing and still succeeds.
  if (records <= 0) {
    auto& d = db.statement(drop);
    if (!d.valid()) return false;
    for (int i = 0; i < n; ++i) d.bind(i + 1, keys[i]);
    return d.run() == SQLITE_DONE;
  }
  auto& u = db.statement(upsert);
  if (!u.valid()) return false;
  for (int i = 0; i < n; ++i) u.bind(i + 1, keys[i]);
  u.bind(n + 1, in).bind(n + 2, outQty).bind(n + 3, records);
  return u.run() == SQLITE_DONE;
}

// The sum is read, changed here and written back, rather than added up in SQL, so that it goes
// through the money rounding of addMoney and subMoney. Purchases of 100 and 50 give a total of 150
// over 2 records; taking out the 50 leaves 100 over 1.
bool countBuyer(store::FigureDb& db, std::string_view list, std::string_view person, double amount, int sign) {
  auto& s = db.statement("SELECT total, records FROM stock_buyer WHERE list=?1 AND person=?2");
  if (!s.valid()) return false;
  s.bind(1, list).bind(2, person);
  double total = 0;
  std::int64_t records = 0;
  if (s.step()) total = s.columnDouble(0), records = s.columnInt(1);
  s.reset();
  records += sign;
  total = sign > 0 ? accounting::addMoney(total, amount) : accounting::subMoney(total, amount);
  if (records <= 0) {
    auto& d = db.statement("DELETE FROM stock_buyer WHERE list=?1 AND person=?2");
    d.bind(1, list).bind(2, person);
    return d.run() == SQLITE_DONE;
  }
  auto& u = db.statement(
      "INSERT INTO stock_buyer(list, person, total, records) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(list, person) DO UPDATE SET total=excluded.total, records=excluded.records");
  u.bind(1, list).bind(2, person).bind(3, total).bind(4, records);
  return u.run() == SQLITE_DONE;
}

// The count lets one of several equal sales go without losing the pair: a product bought twice by
// a person has records 2, and deleting one sale leaves the row with 1. The reads further down
// count rows, not this number.
bool countPair(store::FigureDb& db, std::string_view list, std::string_view person, std::string_view product,
               int sign) {
  auto& s = db.statement("SELECT records FROM stock_pair WHERE list=?1 AND person=?2 AND product=?3");
  if (!s.valid()) return false;
  s.bind(1, list).bind(2, person).bind(3, product);
  std::int64_t records = s.step() ? s.columnInt(0) : 0;
  s.reset();
  records += sign;
  if (records <= 0) {
    auto& d = db.statement("DELETE FROM stock_pair WHERE list=?1 AND person=?2 AND product=?3");
    d.bind(1, list).bind(2, person).bind(3, product);
    return d.run() == SQLITE_DONE;
  }
  auto& u = db.statement(
      "INSERT INTO stock_pair(list, person, product, records) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(list, person, product) DO UPDATE SET records=excluded.records");
  u.bind(1, list).bind(2, person).bind(3, product).bind(4, records);
  return u.run() == SQLITE_DONE;
}

// A purchase of a buyer: a dispatch not refunded, with a round2 amount above 0 and a
// trimmed person.
struct Purchase {
  std::string person;
  double amount = 0;
};
std::optional<Purchase> purchaseOf(const records::Transaction& t) {
  // A refund needs no special case: the old text still yields the purchase and is taken out, while
  // the new text yields nothing, so the buyer's total falls by the amount.
  if (!t.isOut() || t.refunded) return std::nullopt;
  double amount = accounting::money(t.money.amount);
  std::string person(i18n::trimSpace(t.money.person));
  // Written as a negated comparison so that a NaN amount is turned away too.
  if (!(amount > 0) || person.empty()) return std::nullopt;
  return Purchase{std::move(person), amount};
}

// The records with a note, per product: the stock list shows each product's newest notes.
bool countNote(store::FigureDb& db, std::string_view list, const records::Transaction& t, int sign) {
  // Having nothing to keep is a success, as false would report a failed change. A record without
  // an id is left out because newestNotes finds the record again by that id.
  if (i18n::trimSpace(t.description).empty() || t.id.empty()) return true;
  // This table holds identities, not counts: adding an id that is already there is accepted, and
  // deleting an absent one still ends in SQLITE_DONE.
  auto& s = db.statement(sign > 0 ? "INSERT OR IGNORE INTO stock_note(list, product, id) VALUES(?1, ?2, ?3)"
                                  : "DELETE FROM stock_note WHERE list=?1 AND product=?2 AND id=?3");
  if (!s.valid()) return false;
  s.bind(1, list).bind(2, t.productId).bind(3, t.id);
  return s.run() == SQLITE_DONE;
}

// Applies one record to the product, day and note tables and, when it is a purchase, to the buyer
// and pair tables, with the same sign throughout. The first failure ends it with false, which
// reaches the store through the keeper's change function. A refunded dispatch still counts in the
// quantities; just the buyer figures leave it out.
bool countTransaction(store::FigureDb& db, std::string_view list, const records::Transaction& t, int sign) {
  double qty = movedQty(t);
  bool out = t.isOut();
  if (!countQty(db, "SELECT qty_in, qty_out, records FROM stock_product WHERE list=?1 AND product=?2",
                "INSERT INTO stock_product(list, product, qty_in, qty_out, records) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(list, product) DO UPDATE SET qty_in=excluded.qty_in, qty_out=excluded.qty_out, "
                "records=excluded.records",
                "DELETE FROM stock_product WHERE list=?1 AND product=?2", {list, t.productId}, out, qty, sign))
    return false;
  if (!countQty(db, "SELECT qty_in, qty_out, records FROM stock_day WHERE list=?1 AND day=?2 AND product=?3",
                "INSERT INTO stock_day(list, day, product, qty_in, qty_out, records) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                "ON CONFLICT(list, day, product) DO UPDATE SET qty_in=excluded.qty_in, qty_out=excluded.qty_out, "
                "records=excluded.records",
                "DELETE FROM stock_day WHERE list=?1 AND day=?2 AND product=?3", {list, t.jalaliDate, t.productId}, out,
                qty, sign))
    return false;
  if (!countNote(db, list, t, sign)) return false;
  if (auto p = purchaseOf(t)) {
    if (!countBuyer(db, list, p->person, p->amount, sign)) return false;
    // The sales with a buyer, for the products bought together.
    if (!t.productId.empty() && !countPair(db, list, p->person, t.productId, sign)) return false;
  }
  return true;
}

// A service sale counts toward its buyer's purchase total (as crm::purchaseTotals counts it).
bool countServiceSale(store::FigureDb& db, std::string_view list, std::string_view text, int sign) {
  // Text that is not a JSON object counts as nothing in both directions, so what was not added is
  // not taken out later either.
  auto parsed = parseJsonText(text);
  if (!parsed || !parsed->is_object()) return true;
  const JsonObject& sale = parsed->get_object();
  std::string_view person = crm::purchaserOf(sale);
  double amount = crm::purchaseAmount(sale);
  if (person.empty() || !(amount > 0)) return true;
  // The list here is the service sales' own key, so these totals sit in other rows than those of
  // the transactions. A caller that wants both asks purchasedBy once per list.
  return countBuyer(db, list, person, amount, sign);
}

bool countText(store::FigureDb& db, std::string_view list, std::string_view text, int sign) {
  // An empty text counts as nothing, so a change that has no earlier or no later text runs through
  // with one side doing the work.
  if (text.empty()) return true;
  auto parts = store::parseStoreKey(list);
  if (!parts) return true;
  if (parts->store == kServiceSales) return countServiceSale(db, list, text, sign);
  auto t = records::parseTransaction(text);
  // A text that does not read as a transaction is passed over as a success, like an unreadable
  // service sale.
  return !t || countTransaction(db, list, *t, sign);
}

// Empties the tables for one list. A table added to the schema has to be added here too, or its
// old rows would stay underneath the figures counted afterwards.
bool clearList(store::FigureDb& db, std::string_view list) {
  for (const char* sql : {"DELETE FROM stock_product WHERE list=?1", "DELETE FROM stock_day WHERE list=?1",
                          "DELETE FROM stock_buyer WHERE list=?1", "DELETE FROM stock_pair WHERE list=?1",
                          "DELETE FROM stock_note WHERE list=?1"}) {
    auto& s = db.statement(sql);
    if (!s.valid()) return false;
    s.bind(1, list);
    if (s.run() != SQLITE_DONE) return false;
  }
  return true;
}

// Expects the columns day, product, qty_in, qty_out in that order. A row with 5 in and 2 out
// becomes two movements, and a side that is 0 gives none.
std::vector<Movement> readMovements(store::SqliteStatement& s) {
  std::vector<Movement> out;
  while (s.step()) {
    // SQLite keeps a column's text just until the next step, so both are copied before the loop
    // goes on.
    std::string day(s.columnText(0)), product(s.columnText(1));
    double in = s.columnDouble(2), outQty = s.columnDouble(3);
    if (in != 0) out.push_back({product, false, in, day});
    // The outgoing side comes last because it moves the strings away, which the incoming side
    // still has to copy.
    if (outQty != 0) out.push_back({std::move(product), true, outQty, std::move(day)});
  }
  return out;
}

}  // namespace

bool keepStockFigures(store::Store& store) {
  store::FigureKeeper k;
  k.name = std::string(kStockFigures);
  // Raise this when the tables or the way of counting change: figures of another version are what
  // triggers the rebuild from the records.
  k.version = 2;
  k.schema = kSchema;
  k.stores = {std::string(kTransactions), std::string(kServiceSales)};
  // The old text has to go first. An edited record usually keeps its product and id, so adding the
  // new note before removing the old one would be ignored as a duplicate, and the delete would
  // then drop the row the new text needs.
  k.change = [](store::FigureDb& db, std::string_view key, std::string_view before, std::string_view after) {
    return countText(db, key, before, -1) && countText(db, key, after, 1);
  };
  k.clear = [](store::FigureDb& db, std::string_view key) { return clearList(db, key); };
  return store.keepFigures(std::move(k));
}

// A product without records and a query that could not be prepared both give zeros, so the caller
// cannot tell them apart.
ProductTotals productTotals(store::Store& store, std::string_view key, std::string_view productId) {
  ProductTotals t;
  auto s = store.query("SELECT qty_in, qty_out, records FROM stock_product WHERE list=?1 AND product=?2");
  if (!s.valid()) return t;
  s.bind(1, key).bind(2, productId);
  if (s.step()) t = {s.columnDouble(0), s.columnDouble(1), static_cast<std::size_t>(s.columnInt(2))};
  return t;
}

// List and day lead the primary key, so this reads one range, fromDay included. fromDay must be
// written as the stored dates are, since the comparison is by text.
std::vector<Movement> movementsSince(store::Store& store, std::string_view key, std::string_view fromDay) {
  auto s = store.query("SELECT day, product, qty_in, qty_out FROM stock_day WHERE list=?1 AND day>=?2");
  if (!s.valid()) return {};
  s.bind(1, key).bind(2, fromDay);
  return readMovements(s);
}

std::vector<Movement> productMovementsSince(store::Store& store, std::string_view key, std::string_view productId,
                                            std::string_view fromDay) {
  // The index is named: without it the planner would walk every product's days.
  auto s = store.query(
      "SELECT day, product, qty_in, qty_out FROM stock_day INDEXED BY stock_day_product "
      "WHERE list=?1 AND product=?2 AND day>=?3");
  // INDEXED BY makes SQLite refuse the statement when the index is missing or cannot serve it.
  // Renaming the index in the schema alone would therefore give an empty result here, not a slower
  // one.
  if (!s.valid()) return {};
  s.bind(1, key).bind(2, productId).bind(3, fromDay);
  return readMovements(s);
}

double purchasedBy(store::Store& store, std::string_view listKey, std::string_view person) {
  auto s = store.query("SELECT total FROM stock_buyer WHERE list=?1 AND person=?2");
  if (!s.valid()) return 0;
  // Trimmed as purchaseOf trims the person before counting, so a name with spaces around it finds
  // the same row.
  s.bind(1, listKey).bind(2, i18n::trimSpace(person));
  return s.step() ? s.columnDouble(0) : 0;
}

namespace {

// A list of ids as one bound JSON text, read back with json_each.
std::string idsJson(const std::vector<std::string>& ids) {
  // One bound parameter carries a list of any length, so the SQL text stays fixed and the ids need
  // no quoting. An empty list becomes an empty array, which json_each expands to no rows, so no
  // buyer matches.
  JsonArray list;
  for (const auto& id : ids) list.emplace_back(id);
  return toJsonText(list);
}

// The buyers of the chosen products first, then what each of them bought: the join order
// and the index are fixed, as the planner would otherwise walk the whole list.
constexpr const char* kBuyersOf =
    "WITH buyers AS (SELECT DISTINCT person FROM stock_pair INDEXED BY stock_pair_product WHERE list=?1 AND "
    "product IN (SELECT value FROM json_each(?2))) ";

}  // namespace

// A pair has one row per person and product, so COUNT(*) counts persons, not sales. If one buyer
// took X and Y and another X and Z, choosing X gives X 2, Y 1 and Z 1: the chosen products are in
// the result themselves, and a caller that does not want them has to drop them.
std::map<std::string, int> buyersAlsoOf(store::Store& store, std::string_view key,
                                        const std::vector<std::string>& chosen) {
  std::map<std::string, int> out;
  auto s = store.query(std::string(kBuyersOf) +
                       "SELECT p.product, COUNT(*) FROM buyers b CROSS JOIN stock_pair p WHERE p.list=?1 AND "
                       "p.person=b.person GROUP BY p.product");
  if (!s.valid()) return out;
  s.bind(1, key).bind(2, idsJson(chosen));
  while (s.step()) out.emplace(std::string(s.columnText(0)), static_cast<int>(s.columnInt(1)));
  return out;
}

// A buyer of X, Y and Z, with X chosen and Y and Z as the others, matches two rows; DISTINCT
// counts that person once. Adding up the buyersAlsoOf counts of Y and Z would count them twice.
int buyersOfBoth(store::Store& store, std::string_view key, const std::vector<std::string>& chosen,
                 const std::vector<std::string>& others) {
  auto s = store.query(std::string(kBuyersOf) +
                       "SELECT COUNT(DISTINCT p.person) FROM buyers b CROSS JOIN stock_pair p WHERE p.list=?1 AND "
                       "p.person=b.person AND p.product IN (SELECT value FROM json_each(?3))");
  if (!s.valid()) return 0;
  s.bind(1, key).bind(2, idsJson(chosen)).bind(3, idsJson(others));
  return s.step() ? static_cast<int>(s.columnInt(0)) : 0;
}

void forEachProductRecord(store::Store& store, std::string_view key, std::string_view productId,
                          const std::function<bool(const records::Transaction& record)>& fn) {
  // Through the product index, in list order; named, as the planner would rather walk the
  // whole list in order.
  auto s = store.query(
      "SELECT r.text FROM lists l CROSS JOIN records r INDEXED BY records_product "
      "WHERE l.key=?1 AND r.list=l.id AND r.product=?2 ORDER BY r.pos");
  if (!s.valid()) return;
  s.bind(1, key).bind(2, productId);
  while (s.step()) {
    auto t = records::parseTransaction(s.columnText(0));
    // A record that does not read is skipped without ending the walk; just fn's false ends it
    // early. The query is still open while fn runs.
    if (t && !fn(*t)) return;
  }
}

std::vector<NoteLine> newestNotes(store::Store& store, std::string_view key, std::string_view productId,
                                  std::size_t limit) {
  std::vector<NoteLine> out;
  if (limit == 0) return out;
  // The records with a note, found through the kept list of them, in list order.
  // The join order is fixed: the product's notes first, each record found by its identity.
  auto s = store.query(
      "SELECT r.text FROM stock_note n CROSS JOIN lists l CROSS JOIN records r "
      "WHERE n.list=?1 AND n.product=?2 AND l.key=n.list AND r.list=l.id AND r.identity=n.id "
      "ORDER BY r.pos LIMIT ?3");
  if (!s.valid()) return out;
  s.bind(1, key).bind(2, productId).bind(3, static_cast<std::int64_t>(limit));
  // The limit applies to the records SQL returns, before they are parsed. One that does not read,
  // or that gives no note line, is dropped here, so the result can be shorter than limit.
  while (s.step())
    if (auto t = records::parseTransaction(s.columnText(0)))
      if (auto n = noteLineOf(*t)) out.push_back(std::move(*n));
  return out;
}

}  // namespace veldo::stock
