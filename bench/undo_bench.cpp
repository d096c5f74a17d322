// The undo stack on generated workspaces of 1,000 to 1,000,000 transactions: a push,
// one record written, and the undo that takes it back, as a changing operation and the
// user's Ctrl+Z do it.
//
// Each round is timed whole (manual time); the counters give the median of each part
// over the rounds of a run. The written record is an edit of an existing transaction, a
// new one at the front, or a deleted one (chosen by the second argument).
#include <benchmark/benchmark.h>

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
#include "core/store/tombstones.hpp"
#include "core/undo/undo_stack.hpp"

namespace {

using veldo::JsonObject;
using namespace veldo::bench;
namespace store = veldo::store;
namespace undo = veldo::undo;

const std::string kTransactions = store::workspaceKey(kGeneratedWorkspace, "transactions");

enum Write : long { kEdit = 0, kPrepend = 1, kDelete = 2 };

void BM_PushWriteUndo(benchmark::State& state) {
  OpenWorkspace* w = openWorkspace(static_cast<std::size_t>(state.range(0)), state);
  if (!w) return;
  const auto write = static_cast<Write>(state.range(1));
  store::Store& st = *w->store;
  undo::UndoStack stack(st);
  std::vector<double> push, change, back;
  std::uint64_t snapshotBytes = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    const JsonObject& sample = w->samples[n++ % w->samples.size()];
    auto start = std::chrono::steady_clock::now();
    stack.push("bench");
    auto pushed = std::chrono::steady_clock::now();

    store::Batch batch(st);
    if (write == kEdit) {
      JsonObject record = sample;
      record["description"] = "ویرایش " + std::to_string(n);
      batch.put(kTransactions, std::move(record));
    } else if (write == kPrepend) {
      JsonObject record;
      record["id"] = store::newId("t");
      record["productId"] = sample.at("productId");
      record["kind"] = "out";
      record["qty"] = 1;
      record["jalaliDate"] = sample.at("jalaliDate");
      record["createdAt"] = veldo::clock::nowIso();
      batch.put(kTransactions, std::move(record), store::Place::Front);
    } else {
      std::string id(veldo::jsonString(sample, "id"));
      batch.remove(kTransactions, id);
      store::addTombstone(batch, kGeneratedWorkspace, "transactions", id, batch.time());
    }
    bool ok = batch.commit();
    auto written = std::chrono::steady_clock::now();

    snapshotBytes = stack.bytes();
    bool undone = ok && stack.undo().ok;
    double total = secondsSince(start);
    if (!undone) {
      state.SkipWithError("the write or its undo failed");
      break;
    }
    state.SetIterationTime(total);
    push.push_back(std::chrono::duration<double>(pushed - start).count());
    change.push_back(std::chrono::duration<double>(written - pushed).count());
    back.push_back(secondsSince(written));
    // Untimed: the undo's tombstones would otherwise pile up round after round.
    st.removeKey(store::kTombstonesKey);
  }
  state.counters["push_ms"] = percentile(push, 0.5) * 1e3;
  state.counters["write_ms"] = percentile(change, 0.5) * 1e3;
  state.counters["undo_ms"] = percentile(back, 0.5) * 1e3;
  state.counters["undo_p99_ms"] = percentile(back, 0.99) * 1e3;
  state.counters["snapshot_MB"] = static_cast<double>(snapshotBytes) / 1e6;
  state.counters["records"] = static_cast<double>(st.recordCount(kTransactions));
  state.counters["peak_MiB"] = peakResidentMiB();
}

void sizes(benchmark::internal::Benchmark* b) {
  for (long n : {1'000L, 10'000L, 1'000'000L})
    for (long write : {kEdit, kPrepend, kDelete}) b->Args({n, write});
  b->ArgNames({"records", "write"})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_PushWriteUndo)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) { return runGeneratedBenchmarks(argc, argv); }
