// The "Loyalty club" sub-view of the parties tab on the generated workspace of 1,000,000
// transactions: each operation the sub-view calls when it opens, through Registry::call.
// - BM_ClubOp/<op>/0 (cold): the first call of a freshly started program (a new context,
//   so nothing it keeps between calls exists yet);
// - BM_ClubOp/<op>/1 (warm): the same call again with nothing changed;
// - BM_ClubOpenSubView/0 and /1: all six calls in a row, as the sub-view makes them, cold
//   and warm. kept_MiB (warm) is the resident memory the first calls left behind; it means
//   something only when the benchmark runs alone (an earlier one leaves its kept pass).
// - BM_ClubStart: a program started on the file: the store opened, the club's figures
//   kept, and the first club.view answered; peak_MiB is the peak resident memory of that
//   alone. rebuild_s is the one-time making of the figures from the records, on a file
//   that has none yet (the first start after an upgrade).
// - BM_ClubViewAfterSale: club.view after one sale was written to the transactions
//   outside the club (untimed), with the stock of its product changed in the same batch,
//   as a sale at the till does: the store adds the sale to the kept figures as it commits.
// A few coupons are written (untimed) so that the coupon figures have something to show.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/generated_databases.hpp"
#include "bench/measure.hpp"
#include "bench/open_workspace.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "crm/campaigns_api.hpp"
#include "crm/club_api.hpp"
#include "crm/club_digest.hpp"
#include "crm/tools_api.hpp"

