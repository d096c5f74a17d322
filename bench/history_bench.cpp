// The history list on the generated workspaces of 10,000 / 100,000 / 1,000,000
// transactions, through Registry::call as the page calls it:
// - BM_HistoryStart/<tx>: a program started on the file (store opened, running figures
//   kept) and its first history.view; counters open_ms, view_ms and index_MiB (resident
//   memory the first view added: the index and the catalog of products).
// - BM_HistoryFilter/<tx>/<change>: the first window after one filter or sort change
//   (kChanges), the index already made; median_ms and p90_ms.
// - BM_HistoryCsv/<tx>: an export of every row, part after part as the page asks;
//   counters parts, MB and the slowest part.
// Each size works on a copy of the workspace kept in /tmp/veldo-bench (generated there on
// first use), so nothing here changes the kept one.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/generated_databases.hpp"
#include "bench/measure.hpp"
#include "bench/open_workspace.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/store.hpp"
#include "host/wiring.hpp"

namespace {

using namespace veldo;
using namespace veldo::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A running program on a copy of one size's workspace.
struct Running {
  fs::path dir;
  std::unique_ptr<store::Store> store;
  api::Registry registry;
  api::EventHub events;
  std::unique_ptr<api::Context> ctx;
  JsonObject first;  // the first view's reply: its suppliers and types feed the changes
};
std::map<std::size_t, std::unique_ptr<Running>> running;

fs::path copyOf(std::size_t transactions) {
  static std::map<std::size_t, fs::path> copies;
  if (auto it = copies.find(transactions); it != copies.end()) return it->second;
  std::string cached = cachedWorkspace("/tmp/veldo-bench", sizeForTransactions(transactions));
  if (cached.empty()) return {};
  fs::path to = fs::temp_directory_path() / ("veldo-history-bench-" + std::to_string(transactions));
  std::error_code ec;
  // VELDO_BENCH_KEEP_COPIES: the copies stay after the run, and a later run starts on them.
  if (std::getenv("VELDO_BENCH_KEEP_COPIES") && fs::exists(to / "veldo.db", ec)) return copies[transactions] = to;
  fs::remove_all(to, ec);
  fs::create_directories(to, ec);
  fs::permissions(to, fs::perms::owner_all, ec);
  for (const auto& entry : fs::directory_iterator(cached, ec))
    if (entry.path().filename() != "veldo.lock") fs::copy(entry.path(), to / entry.path().filename(), ec);
  if (ec) return {};
  // One start untimed: the running figures a copy has not seen yet are made from the
  // records once, as the program's first start on the file would.
  auto made = Clock::now();
  auto s = store::Store::open((to / "veldo.db").string());
  if (!s || !host::keepModuleFigures(*s)) return {};
  std::fprintf(stderr, "%zu transactions: running figures made in %.1f s\n", transactions, secondsSince(made));
  copies[transactions] = to;
  return to;
}

Json call(Running& r, std::string_view op, const JsonObject& body) { return r.registry.call(*r.ctx, op, body); }

std::unique_ptr<Running> start(const fs::path& dir) {
  auto r = std::make_unique<Running>();
  r->dir = dir;
  r->store = store::Store::open((dir / "veldo.db").string());
  if (!r->store) return nullptr;
  host::keepModuleFigures(*r->store);
  host::registerModules(r->registry);
  r->ctx = std::make_unique<api::Context>(api::Context{*r->store, r->events});
  return r;
}

Running* program(std::size_t transactions, benchmark::State& state) {
  if (auto it = running.find(transactions); it != running.end()) return it->second.get();
  fs::path dir = copyOf(transactions);
  auto r = dir.empty() ? nullptr : start(dir);
  if (!r) {
    state.SkipWithError("workspace not opened");
    return nullptr;
  }
  r->first = call(*r, "history.view", JsonObject{}).as_object();
  return (running[transactions] = std::move(r)).get();
}

void BM_HistoryStart(benchmark::State& state) {
  i18n::setCurrentLang(i18n::Lang::fa);
  fs::path dir = copyOf(static_cast<std::size_t>(state.range(0)));
  if (dir.empty()) {
    state.SkipWithError("workspace not made");
    return;
  }
  running.clear();  // the kept programs' memory stays out of this count
  std::vector<double> opens, views, grown;
  for (auto _ : state) {
    releaseFreeMemory();
    auto t0 = Clock::now();
    auto r = start(dir);
    if (!r) {
      state.SkipWithError("workspace not opened");
      return;
    }
    double opened = secondsSince(t0);
    double before = residentMiB();
    auto t1 = Clock::now();
    Json reply = call(*r, "history.view", JsonObject{});
    double viewed = secondsSince(t1);
    grown.push_back(residentMiB() - before);
    if (!reply.as_object().at("ok").as_bool()) state.SkipWithError("history.view failed");
    state.SetIterationTime(opened + viewed);
    opens.push_back(opened);
    views.push_back(viewed);
  }
  state.counters["open_ms"] = percentile(opens, 0.5) * 1000;
  state.counters["view_ms"] = percentile(views, 0.5) * 1000;
  state.counters["index_MiB"] = percentile(grown, 0.5);
}

// Each change: a body as the page sends it after one control changed.
struct Change {
  const char* name;
  JsonObject (*body)(const JsonObject& first);
};
std::string firstOf(const JsonObject& first, std::string_view list) {
  const auto& a = first.at(list).as_array();
  return a.empty() ? "" : std::string(a[0].as_string());
}
const std::array<Change, 10> kChanges = {{
    {"newest",
     [](const JsonObject&) {
       return JsonObject{{"order", "new"}};
     }},
    {"oldest",
     [](const JsonObject&) {
       return JsonObject{{"order", "old"}};
     }},
    {"kind out",
     [](const JsonObject&) {
       return JsonObject{{"kind", "out"}, {"order", "new"}};
     }},
    {"kind credit",
     [](const JsonObject&) {
       return JsonObject{{"kind", "credit"}, {"order", "new"}};
     }},
    {"supplier",
     [](const JsonObject& f) {
       return JsonObject{{"seller", firstOf(f, "sellers")}, {"order", "new"}};
     }},
    {"type",
     [](const JsonObject& f) {
       return JsonObject{{"type", firstOf(f, "types")}, {"order", "new"}};
     }},
    {"text common",
     [](const JsonObject&) {
       return JsonObject{{"text", "برنج"}, {"order", "new"}};
     }},
    {"text invoice",
     [](const JsonObject&) {
       return JsonObject{{"text", "1404-000123"}, {"order", "new"}};
     }},
    {"month",
     [](const JsonObject&) {
       return JsonObject{{"dateFrom", "1404/08/27"}, {"dateTo", "1404/09/26"}};
     }},
    {"all",
     [](const JsonObject& f) {
       return JsonObject{{"text", "a"},
                         {"kind", "out"},
                         {"seller", firstOf(f, "sellers")},
                         {"dateFrom", "1403/01/01"},
                         {"order", "old"}};
     }},
}};

void BM_HistoryFilter(benchmark::State& state) {
  i18n::setCurrentLang(i18n::Lang::fa);
  Running* r = program(static_cast<std::size_t>(state.range(0)), state);
  if (!r) return;
  const Change& change = kChanges[static_cast<std::size_t>(state.range(1))];
  state.SetLabel(change.name);
  JsonObject body = change.body(r->first);
  std::vector<double> seconds;
  std::int64_t count = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    Json reply = call(*r, "history.view", body);
    double s = secondsSince(t);
    state.SetIterationTime(s);
    seconds.push_back(s);
    count = reply.as_object().at("count").as_int64();
  }
  state.counters["median_ms"] = percentile(seconds, 0.5) * 1000;
  state.counters["p90_ms"] = percentile(seconds, 0.9) * 1000;
  state.counters["rows"] = static_cast<double>(count);
}

