// A priced stock-out (checks, money, invoice number, write) on the generated workspace of
// 1,000,000 transactions and 20,000 products, two ways (and the inventory page's sale and
// reads further down):
// - BM_PricedStockOut: the `stock.out` operation as the page calls it, reading and writing
//   only the records the sale touches (the product, the account, the person, the new
//   transaction, the year's invoice counter), with its undo entry;
// - BM_PricedStockOutWholeStore: the same sale done on whole lists: every store parsed,
//   the new record put at the front of the transactions, every list written back whole.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "bench/generated_databases.hpp"
#include "bench/measure.hpp"
#include "bench/open_workspace.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/loyalty.hpp"
#include "stock/inventory_api.hpp"
#include "stock/stock_rules.hpp"
#include "stock/transactions_api.hpp"

namespace {

using namespace veldo;
using namespace veldo::bench;

constexpr std::size_t kTransactions = 1'000'000;
constexpr const char* kWid = "main";
constexpr const char* kProductId = "bench_stock_out";
constexpr const char* kDate = "1404/09/26";

std::string key(std::string_view name) { return store::workspaceKey(kWid, name); }

std::string firstIdentity(store::Store& st, std::string_view name) {
  std::string out;
  st.forEachRecordText(key(name), [&out](std::string_view identity, std::string_view) {
    out = std::string(identity);
    return false;
  });
  return out;
}

// A direct product with stock enough for every run, written untimed.
bool putBenchProduct(store::Store& st) {
  store::Batch b(st);
  b.put(key("products"), JsonObject{{"id", kProductId},
                                    {"name", "bench"},
                                    {"unit", "u"},
                                    {"seller", "s"},
                                    {"type", "t"},
                                    {"stock", 1e9},
                                    {"buyPrice", 10},
                                    {"sellPrice", 12}});
  return b.commit();
}

struct Sale {
  std::string account, person;
};

Sale prepare(OpenWorkspace& w, benchmark::State& state) {
  i18n::setCurrentLang(i18n::Lang::fa);
  Sale s{firstIdentity(*w.store, "accounts"), firstIdentity(*w.store, "persons")};
  if (s.account.empty() || s.person.empty() || !putBenchProduct(*w.store)) state.SkipWithError("no account or person");
  return s;
}

void report(benchmark::State& state, const std::vector<double>& seconds) {
  state.counters["median_ms"] = percentile(seconds, 0.5) * 1000;
  state.counters["p99_ms"] = percentile(seconds, 0.99) * 1000;
  state.counters["max_ms"] = percentile(seconds, 1.0) * 1000;
}

void BM_PricedStockOut(benchmark::State& state) {
  OpenWorkspace* w = openWorkspace(kTransactions, state);
  if (!w) return;
  Sale sale = prepare(*w, state);
  api::Registry registry;
  stock::registerTransactionsApi(registry);
  api::EventHub events;
  api::Context ctx{*w->store, events};
  JsonObject body{
      {"productId", kProductId},
      {"qty", 1},
      {"jalaliDate", kDate},
      {"money", JsonObject{{"amount", 12}, {"cash", 5}, {"accountId", sale.account}, {"person", sale.person}}}};
  // The first sale is untimed: it makes the first reads of the records a sale touches.
  registry.call(ctx, "stock.out", body);
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    Json reply = registry.call(ctx, "stock.out", body);
    double s = secondsSince(start);
    state.SetIterationTime(s);
    seconds.push_back(s);
    if (!reply.as_object().at("ok").as_bool()) {
      state.SkipWithError(std::string(jsonString(reply.as_object(), "error")).c_str());
      break;
    }
  }
  report(state, seconds);
}

// The numbering of the whole-store way: numbers and counts found by walking the list.
struct ListBook : stock::InvoiceBook {
  store::Store& st;
  const JsonArray& transactions;
  store::Batch& batch;
  ListBook(store::Store& s, const JsonArray& t, store::Batch& b) : st(s), transactions(t), batch(b) {}
  std::string counterKey(std::string_view y) { return "veldo:main:invoiceseq:" + std::string(y); }
  Json counter(std::string_view y) override { return st.readJson(counterKey(y)); }
  void setCounter(std::string_view y, std::int64_t v) override { batch.writeJson(counterKey(y), Json(v)); }
  std::int64_t pricedSalesOfYear(std::string_view y) override {
    std::int64_t n = 0;
    for (const auto& t : transactions)
      if (t.is_object() && jsonString(t.get_object(), "kind") == "out" &&
          jsonNumberOr(t.get_object(), "amount", 0) > 0 &&
          stock::invoiceYear(jsonString(t.get_object(), "jalaliDate")) == y)
        ++n;
    return n;
  }
  bool taken(std::string_view no) override {
    for (const auto& t : transactions)
      if (t.is_object() && jsonString(t.get_object(), "invoiceNo") == no) return true;
    return false;
  }
};

