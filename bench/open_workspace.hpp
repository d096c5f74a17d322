#pragma once
// A generated workspace opened once per benchmark run and kept open, with a few of its
// transactions spread over the list (front to back) for benchmarks to write back changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/store/json_text.hpp"
#include "core/store/store.hpp"

namespace veldo::bench {

struct OpenWorkspace {
  std::unique_ptr<store::Store> store;
  std::vector<JsonObject> samples;  // spread over the list, front to back
};

// The store on the generated database of that many transactions (generated on first
// use), its transactions loaded; null, with the benchmark marked as failed, when it
// cannot be opened or holds no transactions.
OpenWorkspace* openWorkspace(std::size_t transactions, benchmark::State& state);

// Closes every store opened above (before the generated files are removed).
void closeOpenWorkspaces();

// A benchmark program's main: runs the benchmarks the command line selects, then closes
// the stores (closeStores, and those opened above) and removes the generated databases.
int runGeneratedBenchmarks(int argc, char** argv, const std::function<void()>& closeStores = {});

// Seconds since a start, for manual timing.
double secondsSince(std::chrono::steady_clock::time_point start);

}  // namespace veldo::bench
