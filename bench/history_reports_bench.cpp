// The history's charts and product reports on the generated workspaces of 10,000 /
// 100,000 / 1,000,000 transactions, through Registry::call as the page makes them:
// history.charts (the 12 months and the turnover) and the inventory and accounting
// reports of the product with the most rows (the first window).
// BM_HistoryReport/<transactions>/<op>: counters first_ms (the first call, the history
// index made from the store included), median_ms of the warm calls and reply_KB.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/measure.hpp"
#include "bench/open_workspace.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/store.hpp"
#include "history/history_api.hpp"
#include "history/history_figures.hpp"
#include "history/history_index.hpp"

namespace {

using namespace veldo;
using namespace veldo::bench;

struct Op {
  const char* name;
  const char* which;  // product reports only
};
constexpr std::array<Op, 3> kOps = {{{"history.charts", ""},
                                     {"history.productReport", "inventory"},
                                     {"history.productReport", "accounting"}}};

struct Held {
  api::Registry registry;
  api::EventHub events;
};
std::unique_ptr<Held> held;

// The product with the most history rows.
std::string busiestProduct(history::HistoryIndex& index) {
  std::vector<std::size_t> counts(index.productCount(), 0);
  for (std::size_t i = 0; i < index.size(); ++i) ++counts[index.productNumber(i)];
  std::size_t best = 0;
  for (std::size_t n = 1; n < counts.size(); ++n)
    if (counts[n] > counts[best] || best == 0) best = n;
  return std::string(index.productOfNumber(static_cast<std::uint32_t>(best)));
}

void BM_HistoryReport(benchmark::State& state) {
  OpenWorkspace* w = openWorkspace(static_cast<std::size_t>(state.range(0)), state);
  if (!w) return;
  if (!held) {
    i18n::setCurrentLang(i18n::Lang::fa);
    held = std::make_unique<Held>();
    history::registerHistoryApi(held->registry);
  }
  if (!history::keepHistoryFigures(*w->store)) {
    state.SkipWithError("history rows not kept");
    return;
  }
  const Op& op = kOps[static_cast<std::size_t>(state.range(1))];
  state.SetLabel(std::string(op.name) + (*op.which ? std::string(" ") + op.which : ""));
  api::Context ctx{*w->store, held->events};
  JsonObject body;
  auto start = std::chrono::steady_clock::now();
  if (*op.which) {
    body["productId"] = busiestProduct(history::historyIndex(*w->store, "main"));
    body["which"] = op.which;
  }
  Json first = held->registry.call(ctx, op.name, body);
  state.counters["first_ms"] = secondsSince(start) * 1000;
  if (!first.as_object().at("ok").as_bool()) {
    state.SkipWithError((std::string(op.name) + ": " + std::string(jsonString(first.as_object(), "error"))).c_str());
    return;
  }
  state.counters["reply_KB"] = static_cast<double>(toJsonText(first).size()) / 1024;
  std::vector<double> seconds;
  for (auto _ : state) {
    start = std::chrono::steady_clock::now();
    Json reply = held->registry.call(ctx, op.name, body);
    double s = secondsSince(start);
    state.SetIterationTime(s);
    seconds.push_back(s);
  }
  state.counters["median_ms"] = percentile(seconds, 0.5) * 1000;
}

void args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tx", "op"});
  for (std::int64_t tx : {10'000, 100'000, 1'000'000})
    for (int op = 0; op < static_cast<int>(kOps.size()); ++op) b->Args({tx, op});
}

BENCHMARK(BM_HistoryReport)->Apply(args)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return runGeneratedBenchmarks(argc, argv, [] { held.reset(); });
}
