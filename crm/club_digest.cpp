/*
 * Running totals per customer, month, product and coupon are kept in SQLite tables by applying the
 * difference each record change makes. keepClubFigures gives the store a callback that turns a
 * record's text before and after the change into two ClubEntry values, takes the old one out and
 * adds the new one. Product changes go another way, through renameProduct, which moves sales
 * between favourite names. The totals stay right only while an entry taken out equals the one once
 * added, so entries depend on nothing but the record, the quick sale titles and the visit sources.
 */
#include "crm/club_digest.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "accounting/money.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"
#include "core/store/figures.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "crm/coupons.hpp"
#include "crm/purchases.hpp"

namespace veldo::crm {

namespace {

// These are bare store names, compared with the store part of a parsed key. The rows themselves
// are keyed by the whole list key, which also holds the workspace.
constexpr std::string_view kTransactions = "transactions";
constexpr std::string_view kServiceSales = "service_sales";
constexpr std::string_view kProducts = "products";

// Kept with the figures: a change to what they count raises it, and the file's figures are
// then rebuilt from the records.
constexpr int kVersion = 2;

// Each primary key starts with the list, so clearing or reading one workspace's list touches one
// range of rows. In club_people, first and last may be NULL, for customers with no dated or no
// paid record. renameProduct names the index club_items_product in its query, which SQLite refuses
// to prepare if that index is gone.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS club_people(
  list TEXT NOT NULL, person TEXT NOT NULL,
  records INTEGER NOT NULL, paid INTEGER NOT NULL, cents INTEGER NOT NULL, pos INTEGER NOT NULL,
  first TEXT, last TEXT,
  PRIMARY KEY(list, person)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS club_days(
  list TEXT NOT NULL, person TEXT NOT NULL, day TEXT NOT NULL,
  any INTEGER NOT NULL, paid INTEGER NOT NULL,
  PRIMARY KEY(list, person, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS club_months(
  list TEXT NOT NULL, month TEXT NOT NULL, person TEXT NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(list, month, person)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS club_visits(
  list TEXT NOT NULL, person TEXT NOT NULL, day TEXT NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(list, person, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS club_items(
  list TEXT NOT NULL, person TEXT NOT NULL, product TEXT NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(list, person, product)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS club_items_product ON club_items(list, product);
CREATE TABLE IF NOT EXISTS club_names(
  list TEXT NOT NULL, product TEXT NOT NULL, name TEXT NOT NULL,
  PRIMARY KEY(list, product)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS club_favourites(
  list TEXT NOT NULL, person TEXT NOT NULL, name TEXT NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(list, person, name)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS club_favourites_n ON club_favourites(list, person, n);
CREATE TABLE IF NOT EXISTS club_coupons(
  list TEXT NOT NULL, code TEXT NOT NULL,
  uses INTEGER NOT NULL, sales INTEGER NOT NULL, discount INTEGER NOT NULL,
  PRIMARY KEY(list, code)) WITHOUT ROWID;
)sql";

// Each statement takes the list key as ?1. A new table filled from these records needs its line
// here, or a rebuild would add to its old rows and count twice. club_names is left out because its
// list is the products key, which the clear callback handles apart.
constexpr const char* kClears[] = {"DELETE FROM club_people WHERE list=?1",    "DELETE FROM club_days WHERE list=?1",
                                   "DELETE FROM club_months WHERE list=?1",    "DELETE FROM club_visits WHERE list=?1",
                                   "DELETE FROM club_items WHERE list=?1",     "DELETE FROM club_coupons WHERE list=?1",
                                   "DELETE FROM club_favourites WHERE list=?1"};

// What a record's text adds to the figures: the text is parsed into a buffer that is
// dropped whole (a rebuild reads a million of them), and a transaction is read through its
// typed reader.
template <typename Result, typename Read>
Result readText(std::string_view text, Read read) {
  // Empty text stands for a record that is not there, before it was added or after it was deleted,
  // and gives an entry that counts nothing.
  if (text.empty()) return {};
  // A small record is parsed wholly on the stack, and a larger one spills over to the heap. The
  // buffer and the resource are declared before the parsed value so that they outlive it, and read
  // must copy what it keeps, as the JSON is gone on return.
  alignas(std::max_align_t) unsigned char buffer[4096];
  boost::json::monotonic_resource memory(buffer, sizeof buffer);
  boost::json::parse_options options;
  options.max_depth = 64;
  boost::json::error_code ec;
  Json parsed = boost::json::parse(text, ec, boost::json::storage_ptr(&memory), options);
  // Broken text counts as nothing, both when it is added and when it is taken out, so the totals
  // still balance.
  if (ec || !parsed.is_object()) return {};
  return read(parsed.get_object());
}

ClubEntry entryOfText(std::string_view list, std::string_view text, const std::vector<std::string>& posTitles) {
  return readText<ClubEntry>(text, [&](const JsonObject& r) { return clubEntryOf(list, r, posTitles); });
}

// A product's id and the name its favourites are counted under.
struct ProductName {
  std::string id, name;
};
ProductName productNameOfText(std::string_view text) {
  return readText<ProductName>(text, [](const JsonObject& r) {
    return ProductName{std::string(jsonString(r, "id")), std::string(jsonString(r, "name"))};
  });
}

// "1402/12/01" gives "1402/12"; a date too short to hold a month gives an empty one.
std::string_view monthOf(std::string_view day) { return day.size() >= 7 ? day.substr(0, 7) : std::string_view(); }

// Only SQLITE_DONE counts as success. The false is passed up through each helper to the store's
// callback, so a failed step stops the ones after it.
bool ran(store::SqliteStatement& s) {
  if (!s.valid()) return false;
  return s.run() == SQLITE_DONE;
}

// A table of counts keyed by the list and two more columns: adding to a row, and dropping
// it once it counts nothing.
struct CountTable {
  const char* add;
  const char* drop;
};
// The parameters ?2 and ?3 follow the column order of the table, so the month comes before the
// person here, while the other three tables take the person first.
constexpr CountTable kMonths = {
    "INSERT INTO club_months(list, month, person, n) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(list, month, person) DO UPDATE SET n=n+excluded.n",
    "DELETE FROM club_months WHERE list=?1 AND month=?2 AND person=?3 AND n<=0"};
constexpr CountTable kVisits = {
    "INSERT INTO club_visits(list, person, day, n) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(list, person, day) DO UPDATE SET n=n+excluded.n",
    "DELETE FROM club_visits WHERE list=?1 AND person=?2 AND day=?3 AND n<=0"};
constexpr CountTable kFavourites = {
    "INSERT INTO club_favourites(list, person, name, n) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(list, person, name) DO UPDATE SET n=n+excluded.n",
    "DELETE FROM club_favourites WHERE list=?1 AND person=?2 AND name=?3 AND n<=0"};
constexpr CountTable kItems = {
    "INSERT INTO club_items(list, person, product, n) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(list, person, product) DO UPDATE SET n=n+excluded.n",
    "DELETE FROM club_items WHERE list=?1 AND person=?2 AND product=?3 AND n<=0"};

// Adds n, which may be negative, to one row. The delete runs only when n is not above 0 and
// removes the row only if its count has run out: 3 with -1 stays as 2, while 1 with -1 goes.
// Readers can therefore take a row's presence as a real count.
bool addCount(store::FigureDb& db, const CountTable& table, std::string_view list, std::string_view a,
              std::string_view b, std::int64_t n) {
  auto& up = db.statement(table.add);
  up.bind(1, list).bind(2, a).bind(3, b).bind(4, n);
  if (!ran(up)) return false;
  if (n > 0) return true;
  auto& drop = db.statement(table.drop);
  drop.bind(1, list).bind(2, a).bind(3, b);
  return ran(drop);
}

// An unpaid record still counts in records and can set the first date, but adds no money and
// cannot set the last date. Dates are compared as text, which orders them rightly as long as they
// are zero-padded year/month/day. With first 1402/08/01, a paid sale on 1402/12/01 leaves first
// alone and moves last.
bool addPerson(store::FigureDb& db, std::string_view list, const ClubEntry& e) {
  auto& up = db.statement(
      "INSERT INTO club_people(list, person, records, paid, cents, pos, first, last) "
      "VALUES(?1, ?2, 1, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(list, person) DO UPDATE SET "
      "records=records+1, paid=paid+excluded.paid, cents=cents+excluded.cents, pos=pos+excluded.pos, "
      "first=CASE WHEN excluded.first IS NULL THEN first WHEN first IS NULL OR excluded.first<first "
      "THEN excluded.first ELSE first END, "
      "last=CASE WHEN excluded.last IS NULL THEN last WHEN last IS NULL OR excluded.last>last "
      "THEN excluded.last ELSE last END");
  up.bind(1, list).bind(2, e.person);
  up.bind(3, std::int64_t{e.paid}).bind(4, e.paid ? e.cents : 0).bind(5, std::int64_t{e.paid && e.pos});
  // The NULLs are what the CASE branches test for: a record without a date leaves both ends as
  // they were, and an unpaid one leaves last.
  if (e.day.empty())
    up.bindNull(6).bindNull(7);
  else if (e.paid)
    up.bind(6, e.day).bind(7, e.day);
  else
    up.bind(6, e.day).bindNull(7);
  if (!ran(up)) return false;
  // A record without a date has no row in club_days or club_months; removePerson skips the same
  // tables for it, so the two stay mirror images.
  if (e.day.empty()) return true;
  auto& day = db.statement(
      "INSERT INTO club_days(list, person, day, any, paid) VALUES(?1, ?2, ?3, 1, ?4) "
      "ON CONFLICT(list, person, day) DO UPDATE SET any=any+1, paid=paid+excluded.paid");
  day.bind(1, list).bind(2, e.person).bind(3, e.day).bind(4, std::int64_t{e.paid});
  return ran(day) && addCount(db, kMonths, list, monthOf(e.day), e.person, 1);
}

// Undoes addPerson for the same entry. Sums can be subtracted, but an earliest or latest date
// cannot, so those are looked up again in club_days. The spent day must be deleted before that
// lookup: if sales on 12/01 and 12/10 exist and the second is taken out, its row goes first and
// last falls back to 12/01.
bool removePerson(store::FigureDb& db, std::string_view list, const ClubEntry& e) {
  auto& down = db.statement(
      "UPDATE club_people SET records=records-1, paid=paid-?3, cents=cents-?4, pos=pos-?5 "
      "WHERE list=?1 AND person=?2");
  down.bind(1, list).bind(2, e.person);
  down.bind(3, std::int64_t{e.paid}).bind(4, e.paid ? e.cents : 0).bind(5, std::int64_t{e.paid && e.pos});
  if (!ran(down)) return false;
  if (!e.day.empty()) {
    auto& day = db.statement("UPDATE club_days SET any=any-1, paid=paid-?4 WHERE list=?1 AND person=?2 AND day=?3");
    day.bind(1, list).bind(2, e.person).bind(3, e.day).bind(4, std::int64_t{e.paid});
    if (!ran(day)) return false;
    auto& gone = db.statement("DELETE FROM club_days WHERE list=?1 AND person=?2 AND day=?3 AND any<=0");
    gone.bind(1, list).bind(2, e.person).bind(3, e.day);
    if (!ran(gone)) return false;
    if (!addCount(db, kMonths, list, monthOf(e.day), e.person, -1)) return false;
    // The first and last dates may have been this record's.
    auto& ends = db.statement(
        "UPDATE club_people SET "
        "first=(SELECT min(day) FROM club_days WHERE list=?1 AND person=?2), "
        "last=(SELECT max(day) FROM club_days WHERE list=?1 AND person=?2 AND paid>0) "
        "WHERE list=?1 AND person=?2");
    ends.bind(1, list).bind(2, e.person);
    if (!ran(ends)) return false;
  }
  // The customer's row goes by its record count and not by its money, since a customer with only
  // unpaid records has 0 cents and must stay.
  auto& drop = db.statement("DELETE FROM club_people WHERE list=?1 AND person=?2 AND records<=0");
  drop.bind(1, list).bind(2, e.person);
  return ran(drop);
}

// The sign turns the same upsert into adding or taking out, with the money in cents. A row is
// dropped when its uses reach 0, so a coupon used on sales of 0 is kept while it has uses.
bool addCoupon(store::FigureDb& db, std::string_view list, const ClubEntry& e, int sign) {
  auto& up = db.statement(
      "INSERT INTO club_coupons(list, code, uses, sales, discount) VALUES(?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT(list, code) DO UPDATE SET uses=uses+excluded.uses, sales=sales+excluded.sales, "
      "discount=discount+excluded.discount");
  up.bind(1, list).bind(2, e.coupon).bind(3, std::int64_t{sign});
  up.bind(4, sign * e.couponSales).bind(5, sign * e.couponDiscount);
  if (!ran(up)) return false;
  if (sign > 0) return true;
  auto& drop = db.statement("DELETE FROM club_coupons WHERE list=?1 AND code=?2 AND uses<=0");
  drop.bind(1, list).bind(2, e.coupon);
  return ran(drop);
}

// The products list of the workspace whose transactions are `list`.
std::string productsKeyOf(std::string_view list) {
  auto parts = store::parseStoreKey(list);
  return parts ? store::workspaceKey(parts->workspaceId, "products") : std::string();
}

// The name a product's sales are counted under; empty when it has none.
std::string nameOfProduct(store::FigureDb& db, std::string_view productsKey, std::string_view product) {
  // The name is copied out before the reset, because SQLite's column text is valid only until the
  // statement steps or is reset.
  auto& q = db.statement("SELECT name FROM club_names WHERE list=?1 AND product=?2");
  q.bind(1, productsKey).bind(2, product);
  std::string name = q.step() ? std::string(q.columnText(0)) : std::string();
  q.reset();
  return name;
}

// A product's name changed (or it came or went): its customers' counts move from the old
// name to the new one. Nothing is written when the name stayed, as on a change of stock.
bool renameProduct(store::FigureDb& db, std::string_view productsKey, std::string_view before, std::string_view after) {
  // A new product has no text before and a deleted one none after, so the id is taken from
  // whichever side has it.
  ProductName was = productNameOfText(before), now = productNameOfText(after);
  std::string id = now.id.empty() ? was.id : now.id;
  if (id.empty()) return true;
  // The old name comes from club_names and not from the earlier text, because that is the name the
  // favourites were really counted under. After a clear it is empty, and the counts are then only
  // added.
  std::string old = nameOfProduct(db, productsKey, id);
  if (old == now.name) return true;
  if (now.name.empty()) {
    auto& drop = db.statement("DELETE FROM club_names WHERE list=?1 AND product=?2");
    drop.bind(1, productsKey).bind(2, id);
    if (!ran(drop)) return false;
  } else {
    auto& set = db.statement(
        "INSERT INTO club_names(list, product, name) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(list, product) DO UPDATE SET name=excluded.name");
    set.bind(1, productsKey).bind(2, id).bind(3, now.name);
    if (!ran(set)) return false;
  }
  auto parts = store::parseStoreKey(productsKey);
  std::string transactions = store::workspaceKey(parts->workspaceId, kTransactions);
  std::vector<std::pair<std::string, std::int64_t>> buyers;
  // The buyers are read to the end and the read is checked before a count is moved, so a failed
  // query does not leave half of them under the new name.
  auto& q = db.statement("SELECT person, n FROM club_items INDEXED BY club_items_product WHERE list=?1 AND product=?2");
  q.bind(1, transactions).bind(2, id);
  while (q.step()) buyers.emplace_back(std::string(q.columnText(0)), q.columnInt(1));
  if (q.code() != SQLITE_DONE) return false;
  q.reset();
  for (const auto& [person, n] : buyers) {
    // If Sara has 3 sales of "Tea" and it becomes "Green tea", she gets -3 on the first and +3 on
    // the second. Only this product's own sales move, so another product also named "Tea" keeps
    // its share. Sales made before the product had a name are picked up here too, from club_items.
    if (!old.empty() && !addCount(db, kFavourites, transactions, person, old, -n)) return false;
    if (!now.name.empty() && !addCount(db, kFavourites, transactions, person, now.name, n)) return false;
  }
  return true;
}

// Adds (sign 1) or takes out (sign -1) what an entry counts.
bool apply(store::FigureDb& db, std::string_view list, const ClubEntry& e, int sign) {
  // The coupon, the customer and the visits are counted independently: a sale without a customer
  // name still counts its coupon use.
  if (!e.coupon.empty() && !addCoupon(db, list, e, sign)) return false;
  if (!e.person.empty()) {
    if (!(sign > 0 ? addPerson(db, list, e) : removePerson(db, list, e))) return false;
    if (!e.product.empty()) {
      if (!addCount(db, kItems, list, e.person, e.product, sign)) return false;
      // The current name is right for taking out as well, because a rename has already moved the
      // earlier counts to it. A product with no name yet is counted in club_items only, until
      // renameProduct gives it one.
      std::string name = nameOfProduct(db, productsKeyOf(list), e.product);
      if (!name.empty() && !addCount(db, kFavourites, list, e.person, name, sign)) return false;
    }
  }
  for (const auto& v : e.visits)
    if (!addCount(db, kVisits, list, v.name, v.date, sign)) return false;
  return true;
}

}  // namespace

// Whole cents make adding and taking out cancel exactly, which sums of doubles do not promise. The
// rounding after the multiplication is needed: 19.99 * 100 comes out just under 1999 as a double,
// and cutting it off would lose a cent.
std::int64_t toCents(double amount) { return std::llround(accounting::money(amount) * 100); }

double fromCents(std::int64_t cents) { return accounting::money(static_cast<double>(cents) / 100); }

std::vector<std::string> quickSaleTitles() {
  std::vector<std::string> out;
  // A sale keeps the description it was saved with, so the titles of all three languages are
  // needed to recognise it after the language is switched.
  for (auto lang : {i18n::Lang::fa, i18n::Lang::en, i18n::Lang::ar})
    if (const auto* v = i18n::catalogValue(lang, "pos.title"); v && v->is_string())
      out.emplace_back(i18n::trimSpace(v->get_string()));
  return out;
}

namespace {

void addVisitsOf(ClubEntry& e, std::string_view list, const JsonObject& record) {
  // No source of these lists names a customer by number, so no persons are needed.
  const JsonArray noPersons;
  // A record may give several visits, one for each source that reads this list, and a source may
  // also find none in it.
  for (const auto& source : visitSources())
    if (source.list == list)
      if (auto v = source.visitOf(record, noPersons)) e.visits.push_back(std::move(*v));
}

// The customer side of a purchase record of any amount.
void addPurchase(ClubEntry& e, std::string_view person, std::string_view day, double amount) {
  // A blank name leaves the entry without a purchase, so its day and amount are not filled in
  // either.
  e.person = std::string(i18n::trimSpace(person));
  if (e.person.empty()) return;
  e.day = std::string(day);
  // The amount is rounded before it is compared with 0, so 0.004 counts as unpaid instead of as a
  // paid sale of 0 cents.
  amount = accounting::money(amount);
  e.paid = amount > 0;
  if (e.paid) e.cents = toCents(amount);
}

}  // namespace

ClubEntry clubSaleEntry(const records::Transaction& t, const std::vector<std::string>& posTitles) {
  ClubEntry e;
  if (!isPurchase(t)) return e;
  // This comes before the customer is looked at, so that the coupon's use and discount are counted
  // for nameless sales too.
  if (!t.coupon.empty()) {
    e.coupon = t.coupon;
    e.couponSales = toCents(t.money.amount);
    e.couponDiscount = toCents(t.money.discount);
  }
  addPurchase(e, t.money.person, t.jalaliDate, t.money.amount);
  // Product and quick sale are set for paid sales only, so a free item does not become a
  // favourite. The description is trimmed because the titles it is compared with are trimmed as
  // well.
  if (e.paid) {
    e.product = t.productId;
    std::string_view desc = i18n::trimSpace(t.description);
    e.pos = !desc.empty() && std::find(posTitles.begin(), posTitles.end(), desc) != posTitles.end();
  }
  return e;
}

// Here the list is the bare store name. Service sales carry no coupon or product into the figures,
// and a list of another name can add visits only.
ClubEntry clubEntryOf(std::string_view list, const JsonObject& r, const std::vector<std::string>& posTitles) {
  ClubEntry e;
  if (list == kTransactions) {
    e = clubSaleEntry(records::readTransaction(r), posTitles);
  } else if (list == kServiceSales) {
    addPurchase(e, jsonString(r, "person"), jsonString(r, "jalaliDate"), purchaseAmount(r));
  }
  addVisitsOf(e, list, r);
  return e;
}

bool keepClubFigures(store::Store& st) {
  store::FigureKeeper keeper;
  keeper.name = std::string(kClubFiguresKeeper);
  keeper.version = kVersion;
  keeper.schema = kSchema;
  keeper.stores = {std::string(kTransactions), std::string(kServiceSales), std::string(kProducts)};
  // The titles are read once and kept in the callback, so the old and new text of a record are
  // judged alike. Changing a title in the catalog changes which sales count as quick sales, so it
  // calls for a higher kVersion too.
  keeper.change = [titles = quickSaleTitles()](store::FigureDb& db, std::string_view key, std::string_view before,
                                               std::string_view after) {
    auto parts = store::parseStoreKey(key);
    // A key that does not parse belongs to no workspace list; skipping it is reported as success.
    if (!parts) return true;
    if (parts->store == kProducts) return renameProduct(db, key, before, after);
    ClubEntry was = entryOfText(parts->store, before, titles), now = entryOfText(parts->store, after, titles);
    // A change the club does not count (a note, a stock figure) writes nothing.
    if (was == now) return true;
    // Taking out comes first, so a change of amount from 300 to 500 subtracts 30000 cents and then
    // adds 50000. The customer's row may vanish and return in between. A new record has an empty
    // old entry, and a deleted one an empty new entry, so one path serves all three cases.
    return apply(db, key, was, -1) && apply(db, key, now, 1);
  };
  // Empties what one list has contributed, so that giving its records again starts from nothing.
  keeper.clear = [](store::FigureDb& db, std::string_view key) {
    auto parts = store::parseStoreKey(key);
    if (parts && parts->store == kProducts) {
      // Every product is given again: its name, and so its customers' counts, come back.
      auto& names = db.statement("DELETE FROM club_names WHERE list=?1");
      names.bind(1, key);
      auto& counts = db.statement("DELETE FROM club_favourites WHERE list=?1");
      counts.bind(1, store::workspaceKey(parts->workspaceId, kTransactions));
      return ran(names) && ran(counts);
    }
    for (const char* table : kClears) {
      auto& s = db.statement(table);
      s.bind(1, key);
      if (!ran(s)) return false;
    }
    return true;
  };
  return st.keepFigures(std::move(keeper));
}

}  // namespace veldo::crm