void BM_HistoryCsv(benchmark::State& state) {
  i18n::setCurrentLang(i18n::Lang::fa);
  Running* r = program(static_cast<std::size_t>(state.range(0)), state);
  if (!r) return;
  std::vector<double> totals;
  double slowest = 0, bytes = 0, parts = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    JsonObject body{{"order", "new"}};
    bytes = 0;
    parts = 0;
    for (;;) {
      auto tp = Clock::now();
      JsonObject reply = call(*r, "history.csv", body).as_object();
      slowest = std::max(slowest, secondsSince(tp));
      if (!reply.at("ok").as_bool()) {
        state.SkipWithError("history.csv failed");
        return;
      }
      bytes += static_cast<double>(reply.at("text").as_string().size());
      ++parts;
      if (reply.at("done").as_bool()) break;
      body = JsonObject{{"exportId", reply.at("exportId")}, {"part", reply.at("part").as_int64() + 1}};
    }
    double s = secondsSince(t);
    state.SetIterationTime(s);
    totals.push_back(s);
  }
  state.counters["total_s"] = percentile(totals, 0.5);
  state.counters["slowest_part_ms"] = slowest * 1000;
  state.counters["parts"] = parts;
  state.counters["MB"] = bytes / 1e6;
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tx"});
  for (std::int64_t tx : {10'000, 100'000, 1'000'000}) b->Args({tx});
}
void changes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tx", "change"});
  for (std::int64_t tx : {10'000, 100'000, 1'000'000})
    for (int c = 0; c < static_cast<int>(kChanges.size()); ++c) b->Args({tx, c});
}

BENCHMARK(BM_HistoryStart)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistoryFilter)->Apply(changes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HistoryCsv)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  int rc = runGeneratedBenchmarks(argc, argv, [] { running.clear(); });
  if (std::getenv("VELDO_BENCH_KEEP_COPIES")) return rc;  // to look into them afterwards
  for (std::int64_t tx : {10'000, 100'000, 1'000'000}) {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("veldo-history-bench-" + std::to_string(tx)), ec);
  }
  return rc;
}
