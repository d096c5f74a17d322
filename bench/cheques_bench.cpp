// The near-due cheques (the shell's banner asks on every page) on a workspace with many
// settled cheques and 20 pending ones:
// - BM_ChequeBanner/<settled>/1: accounting.chequeBanner with the pending cheques kept
//   by the store (cheque_figures.hpp), as the program runs;
// - BM_ChequeBanner/<settled>/0: the same without the kept figures: the pending cheques
//   are selected in SQL over every cheque record;
// - BM_ChequeAddWithFigures/<settled>: one cheque registered (the figures are kept as the
//   batch commits);
// - BM_ChequesView/<settled>: the Cheques tab's first window of 100 rows, sorted in SQL.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "accounting/accounting_api.hpp"
#include "accounting/cheque_figures.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace {

using namespace veldo;

constexpr int kPending = 20;

// A store in a fresh folder with `settled` cleared cheques and kPending pending ones.
struct Workspace {
  std::string dir;
  std::unique_ptr<store::Store> st;
  api::Registry registry;
  api::EventHub events;
  std::unique_ptr<api::Context> ctx;

  Workspace(int settled, bool keep) {
    char pattern[] = "/tmp/veldo-cheques-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    st = store::Store::open(dir + "/veldo.db");
    i18n::setCurrentLang(i18n::Lang::fa);
    std::string today = i18n::todayJalali();
    JsonArray list;
    for (int i = 0; i < settled + kPending; ++i) {
      bool pending = i < kPending;
      JsonObject r{{"id", "ch_" + std::to_string(i)},
                   {"kind", i % 3 ? "received" : "issued"},
                   {"person", "party " + std::to_string(i % 500)},
                   {"amount", 1000 + i},
                   {"dueDate", *i18n::addDays(today, pending ? i - 10 : -(i % 700))},
                   {"remindDays", 3},
                   {"status", pending ? "pending" : "done"},
                   {"jalaliDate", *i18n::addDays(today, -(i % 700) - 30)},
                   {"description", "cheque of the bench"},
                   {"createdAt", "2025-01-01T00:00:00.000Z"}};
      if (!pending) r["accountId"] = "cash";
      list.push_back(std::move(r));
    }
    store::Batch batch(*st);
    batch.writeJson(store::storeKey(*st, "cheques"), list);
    batch.commit();
    if (keep) accounting::keepChequeFigures(*st);
    accounting::registerAccountingApi(registry);
    ctx = std::make_unique<api::Context>(api::Context{*st, events});
  }
  ~Workspace() {
    ctx.reset();
    st.reset();
    std::filesystem::remove_all(dir);
  }
};

void BM_ChequeBanner(benchmark::State& state) {
  Workspace w(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    Json reply = w.registry.call(*w.ctx, "accounting.chequeBanner", JsonObject{});
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ChequeBanner)->ArgsProduct({{1000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_ChequeAddWithFigures(benchmark::State& state) {
  Workspace w(static_cast<int>(state.range(0)), true);
  std::string today = i18n::todayJalali();
  JsonObject body{{"kind", "received"}, {"person", "party 1"}, {"amount", 10}, {"dueDate", today}, {"date", today}};
  for (auto _ : state) {
    Json reply = w.registry.call(*w.ctx, "accounting.addCheque", body);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ChequeAddWithFigures)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ChequesView(benchmark::State& state) {
  Workspace w(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    Json reply = w.registry.call(*w.ctx, "accounting.cheques", JsonObject{});
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ChequesView)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
