/*
 * Turns each write of a record into differences on a few SQLite tables, and answers the debtors
 * report and the renumbering question from these tables alone. A write reaches change with the
 * record's text before and after; addRecord takes the first out and adds the second, and only what
 * differs is stored. Readers first ask kept whether the file holds this version, and give nothing
 * if not. The sums are right only while each record is taken out exactly as it was put in, so a
 * new rule in addRecord needs figures built afresh.
 */
#include "accounting/books_figures.hpp"

#include <map>
#include <tuple>

#include "accounting/customer_numbers.hpp"
#include "accounting/party_moves.hpp"
#include "core/i18n/dates.hpp"
#include "core/records/transaction.hpp"
#include "core/store/figures.hpp"
#include "core/store/keys.hpp"
#include "core/store/read_connection.hpp"
#include "core/store/store.hpp"

namespace veldo::accounting {

namespace {

constexpr const char* kName = "accounting.books";
// kept asks for exactly this number, so figures stored under any other version read as absent.
constexpr int kVersion = 1;

// `list` holds the whole store key, workspace included, so one table serves all workspaces. `n`
// counts movements, because sums alone cannot tell when the last record of a row has gone.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS books_moves(list TEXT NOT NULL, person TEXT NOT NULL, day TEXT NOT NULL,
  up INTEGER NOT NULL, down INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY(list, person, day)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS books_moves_day ON books_moves(list, day);
CREATE TABLE IF NOT EXISTS books_totals(list TEXT NOT NULL, person TEXT NOT NULL, up INTEGER NOT NULL,
  down INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY(list, person)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS books_acts(list TEXT NOT NULL, person TEXT NOT NULL, day TEXT NOT NULL,
  n INTEGER NOT NULL, PRIMARY KEY(list, person, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS books_last(list TEXT NOT NULL, person TEXT NOT NULL, day TEXT NOT NULL,
  PRIMARY KEY(list, person)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS books_numbers(list TEXT NOT NULL, no INTEGER NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(list, no)) WITHOUT ROWID;
)sql";

// What one record contributes, to be added (sign +1) or taken out (−1).
struct Contribution {
  // Keyed by person and day; the values are up, down and n. Whole cents let an addition and a
  // later removal cancel exactly.
  std::map<std::pair<std::string, std::string>, std::tuple<std::int64_t, std::int64_t, std::int64_t>> moves;
  std::map<std::pair<std::string, std::string>, std::int64_t> acts;
  // Customer number to the change in how many persons hold it.
  std::map<std::int64_t, std::int64_t> numbers;
};

// The customer number a person holds as renumberCustomers leaves it, or 0 when it would
// give or rewrite one (missing, irregular, below 100, not a whole JSON integer).
std::int64_t numberHeld(const JsonObject& person) {
  const auto* v = person.if_contains("customerNo");
  if (!v || !v->is_int64()) return 0;
  // 120.0 and "120" fail the integer test above and 99 fails the range below, so each gives 0,
  // while 100 gives 100.
  std::int64_t no = v->get_int64();
  return no >= kFirstCustomerNo && no <= kLastCustomerNo ? no : 0;
}

// Called once per side of a change. An empty text is a side without a record: nothing before an
// insertion, nothing after a removal.
bool addRecord(Contribution& c, std::string_view store, std::string_view text, std::int64_t sign) {
  if (text.empty()) return true;
  // The sign of the cents picks the column and the amount goes in as its absolute value: -400 adds
  // 400 to down, and taking it out again with sign -1 adds -400 there.
  auto addMoves = [&](const std::vector<PartyMove>& moves) {
    for (const auto& m : moves) {
      auto& [up, down, n] = c.moves[{m.person, m.day}];
      (m.cents > 0 ? up : down) += sign * (m.cents > 0 ? m.cents : -m.cents);
      n += sign;
    }
  };
  auto addAct = [&](const std::optional<std::pair<std::string, std::string>>& act) {
    if (act) c.acts[*act] += sign;
  };
  if (store == "transactions") {
    // Read on the stack: a rebuild passes every transaction here.
    auto t = records::parseTransaction(text);
    // An unreadable record counts for nothing on either side, so replacing it later takes out
    // nothing that was never added.
    if (!t) return true;
    addMoves(transactionMoves(*t));
    addAct(transactionActivity(*t));
    return true;
  }
  auto parsed = parseJsonText(text);
  if (!parsed || !parsed->is_object()) return true;
  const JsonObject& record = parsed->get_object();
  if (store == "persons") {
    // Only persons with a text name are counted. One without a usable number is counted under 0,
    // which customersNeedNumbers looks for.
    if (const auto* name = record.if_contains("name"); name && name->is_string()) c.numbers[numberHeld(record)] += sign;
    return true;
  }
  addMoves(partyMoves(store, record));
  addAct(partyActivity(store, record));
  return true;
}

// A debt edited from 500 to 300 on the same day gives up -200 and n 0: the row's sum drops and its
// count stays. Moving it to another day gives two entries, one taking out and one adding.
bool change(store::FigureDb& db, std::string_view key, std::string_view before, std::string_view after) {
  auto parts = store::parseStoreKey(key);
  // A key that is not a store key has no figures, which is no failure.
  if (!parts) return true;
  Contribution c;
  addRecord(c, parts->store, before, -1);
  addRecord(c, parts->store, after, +1);
  for (const auto& [at, sums] : c.moves) {
    const auto& [up, down, n] = sums;
    if (up == 0 && down == 0 && n == 0) continue;  // the record moved the same before and after
    // The bound values are differences and may be negative; the conflict clause adds them to the
    // row already there.
    db.statement(
          "INSERT INTO books_moves(list, person, day, up, down, n) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
          "ON CONFLICT(list, person, day) DO UPDATE SET up=up+excluded.up, down=down+excluded.down, n=n+excluded.n")
        .bind(1, key)
        .bind(2, std::string_view(at.first))
        .bind(3, std::string_view(at.second))
        .bind(4, up)
        .bind(5, down)
        .bind(6, n)
        .run();
    // Only a falling count can empty a row, so the deletion is tried just then, and it spares a
    // row that other records still hold.
    if (n < 0)
      db.statement("DELETE FROM books_moves WHERE list=?1 AND person=?2 AND day=?3 AND n<=0")
          .bind(1, key)
          .bind(2, std::string_view(at.first))
          .bind(3, std::string_view(at.second))
          .run();
  }
  // Each person's totals over the list: whether their movements go both ways.
  std::map<std::string_view, std::tuple<std::int64_t, std::int64_t, std::int64_t>> totals;
  // The views used as keys point into c.moves, which must stay unchanged while totals is in use.
  for (const auto& [at, sums] : c.moves) {
    auto& [up, down, n] = totals[at.first];
    up += std::get<0>(sums), down += std::get<1>(sums), n += std::get<2>(sums);
  }
  for (const auto& [person, sums] : totals) {
    const auto& [up, down, n] = sums;
    // A record that only changed its day cancels out here, though its rows in books_moves did
    // change.
    if (up == 0 && down == 0 && n == 0) continue;
    db.statement(
          "INSERT INTO books_totals(list, person, up, down, n) VALUES(?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT(list, person) DO UPDATE SET up=up+excluded.up, down=down+excluded.down, n=n+excluded.n")
        .bind(1, key)
        .bind(2, person)
        .bind(3, up)
        .bind(4, down)
        .bind(5, n)
        .run();
    if (n < 0)
      db.statement("DELETE FROM books_totals WHERE list=?1 AND person=?2 AND n<=0").bind(1, key).bind(2, person).run();
  }
  // A changed date comes as two entries in date order. If the new date is the earlier one, the max
  // below keeps the old date until the old entry's turn, when the latest is taken again.
  for (const auto& [at, n] : c.acts) {
    if (n == 0) continue;
    std::string_view person = at.first, day = at.second;
    db.statement(
          "INSERT INTO books_acts(list, person, day, n) VALUES(?1, ?2, ?3, ?4) "
          "ON CONFLICT(list, person, day) DO UPDATE SET n=n+excluded.n")
        .bind(1, key)
        .bind(2, person)
        .bind(3, day)
        .bind(4, n)
        .run();
    if (n > 0) {
      // max compares text, which orders dates written year first with padded months and days.
      db.statement(
            "INSERT INTO books_last(list, person, day) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(list, person) DO UPDATE SET day=max(day, excluded.day)")
          .bind(1, key)
          .bind(2, person)
          .bind(3, day)
          .run();
      continue;
    }
    db.statement("DELETE FROM books_acts WHERE list=?1 AND person=?2 AND day=?3 AND n<=0")
        .bind(1, key)
        .bind(2, person)
        .bind(3, day)
        .run();
    // The latest date may have gone: take it again from the dates left.
    db.statement("DELETE FROM books_last WHERE list=?1 AND person=?2").bind(1, key).bind(2, person).run();
    // GROUP BY matters when no date is left: it then yields no row, where a bare max would yield
    // one row of nulls.
    db.statement(
          "INSERT INTO books_last(list, person, day) SELECT list, person, max(day) FROM books_acts "
          "WHERE list=?1 AND person=?2 GROUP BY list, person")
        .bind(1, key)
        .bind(2, person)
        .run();
  }
  // Changing a number from 100 to 205 takes one from the count of 100 and adds one to that of 205.
  for (const auto& [no, n] : c.numbers) {
    if (n == 0) continue;
    db.statement(
          "INSERT INTO books_numbers(list, no, n) VALUES(?1, ?2, ?3) "
          "ON CONFLICT(list, no) DO UPDATE SET n=n+excluded.n")
        .bind(1, key)
        .bind(2, no)
        .bind(3, n)
        .run();
    if (n < 0)
      db.statement("DELETE FROM books_numbers WHERE list=?1 AND no=?2 AND n<=0").bind(1, key).bind(2, no).run();
  }
  return true;
}

// Empties one list in every table, so that its records can be added again from zero without being
// counted twice.
bool clear(store::FigureDb& db, std::string_view key) {
  for (const char* sql : {"DELETE FROM books_moves WHERE list=?1", "DELETE FROM books_totals WHERE list=?1",
                          "DELETE FROM books_acts WHERE list=?1", "DELETE FROM books_last WHERE list=?1",
                          "DELETE FROM books_numbers WHERE list=?1"})
    db.statement(sql).bind(1, key).run();
  return true;
}

// Works on the store and on a reader alike, as both offer query. A statement that cannot be
// prepared, or no row under this name, means not kept.
template <typename Db>
bool kept(Db& db) {
  store::SqliteStatement q = db.query("SELECT version FROM figure_keepers WHERE name=?1");
  if (!q.valid()) return false;
  q.bind(1, std::string_view(kName));
  return q.step() && q.columnInt(0) == kVersion;
}

// A person's movements are read day by day only when they go both ways (a debt and a
// payment): only then do the older days change what is left. For everyone else every
// movement in the direction of their balance stays a lot, so the days older than the
// oldest bucket's start are summed into one (kOlderDays), read from the totals.
template <typename Db>
std::optional<PartyFigures> readFigures(Db& db, std::string_view workspace, std::string_view today) {
  if (!kept(db)) return std::nullopt;
  store::SqliteStatement totals = db.query("SELECT person, up, down FROM books_totals WHERE list=?1");
  // An empty day sorts before every date, so the range misses the undated rows and the second half
  // fetches them. INDEXED BY makes the statement fail to prepare if that index cannot serve it.
  store::SqliteStatement recent = db.query(
      "SELECT person, day, up, down FROM books_moves INDEXED BY books_moves_day WHERE list=?1 AND day >= ?2 "
      "UNION ALL SELECT person, day, up, down FROM books_moves INDEXED BY books_moves_day WHERE list=?1 AND day = ''");
  store::SqliteStatement whole = db.query("SELECT day, up, down FROM books_moves WHERE list=?1 AND person=?2");
  store::SqliteStatement last = db.query("SELECT person, day FROM books_last WHERE list=?1");
  if (!totals.valid() || !recent.valid() || !whole.valid() || !last.valid()) return std::nullopt;
  std::vector<std::string> keys;
  for (std::string_view name : kPartyMoveStores) keys.push_back(store::workspaceKey(workspace, name));

  struct Sums {
    std::int64_t up = 0, down = 0;  // all movements, then what the recent days leave
  };
  std::map<std::string, Sums, std::less<>> sums;
  // All lists must be summed before anyone is judged: a debt and its payment lie in different
  // lists, so no single list shows that a person's movements go both ways.
  for (const auto& key : keys) {
    totals.bind(1, std::string_view(key));
    while (totals.step()) {
      Sums& s = sums[std::string(totals.columnText(0))];
      s.up += totals.columnInt(1);
      s.down += totals.columnInt(2);
    }
    totals.reset();
  }
  auto bothWays = [](const Sums& s) { return s.up > 0 && s.down > 0; };
  // Every day of the bucketed 90 (and the future, and the undated) when today reads.
  auto cut = i18n::addDays(today, -90);
  PartyFigures out;
  for (const auto& key : keys) {
    // Without a readable today there is no cut, and everyone is read day by day further down.
    if (!cut) break;
    recent.bind(1, std::string_view(key)).bind(2, std::string_view(*cut));
    std::vector<PartyDay>* days = nullptr;
    Sums* left = nullptr;
    std::string person;
    while (recent.step()) {
      std::string_view p = recent.columnText(0);
      // Rows come by day, not by person, so a person may return many times. Both pointers are
      // looked up again at each switch, and stay null for someone whose days are read in full
      // later.
      if (!days || p != person) {
        person = std::string(p);
        auto it = sums.find(person);
        left = it == sums.end() || bothWays(it->second) ? nullptr : &it->second;
        days = left ? &out.days[person] : nullptr;
      }
      if (!days) continue;
      PartyDay d{std::string(recent.columnText(1)), recent.columnInt(2), recent.columnInt(3)};
      // What is taken off here leaves the older days. With 500 at 100 days, 100 at 91, 50 at 90
      // and 200 at 45, the total 850 less the recent 250 leaves 600.
      left->up -= d.up;
      left->down -= d.down;
      days->push_back(std::move(d));
    }
    recent.reset();
  }
  for (auto& [person, s] : sums) {
    if (cut && !bothWays(s)) {
      // Nothing is added when the recent days account for the whole total.
      if (s.up != 0 || s.down != 0) out.days[person].push_back({std::string(kOlderDays), s.up, s.down});
      continue;
    }
    // This person got no days in the recent pass, so reading all of them here counts none twice.
    std::vector<PartyDay>& days = out.days[person];
    for (const auto& key : keys) {
      whole.bind(1, std::string_view(key)).bind(2, std::string_view(person));
      while (whole.step()) days.push_back({std::string(whole.columnText(0)), whole.columnInt(1), whole.columnInt(2)});
      whole.reset();
    }
  }
  for (std::string_view name : kActivityStores) {
    last.bind(1, std::string_view(store::workspaceKey(workspace, name)));
    while (last.step()) {
      std::string_view day = last.columnText(1);
      auto [it, added] = out.last.try_emplace(std::string(last.columnText(0)), day);
      // A person may be active in more than one list; the latest date wins.
      if (!added && day > it->second) it->second = std::string(day);
    }
    last.reset();
  }
  return out;
}

}  // namespace

bool keepBooksFigures(store::Store& store) {
  store::FigureKeeper keeper;
  keeper.name = kName;
  keeper.version = kVersion;
  keeper.schema = kSchema;
  keeper.stores.assign(kPartyMoveStores.begin(), kPartyMoveStores.end());
  // Persons move no money, but their customer numbers feed books_numbers.
  keeper.stores.emplace_back("persons");
  keeper.change = change;
  keeper.clear = clear;
  return store.keepFigures(std::move(keeper));
}

std::optional<PartyFigures> readPartyFigures(store::Store& db, std::string_view workspace, std::string_view today) {
  return readFigures(db, workspace, today);
}

std::optional<PartyFigures> readPartyFigures(store::ReadConnection& db, std::string_view workspace,
                                             std::string_view today) {
  return readFigures(db, workspace, today);
}

// An empty result means unknown, not "no": the caller then has to look at the persons themselves.
std::optional<bool> customersNeedNumbers(store::Store& db, std::string_view workspace) {
  if (!kept(db)) return std::nullopt;
  // Numbers 100 and 205 held once each match nothing; 100 held twice matches through n, and a
  // person without a number through the row for 0. An empty list needs nothing.
  store::SqliteStatement q = db.query("SELECT 1 FROM books_numbers WHERE list=?1 AND (no=0 OR n>1) LIMIT 1");
  if (!q.valid()) return std::nullopt;
  q.bind(1, std::string_view(store::workspaceKey(workspace, "persons")));
  return q.step();
}

}  // namespace veldo::accounting