namespace {

using namespace veldo;
using namespace veldo::bench;

constexpr std::size_t kTransactions = 1'000'000;
constexpr const char* kWid = "main";

// The operations in the order the sub-view's cards call them.
constexpr std::array<const char*, 6> kOps = {"crm.mergeCandidates", "crm.autoProfile", "crm.visitRoute",
                                             "club.view",           "crm.stamps",      "crm.coupons"};

struct ClubBench {
  api::Registry registry;
  api::EventHub events;
};

// Kept between the benchmarks; dropped before the stores close.
std::unique_ptr<ClubBench> held;

ClubBench* clubBench(benchmark::State& state, store::Store*& st) {
  OpenWorkspace* w = openWorkspace(kTransactions, state);
  if (!w) return nullptr;
  st = w->store.get();
  if (!held) {
    if (!crm::keepClubFigures(*st)) {
      state.SkipWithError("the club's figures could not be kept");
      return nullptr;
    }
    i18n::setCurrentLang(i18n::Lang::fa);
    held = std::make_unique<ClubBench>();
    crm::registerClubApi(held->registry);
    crm::registerToolsApi(held->registry);
    crm::registerCampaignsApi(held->registry);
    store::Batch b(*st);
    for (const char* code : {"BENCH5", "BENCH10", "OFF20"})
      b.put(store::workspaceKey(kWid, "coupons"),
            JsonObject{{"id", code}, {"kind", "amount"}, {"v", 5}, {"active", true}}, store::Place::Back);
    if (!b.commit()) state.SkipWithError("the coupons could not be written");
  }
  return held.get();
}

bool call(benchmark::State& state, api::Context& ctx, std::string_view op) {
  Json reply = held->registry.call(ctx, op, JsonObject{});
  if (!reply.as_object().at("ok").as_bool()) {
    state.SkipWithError((std::string(op) + ": " + std::string(jsonString(reply.as_object(), "error"))).c_str());
    return false;
  }
  return true;
}

void report(benchmark::State& state, const std::vector<double>& seconds) {
  state.counters["median_ms"] = percentile(seconds, 0.5) * 1000;
  state.counters["max_ms"] = percentile(seconds, 1.0) * 1000;
}

// Times `ops` per iteration: on a new context each time (cold, arg 0), or on one context
// that has already made the calls once (warm, arg 1).
void timeOps(benchmark::State& state, const std::vector<std::string_view>& ops) {
  store::Store* st = nullptr;
  ClubBench* b = clubBench(state, st);
  if (!b) return;
  bool warm = state.range(0) == 1;
  auto ctx = std::make_unique<api::Context>(api::Context{*st, b->events});
  if (warm) {
    releaseFreeMemory();
    double before = residentMiB();
    for (auto op : ops)
      if (!call(state, *ctx, op)) return;
    releaseFreeMemory();
    // What the calls keep between them (the shared pass, the loaded persons), roughly.
    state.counters["kept_MiB"] = residentMiB() - before;
  }
  std::vector<double> seconds;
  for (auto _ : state) {
    if (!warm) {
      ctx.reset();  // the kept figures of the previous program go with it
      ctx = std::make_unique<api::Context>(api::Context{*st, b->events});
    }
    auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (auto op : ops) ok = ok && call(state, *ctx, op);
    double s = secondsSince(start);
    if (!ok) break;
    state.SetIterationTime(s);
    seconds.push_back(s);
  }
  report(state, seconds);
}

void BM_ClubOp(benchmark::State& state) {
  std::string_view op = kOps[static_cast<std::size_t>(state.range(1))];
  state.SetLabel(std::string(op));
  timeOps(state, {op});
}

void BM_ClubOpenSubView(benchmark::State& state) { timeOps(state, {kOps.begin(), kOps.end()}); }

// A start of the program on the file, up to the first club.view reply.
void BM_ClubStart(benchmark::State& state) {
  const std::string& path = generatedDatabase(sizeForTransactions(kTransactions));
  if (path.empty()) {
    state.SkipWithError("no generated workspace");
    return;
  }
  i18n::setCurrentLang(i18n::Lang::fa);
  api::Registry registry;
  crm::registerClubApi(registry);
  api::EventHub events;
  {
    // A file without figures gets them once, on its first start.
    auto st = store::Store::open(path);
    auto start = std::chrono::steady_clock::now();
    if (!st || !crm::keepClubFigures(*st)) {
      state.SkipWithError("the club's figures could not be made");
      return;
    }
    state.counters["rebuild_s"] = secondsSince(start);
  }
  std::vector<double> seconds, views;
  double peak = 0;
  for (auto _ : state) {
    releaseFreeMemory();
    bool reset = resetPeakResident();
    auto start = std::chrono::steady_clock::now();
    auto st = store::Store::open(path);
    if (!st || !crm::keepClubFigures(*st)) {
      state.SkipWithError("the store could not be opened");
      break;
    }
    api::Context ctx{*st, events};
    auto viewStart = std::chrono::steady_clock::now();
    Json reply = registry.call(ctx, "club.view", JsonObject{});
    double s = secondsSince(start);
    views.push_back(secondsSince(viewStart));
    if (!reply.as_object().at("ok").as_bool()) {
      state.SkipWithError("club.view failed");
      break;
    }
    if (reset) peak = std::max(peak, peakResidentMiB());
    state.SetIterationTime(s);
    seconds.push_back(s);
  }
  state.counters["view_ms"] = percentile(views, 0.5) * 1000;
  state.counters["peak_MiB"] = peak;
  report(state, seconds);
}

void BM_ClubViewAfterSale(benchmark::State& state) {
  store::Store* st = nullptr;
  ClubBench* b = clubBench(state, st);
  if (!b) return;
  auto ctx = std::make_unique<api::Context>(api::Context{*st, b->events});
  auto start = std::chrono::steady_clock::now();
  if (!call(state, *ctx, "club.view")) return;
  state.counters["first_ms"] = secondsSince(start) * 1000;
  std::string k = store::workspaceKey(kWid, "transactions");
  std::string productsKey = store::workspaceKey(kWid, "products");
  // The product sold: its stock goes down with every sale, as the till writes it.
  std::optional<JsonObject> product;
  st->forEachRecordText(productsKey, [&](std::string_view, std::string_view text) {
    if (auto parsed = parseJsonText(text); parsed && parsed->is_object()) product = parsed->as_object();
    return false;
  });
  if (!product) {
    state.SkipWithError("the workspace has no products");
    return;
  }
  const JsonObject productBefore = *product;
  std::string productId(jsonString(*product, "id"));
  std::vector<double> seconds;
  int n = 0;
  for (auto _ : state) {
    std::string id = "bench-club-sale-" + std::to_string(n++);
    store::Batch batch(*st);
    batch.put(k,
              JsonObject{{"id", id},
                         {"kind", "out"},
                         {"person", "BenchClubCustomer"},
                         {"amount", 1200},
                         {"productId", productId},
                         {"jalaliDate", i18n::todayJalali()},
                         {"coupon", "BENCH5"}},
              store::Place::Front);
    (*product)["stock"] = jsonNumberOr(*product, "stock", 0) - 1;
    batch.put(productsKey, *product);
    if (!batch.commit()) {
      state.SkipWithError("the sale could not be written");
      break;
    }
    start = std::chrono::steady_clock::now();
    bool ok = call(state, *ctx, "club.view");
    double s = secondsSince(start);
    if (!ok) break;
    state.SetIterationTime(s);
    seconds.push_back(s);
  }
  // The sales go again, so that later benchmarks see the workspace as generated.
  store::Batch batch(*st);
  for (int i = 0; i < n; ++i) batch.remove(k, "bench-club-sale-" + std::to_string(i));
  batch.put(productsKey, productBefore);
  if (!batch.commit()) state.SkipWithError("the sales could not be removed");
  report(state, seconds);
}

void opArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"warm", "op"});
  for (int op = 0; op < static_cast<int>(kOps.size()); ++op)
    for (int warm : {0, 1}) b->Args({warm, op});
}

// First: its peak must not follow a benchmark that holds the workspace open.
BENCHMARK(BM_ClubStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ClubOp)->Apply(opArgs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ClubViewAfterSale)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_ClubOpenSubView)
    ->ArgName("warm")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return runGeneratedBenchmarks(argc, argv, [] { held.reset(); });
}