void BM_PricedStockOutWholeStore(benchmark::State& state) {
  OpenWorkspace* w = openWorkspace(kTransactions, state);
  if (!w) return;
  Sale sale = prepare(*w, state);
  store::Store& st = *w->store;
  stock::MovementInput in;
  in.productId = kProductId;
  in.qty = 1;
  in.jalaliDate = kDate;
  in.money = stock::MoneyInput{12, 5, sale.account, sale.person};
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    JsonArray transactions = st.readList(key("transactions"));
    stock::ProductTable products(st.readList(key("products")));
    JsonArray accounts = st.readList(key("accounts"));
    JsonArray persons = st.readList(key("persons"));
    store::Batch batch(st);
    ListBook book(st, transactions, batch);
    stock::StockResult r = stock::stockOut(products, accounts, persons, in, book, batch.time());
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    transactions.insert(transactions.begin(), r.transaction);
    JsonArray productList;
    for (std::size_t i = 0; i < products.size(); ++i)
      productList.emplace_back(jsonString(products.record(i), "id") == kProductId ? r.products[0] : products.record(i));
    batch.writeJson(key("transactions"), transactions);
    batch.writeJson(key("products"), productList);
    batch.writeJson(key("accounts"), r.accounts);
    batch.writeJson(key("persons"), r.persons);
    bool ok = batch.commit();
    double s = secondsSince(start);
    state.SetIterationTime(s);
    seconds.push_back(s);
    if (!ok) {
      state.SkipWithError("the whole-store write failed");
      break;
    }
  }
  report(state, seconds);
}

// --- The inventory page ---------------------------------------------------------------
//
// BM_InventorySell: the sale form's submit, `inventory.sell` through Registry::call with a
// coupon, a discount percent, tax, part cash and a known customer (pricing chain, coupon
// check, stock-out, undo entry, one batch). Arg 1 also redeems a point: the points
// available come from the customer's purchase total, kept in the page's one pass over the
// transactions, which the page's first read (`inventory.view`, untimed) builds.
// BM_InventoryStockList: the stock list tab over the 20,000 products; arg 0 after an
// outside change of the transactions (another screen's stock entry, `stock.in`), arg 1 on
// the kept pass, arg 2 after an undo (a stock entry with a note made on another screen,
// then taken back by `undo.run`: the product's notes change twice). The changes are made
// untimed; the kept pass takes them in record by record.
// BM_InventoryDrawer: one product's drawer (its records found by their text); arg 0 the
// benchmark's own product (a few hundred records, made by the runs above), arg 1 the
// generated product with the most transactions.

struct InventoryBench {
  api::Registry registry;
  api::EventHub events;
  std::unique_ptr<api::Context> ctx;
  Sale sale;
};

// Kept between the benchmarks; dropped before the stores close (its undo stack listens).
std::unique_ptr<InventoryBench> held;

InventoryBench* inventoryBench(benchmark::State& state) {
  OpenWorkspace* w = openWorkspace(kTransactions, state);
  if (!w) return nullptr;
  if (!held) {
    held = std::make_unique<InventoryBench>();
    held->sale = prepare(*w, state);
    stock::registerInventoryApi(held->registry);
    stock::registerTransactionsApi(held->registry);
    undo::registerUndoApi(held->registry);
    held->ctx = std::make_unique<api::Context>(api::Context{*w->store, held->events});
    store::Batch b(*w->store);
    b.put(key("coupons"), JsonObject{{"id", "BENCH5"}, {"kind", "amount"}, {"v", 5}, {"active", true}});
    // One point per unit of money spent, so that every customer has points to use.
    b.writeJson(crm::kLoyaltyKey, JsonObject{{"pointPer", 1}, {"redeemEach", 1}, {"maxRedeemPct", 100}});
    if (!b.commit()) state.SkipWithError("the coupon could not be written");
  }
  return held.get();
}

bool timedCall(benchmark::State& state, InventoryBench& b, std::string_view op, const JsonObject& body,
               std::vector<double>& seconds) {
  auto start = std::chrono::steady_clock::now();
  Json reply = b.registry.call(*b.ctx, op, body);
  double s = secondsSince(start);
  state.SetIterationTime(s);
  seconds.push_back(s);
  if (!reply.as_object().at("ok").as_bool()) {
    state.SkipWithError(std::string(jsonString(reply.as_object(), "error")).c_str());
    return false;
  }
  return true;
}

