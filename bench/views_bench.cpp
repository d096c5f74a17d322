// The size of each list view's reply, and its time, on the generated workspaces of
// 10,000 / 100,000 / 1,000,000 transactions (products and persons in proportion): the
// first call of a fresh program and a second one, through Registry::call as the page
// makes them with an empty body (the first window of every list).
// BM_ViewReply/<transactions>/<op>: counters reply_KB (the JSON text the page receives),
// first_ms (cold) and the median of the warm calls.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "accounting/accounting_api.hpp"
#include "accounting/books_figures.hpp"
#include "bench/measure.hpp"
#include "bench/open_workspace.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/store.hpp"
#include "crm/club_api.hpp"
#include "stock/inventory_api.hpp"
#include "stock/products_api.hpp"

namespace {

using namespace veldo;
using namespace veldo::bench;

constexpr std::array<const char*, 6> kOps = {"inventory.view",     "inventory.stockList", "products.view",
                                             "accounting.parties", "club.view",           "accounting.debtorsCsv"};

struct Views {
  api::Registry registry;
  api::EventHub events;
};
std::unique_ptr<Views> held;

void BM_ViewReply(benchmark::State& state) {
  OpenWorkspace* w = openWorkspace(static_cast<std::size_t>(state.range(0)), state);
  if (!w) return;
  if (!held) {
    i18n::setCurrentLang(i18n::Lang::fa);
    held = std::make_unique<Views>();
    stock::registerInventoryApi(held->registry);
    stock::registerProductsApi(held->registry);
    accounting::registerAccountingApi(held->registry);
    crm::registerClubApi(held->registry);
  }
  // The books' running figures, as the program keeps them from its start: made from the
  // records when the file has none (the generated one, on its first benchmark), timed.
  auto made = std::chrono::steady_clock::now();
  if (!accounting::keepBooksFigures(*w->store)) {
    state.SkipWithError("books figures not kept");
    return;
  }
  state.counters["figures_ms"] = secondsSince(made) * 1000;
  std::string_view op = kOps[static_cast<std::size_t>(state.range(1))];
  state.SetLabel(std::string(op));
  api::Context ctx{*w->store, held->events};
  auto start = std::chrono::steady_clock::now();
  Json first = held->registry.call(ctx, op, JsonObject{});
  state.counters["first_ms"] = secondsSince(start) * 1000;
  if (!first.as_object().at("ok").as_bool()) {
    state.SkipWithError((std::string(op) + ": " + std::string(jsonString(first.as_object(), "error"))).c_str());
    return;
  }
  state.counters["reply_KB"] = static_cast<double>(toJsonText(first).size()) / 1024;
  std::vector<double> seconds;
  for (auto _ : state) {
    start = std::chrono::steady_clock::now();
    Json reply = held->registry.call(ctx, op, JsonObject{});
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

BENCHMARK(BM_ViewReply)->Apply(args)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return runGeneratedBenchmarks(argc, argv, [] { held.reset(); });
}
