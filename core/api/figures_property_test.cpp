// The running figures against a full recount. A seeded random run of what a shop does —
// sales, entries, edits and deletions of transactions, undos, customer merges and stock
// moves between workspaces — goes through the operations as the program registers them;
// afterwards every keeper's tables must equal what a rebuild from the records gives.
// Each module registers its keeper in keepAll().
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/records/transaction.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "crm/club_digest.hpp"
#include "host/wiring.hpp"
#include "stock/stock_figures.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::api {
namespace {

constexpr std::string_view kMain = "main";
constexpr std::string_view kSecond = "w_second";

// Every keeper of the program (started as the program starts them) and the tables it
// made, each dumped as one text per row in a fixed order, sums rounded to 6 decimals so
// that -0 and the last bit of a float sum read alike: what is compared.
struct Kept {
  std::string keeper;
  std::vector<std::string> rows;
};
constexpr std::string_view kKeepers[] = {stock::kStockFigures, crm::kClubFiguresKeeper, "accounting.books"};
constexpr std::string_view kStoreTables[] = {"kv", "lists", "records", "figure_keepers"};

std::vector<Kept> keepAll(store::Store& st) {
  host::keepModuleFigures(st);
  std::vector<std::string> dumps;
  auto tables = st.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (tables.step()) {
    std::string table(tables.columnText(0));
    if (std::find(std::begin(kStoreTables), std::end(kStoreTables), table) != std::end(kStoreTables)) continue;
    auto columns = st.query("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
    columns.bind(1, std::string_view(table));
    std::string select, order;
    while (columns.step()) {
      std::string name(columns.columnText(0));
      bool real = columns.columnText(1).find("REAL") != std::string_view::npos;
      if (!select.empty()) select += "||'|'||", order += ", ";
      select += real ? "printf('%.6f', " + name + " + 0.0)" : "quote(" + name + ")";
      order += name;
    }
    dumps.push_back("SELECT '" + table + "|'||" + select + " FROM " + table + " ORDER BY " + order);
  }
  // Each keeper is rebuilt in turn and every table is compared after each rebuild.
  std::vector<Kept> out;
  for (auto name : kKeepers) out.push_back({std::string(name), dumps});
  return out;
}

std::string tableText(store::Store& st, const std::string& sql) {
  auto s = st.query(sql);
  EXPECT_TRUE(s.valid()) << sql;
  std::string out;
  while (s.step()) {
    out += s.columnText(0);
    out += '\n';
  }
  return out;
}

class FiguresProperty : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veldo-figures-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    std::string error;
    store_ = store::Store::open(dir_ + "/veldo.db", &error);
    ASSERT_TRUE(store_) << error;
    kept_ = keepAll(*store_);
    i18n::setCurrentLang(i18n::Lang::en);
    host::registerModules(registry_);
    ctx_ = std::make_unique<Context>(Context{*store_, events_, nullptr});
    fill();
  }
  void TearDown() override {
    ctx_.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  static bool ok(const JsonObject& reply) { return reply.at("ok").as_bool(); }

  // The ids of the current workspace's transactions.
  std::vector<std::string> transactionIds() {
    std::vector<std::string> ids;
    store_->forEachRecordText(store::storeKey(*store_, "transactions"), [&](std::string_view id, std::string_view) {
      ids.emplace_back(id);
      return true;
    });
    return ids;
  }

  std::unique_ptr<store::Store> store_;
  std::vector<Kept> kept_;

 private:
  void fill() {
    store::Batch b(*store_);
    b.writeJson("veldo:warehouses",
                JsonArray{JsonObject{{"id", kMain}, {"name", "Main"}, {"nameEn", "Main"}, {"createdAt", "x"}},
                          JsonObject{{"id", kSecond}, {"name", "Second"}, {"nameEn", "Second"}, {"createdAt", "x"}}});
    b.writeText("veldo:currentWarehouse", std::string(kMain));
    for (std::string_view w : {kMain, kSecond}) {
      auto key = [w](std::string_view name) { return store::workspaceKey(w, name); };
      for (const char* id : {"rice", "tea", "flour"})
        b.put(key("products"), JsonObject{{"id", id},
                                          {"name", id},
                                          {"unit", "kg"},
                                          {"stock", 500},
                                          {"buyPrice", 10},
                                          {"sellPrice", 15.5}});
      b.put(key("accounts"), JsonObject{{"id", "cash"}, {"name", "Cash"}, {"balance", 1000}});
      for (const char* name : {"Sara", "Reza", "Mina", "Omid"})
        b.put(key("persons"), JsonObject{{"name", name}, {"balance", 0}});
      b.put(key("service_sales"),
            JsonObject{{"id", "s1"}, {"person", " Sara "}, {"amount", 40.5}, {"jalaliDate", "1403/01/01"}});
    }
    ASSERT_TRUE(b.commit());
  }

  std::string dir_;
  Registry registry_;
  EventHub events_;
  std::unique_ptr<Context> ctx_;
};

TEST_F(FiguresProperty, KeptFiguresEqualAFullRecountAfterARandomRun) {
  std::mt19937 random(20261219);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> products{"rice", "tea", "flour"};
  std::vector<std::string> persons{"Sara", "Reza", "Mina", "Omid", ""};
  std::string today = i18n::todayJalali();
  // Typed dates as the language shows them: today and the days before it.
  auto typedDate = [&] { return i18n::showDate(i18n::addDays(today, -pick(12)).value_or(today)); };

  int done[7] = {};
  for (int step = 0; step < 300; ++step) {
    int what = pick(10);
    JsonObject reply;
    if (what <= 2) {  // a sale, priced or not, with or without a customer
      JsonObject body{{"productId", products[pick(3)]},
                      {"qty", std::to_string(1 + pick(3)) + (pick(2) ? ".25" : "")},
                      {"jalaliDate", typedDate()},
                      {"person", persons[pick(5)]}};
      if (pick(4)) body["amount"] = std::to_string(10 + pick(90)) + ".5";
      if (pick(3) == 0) body["description"] = "note " + std::to_string(step);
      reply = call("inventory.sell", body);
      what = 0;
    } else if (what == 3) {  // an entry
      JsonObject body{{"productId", products[pick(3)]},
                      {"qty", std::to_string(1 + pick(5))},
                      {"jalaliDate", typedDate()}};
      if (pick(2)) body["money"] = JsonObject{{"amount", std::to_string(5 + pick(50))}, {"person", persons[pick(4)]}};
      reply = call("inventory.entry", body);
      what = 1;
    } else if (what == 4 || what == 5) {  // an edit or a deletion of a transaction
      auto ids = transactionIds();
      if (ids.empty()) continue;
      std::string id = ids[pick(static_cast<int>(ids.size()))];
      if (what == 4)
        reply = call("stock.edit", JsonObject{{"id", id},
                                              {"qty", std::to_string(1 + pick(4))},
                                              {"jalaliDate", typedDate()},
                                              {"description", pick(2) ? "edited" : ""}});
      else
        reply = call("stock.delete", JsonObject{{"id", id}});
      what = 2;
    } else if (what == 6 || what == 7) {  // an undo
      reply = call("undo.run");
      what = 3;
    } else if (what == 8) {  // two customers merged into one
      int a = pick(4), b = pick(4);
      if (a == b || persons[a].empty() || persons[b].empty()) continue;
      reply = call("crm.merge", JsonObject{{"source", persons[a]}, {"target", persons[b]}, {"finalName", persons[b]}});
      if (ok(reply)) persons[a] = persons[b];
      what = 4;
    } else {  // stock moved to the other workspace, or back
      bool back = pick(2);
      reply = call("stock.move", JsonObject{{"sourceId", back ? kSecond : kMain},
                                            {"targetId", back ? kMain : kSecond},
                                            {"productId", products[pick(3)]},
                                            {"qty", std::to_string(1 + pick(3))},
                                            {"jalaliDate", typedDate()}});
      what = 5;
    }
    if (ok(reply)) ++done[what];
  }
  // Every kind of change happened.
  for (int i = 0; i < 6; ++i) EXPECT_GT(done[i], 0) << "change kind " << i;

  // The sequence reached the figures of every module.
  for (std::string_view table : {"stock_product", "club_people", "books_totals"}) {
    auto it = std::find_if(kept_[0].rows.begin(), kept_[0].rows.end(), [&](const std::string& sql) {
      return sql.ends_with(" FROM " + std::string(table) + sql.substr(sql.rfind(" ORDER BY ")));
    });
    ASSERT_NE(it, kept_[0].rows.end()) << table;
    EXPECT_FALSE(tableText(*store_, *it).empty()) << table;
  }
  for (const auto& k : kept_) {
    std::vector<std::string> before;
    for (const auto& sql : k.rows) before.push_back(tableText(*store_, sql));
    ASSERT_TRUE(store_->rebuildFigures(k.keeper)) << k.keeper;
    for (std::size_t i = 0; i < k.rows.size(); ++i)
      EXPECT_EQ(before[i], tableText(*store_, k.rows[i])) << k.keeper << " rebuilt: " << k.rows[i];
  }

  // And the stock figures the pages read equal a count made here from the records.
  for (std::string_view w : {kMain, kSecond}) {
    std::string key = store::workspaceKey(w, "transactions");
    std::map<std::string, stock::ProductTotals> counted;
    store_->forEachRecordText(key, [&](std::string_view, std::string_view text) {
      auto t = records::parseTransaction(text);
      auto& c = counted[t->productId];
      (t->isOut() ? c.out : c.in) = stock::roundQty((t->isOut() ? c.out : c.in) + stock::roundQty(t->qty));
      ++c.records;
      return true;
    });
    for (const auto& [id, c] : counted) {
      auto kept = stock::productTotals(*store_, key, id);
      EXPECT_DOUBLE_EQ(kept.in, c.in) << w << " " << id;
      EXPECT_DOUBLE_EQ(kept.out, c.out) << w << " " << id;
      EXPECT_EQ(kept.records, c.records) << w << " " << id;
    }
  }
}

}  // namespace
}  // namespace veldo::api