void BM_InventorySell(benchmark::State& state) {
  InventoryBench* b = inventoryBench(state);
  if (!b) return;
  JsonObject body{{"productId", kProductId},
                  {"qty", "1"},
                  {"unit", "main"},
                  {"jalaliDate", kDate},
                  {"price", "retail"},
                  {"amount", "120"},
                  {"discountPct", "10"},
                  {"coupon", "bench5"},
                  {"taxPct", "9"},
                  {"cash", "50"},
                  {"accountId", b->sale.account},
                  {"person", b->sale.person},
                  {"description", "bench"}};
  b->registry.call(*b->ctx, "inventory.view", JsonObject{});  // the page opens
  // The first sale gives the customer points.
  b->registry.call(*b->ctx, "inventory.sell", body);
  if (state.range(0) == 1) body["redeemPoints"] = 1;
  std::vector<double> seconds;
  for (auto _ : state)
    if (!timedCall(state, *b, "inventory.sell", body, seconds)) break;
  report(state, seconds);
}

void BM_InventoryStockList(benchmark::State& state) {
  InventoryBench* b = inventoryBench(state);
  if (!b) return;
  JsonObject body{{"q", ""}, {"lowOnly", false}, {"sort", "name"}};
  JsonObject change{{"productId", kProductId}, {"qty", 1}, {"jalaliDate", kDate}};
  JsonObject noted{{"productId", kProductId}, {"qty", 1}, {"jalaliDate", kDate}, {"description", "bench note"}};
  b->registry.call(*b->ctx, "inventory.stockList", body);
  std::vector<double> seconds;
  for (auto _ : state) {
    // Untimed.
    if (state.range(0) == 0) b->registry.call(*b->ctx, "stock.in", change);
    if (state.range(0) == 2) {
      b->registry.call(*b->ctx, "stock.in", noted);
      b->registry.call(*b->ctx, "undo.run", JsonObject{});
    }
    if (!timedCall(state, *b, "inventory.stockList", body, seconds)) break;
  }
  report(state, seconds);
}

// The product named by the most (or the fewest) transactions (their first field after
// the id).
std::string productByCount(store::Store& st, bool most) {
  std::unordered_map<std::string, int> counts;
  st.forEachRecordText(key("transactions"), [&](std::string_view, std::string_view text) {
    auto at = text.find("\"productId\":\"");
    if (at == std::string_view::npos) return true;
    at += 13;
    auto end = text.find('"', at);
    if (end != std::string_view::npos) ++counts[std::string(text.substr(at, end - at))];
    return true;
  });
  std::string best;
  int found = 0;
  for (const auto& [id, n] : counts)
    if (found == 0 || (most ? n > found : n < found)) {
      found = n;
      best = id;
    }
  return best;
}

// One product's drawer. Arg 0: the benchmark's own product (its sales at the front when
// the sale benchmarks ran first, none otherwise); 1: the generated product with the most
// transactions; 2: the one with the fewest (its records spread over the whole list, so
// most of it is walked); 3: the busiest product after another screen's stock entry of it
// (untimed), the kept pass brought up to date in the call.
void BM_InventoryDrawer(benchmark::State& state) {
  InventoryBench* b = inventoryBench(state);
  if (!b) return;
  std::string productId =
      state.range(0) == 0 ? std::string(kProductId) : productByCount(b->ctx->store, state.range(0) != 2);
  JsonObject body{{"productId", productId}};
  JsonObject change{{"productId", productId}, {"qty", 1}, {"jalaliDate", kDate}};
  // The first call, untimed by the run: it makes the page's kept pass when no benchmark
  // before made it.
  auto start = std::chrono::steady_clock::now();
  b->registry.call(*b->ctx, "inventory.drawer", body);
  double first = secondsSince(start);
  std::vector<double> seconds;
  for (auto _ : state) {
    if (state.range(0) == 3) b->registry.call(*b->ctx, "stock.in", change);  // untimed
    if (!timedCall(state, *b, "inventory.drawer", body, seconds)) break;
  }
  report(state, seconds);
  state.counters["first_ms"] = first * 1000;
}

// The open inventory page re-read after a sale (untimed): `inventory.view`, the tiles and
// both forms' first windows, as the page asks for it after the sale's change event.
void BM_InventoryViewAfterSale(benchmark::State& state) {
  InventoryBench* b = inventoryBench(state);
  if (!b) return;
  JsonObject sale{{"productId", kProductId},      {"qty", "1"},
                  {"jalaliDate", kDate},          {"amount", "120"},
                  {"accountId", b->sale.account}, {"person", b->sale.person}};
  b->registry.call(*b->ctx, "inventory.view", JsonObject{});
  std::vector<double> seconds;
  for (auto _ : state) {
    b->registry.call(*b->ctx, "inventory.sell", sale);  // untimed
    if (!timedCall(state, *b, "inventory.view", JsonObject{}, seconds)) break;
  }
  report(state, seconds);
}

BENCHMARK(BM_PricedStockOut)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PricedStockOutWholeStore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InventorySell)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_InventorySell)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_InventoryViewAfterSale)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InventoryStockList)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_InventoryDrawer)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  return runGeneratedBenchmarks(argc, argv, [] { held.reset(); });
}
