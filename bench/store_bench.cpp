// The store on generated workspaces of 1,000 to 1,000,000 transactions: writing one
// changed record, prepending a new one, opening the database cold, and the first put
// after opening it.
//
// Each write is timed on its own (manual time = Batch::put + commit); the counters give
// the median, the 99th percentile and the slowest of the single writes of a run, and the
// repetitions' aggregates give their spread across runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/generated_databases.hpp"
#include "bench/measure.hpp"
#include "bench/open_workspace.hpp"
#include "core/store/clock.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"

namespace {

using veldo::JsonObject;
using namespace veldo::bench;
namespace store = veldo::store;

const std::string kTransactions = store::workspaceKey(kGeneratedWorkspace, "transactions");

// Puts one record in its own batch and times the commit; false (and the benchmark marked
// as failed) when the commit fails.
bool timedPut(benchmark::State& state, store::Store& st, JsonObject record, store::Place place,
              std::vector<double>& seconds) {
  auto start = std::chrono::steady_clock::now();
  store::Batch batch(st);
  batch.put(kTransactions, std::move(record), place);
  bool ok = batch.commit();
  double s = secondsSince(start);
  if (!ok) {
    state.SkipWithError("commit failed");
    return false;
  }
  state.SetIterationTime(s);
  seconds.push_back(s);
  return true;
}

void reportWrites(benchmark::State& state, const std::vector<double>& seconds, store::Store& s) {
  state.counters["median_ms"] = percentile(seconds, 0.5) * 1e3;
  state.counters["p99_ms"] = percentile(seconds, 0.99) * 1e3;
  state.counters["max_ms"] = percentile(seconds, 1.0) * 1e3;
  state.counters["records"] = static_cast<double>(s.recordCount(kTransactions));
}

// A transaction edited on screen: the same record with a changed note, stamped anew.
void BM_WriteChangedRecord(benchmark::State& state) {
  OpenWorkspace* w = openWorkspace(static_cast<std::size_t>(state.range(0)), state);
  if (!w) return;
  std::vector<double> seconds;
  std::size_t n = 0;
  for (auto _ : state) {
    JsonObject record = w->samples[n % w->samples.size()];
    record["description"] = "ویرایش " + std::to_string(++n);
    if (!timedPut(state, *w->store, std::move(record), store::Place::Keep, seconds)) break;
  }
  reportWrites(state, seconds, *w->store);
}

// A new dispatch put at the front of the newest-first list.
void BM_PrependNewRecord(benchmark::State& state) {
  OpenWorkspace* w = openWorkspace(static_cast<std::size_t>(state.range(0)), state);
  if (!w) return;
  const JsonObject& like = w->samples.front();
  std::vector<double> seconds;
  for (auto _ : state) {
    const std::string id = store::newId("t");
    JsonObject record;
    record["id"] = id;
    record["productId"] = like.at("productId");
    record["kind"] = "out";
    record["qty"] = 1;
    record["jalaliDate"] = like.at("jalaliDate");
    record["createdAt"] = veldo::clock::nowIso();
    if (!timedPut(state, *w->store, std::move(record), store::Place::Front, seconds)) break;
    // Untimed: take it out again, so that every write meets a store of the same size.
    store::Batch undo(*w->store);
    undo.remove(kTransactions, id);
    if (!undo.commit()) {
      state.SkipWithError("removing the prepended record failed");
      break;
    }
  }
  reportWrites(state, seconds, *w->store);
}

// Opening the database with a new Store and reading the transactions' count and first
// record: the time of a page's first look at the store. open_count_ms is the part up to
// the count, which the store answers without loading the records.
void BM_LoadStore(benchmark::State& state) {
  const std::string& path = generatedDatabase(sizeForTransactions(static_cast<std::size_t>(state.range(0))));
  if (path.empty()) {
    state.SkipWithError("cannot generate the workspace");
    return;
  }
  double growth = 0;
  std::size_t count = 0;
  std::vector<double> countSeconds;
  for (auto _ : state) {
    releaseFreeMemory();
    double before = residentMiB();
    auto start = std::chrono::steady_clock::now();
    auto s = store::Store::open(path);
    if (!s) {
      state.SkipWithError("cannot open the database");
      break;
    }
    count = s->recordCount(kTransactions);
    countSeconds.push_back(secondsSince(start));
    bool first = false;
    s->forEachRecordText(kTransactions, [&](std::string_view, std::string_view text) {
      first = veldo::parseJsonText(text).has_value();
      return false;
    });
    double seconds = secondsSince(start);
    growth = std::max(growth, residentMiB() - before);
    s.reset();
    if (!first) {
      state.SkipWithError("the first record is missing or not JSON");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["records"] = static_cast<double>(count);
  state.counters["open_count_ms"] = percentile(countSeconds, 0.5) * 1e3;
  state.counters["peak_MiB"] = peakResidentMiB();
  state.counters["rss_growth_MiB"] = growth;
}

// The first sale after start: a new Store on the database and one new transaction put
// at the front of the list. The transactions stay on disk, so neither the open nor the
// put reads the list; rss_growth_MiB shows what the store holds after it.
void BM_PutIntoFreshStore(benchmark::State& state) {
  const std::string& path = generatedDatabase(sizeForTransactions(static_cast<std::size_t>(state.range(0))));
  if (path.empty()) {
    state.SkipWithError("cannot generate the workspace");
    return;
  }
  double growth = 0;
  std::size_t count = 0;
  std::vector<double> openSeconds, putSeconds;
  for (auto _ : state) {
    releaseFreeMemory();
    double before = residentMiB();
    auto start = std::chrono::steady_clock::now();
    auto s = store::Store::open(path);
    if (!s) {
      state.SkipWithError("cannot open the database");
      break;
    }
    openSeconds.push_back(secondsSince(start));
    const std::string id = store::newId("t");
    auto put = std::chrono::steady_clock::now();
    store::Batch batch(*s);
    batch.put(kTransactions, JsonObject{{"id", id}, {"productId", "p1"}, {"kind", "out"}, {"qty", 1}},
              store::Place::Front);
    bool ok = batch.commit();
    putSeconds.push_back(secondsSince(put));
    double seconds = secondsSince(start);
    count = s->recordCount(kTransactions);
    growth = std::max(growth, residentMiB() - before);
    // Untimed: take it out again, so that every run meets a list of the same size.
    store::Batch undo(*s);
    undo.remove(kTransactions, id);
    ok = ok && undo.commit();
    s.reset();
    if (!ok) {
      state.SkipWithError("commit failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["records"] = static_cast<double>(count);
  state.counters["open_ms"] = percentile(openSeconds, 0.5) * 1e3;
  state.counters["put_ms"] = percentile(putSeconds, 0.5) * 1e3;
  state.counters["peak_MiB"] = peakResidentMiB();
  state.counters["rss_growth_MiB"] = growth;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1'000L, 10'000L, 100'000L, 1'000'000L}) b->Arg(n);
  b->ArgName("records")->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

// Loads first: peak memory only grows, so it is measured before anything else is held.
BENCHMARK(BM_LoadStore)->Apply(sizes);
BENCHMARK(BM_PutIntoFreshStore)->Apply(sizes);
BENCHMARK(BM_WriteChangedRecord)->Apply(sizes);
BENCHMARK(BM_PrependNewRecord)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) { return runGeneratedBenchmarks(argc, argv); }
