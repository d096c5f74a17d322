/*
 * Keeps one open store per transaction count in a map local to this file, so benchmarks of the
 * same size share it. openWorkspace fills an entry on first use, and only after the store opens,
 * its figures are kept and samples are found; a failed try is not remembered.
 * runGeneratedBenchmarks runs the benchmarks and then empties the map before the files are
 * deleted.
 */
#include "bench/open_workspace.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "bench/generated_databases.hpp"
#include "core/store/keys.hpp"
#include "stock/stock_figures.hpp"

namespace veldo::bench {
namespace {

constexpr std::size_t kSampleRecords = 16;

std::map<std::size_t, OpenWorkspace>& openWorkspaces() {
  static std::map<std::size_t, OpenWorkspace> open;
  return open;
}

}  // namespace

OpenWorkspace* openWorkspace(std::size_t transactions, benchmark::State& state) {
  auto& open = openWorkspaces();
  if (auto found = open.find(transactions); found != open.end()) return &found->second;
  const std::string& path = generatedDatabase(sizeForTransactions(transactions));
  std::string why;
  auto opened = path.empty() ? nullptr : store::Store::open(path, &why);
  if (!opened) {
    state.SkipWithError(("cannot open the generated workspace: " + why).c_str());
    return nullptr;
  }
  // As the program starts: the keepers of the running figures (already in the file).
  if (!stock::keepStockFigures(*opened)) {
    state.SkipWithError("the running figures could not be kept");
    return nullptr;
  }
  const std::string key = store::workspaceKey(kGeneratedWorkspace, "transactions");
  OpenWorkspace w;
  std::size_t count = opened->recordCount(key), index = 0;
  // 10,000 records give a step of 625 and samples at 0, 625 and so on to 9375. The floor of 1
  // keeps the modulo below from dividing by zero when there are fewer than 16 records.
  std::size_t step = std::max<std::size_t>(1, count / kSampleRecords);
  opened->forEachRecordText(key, [&](std::string_view, std::string_view text) {
    if (index++ % step == 0)
      if (auto parsed = parseJsonText(text); parsed && parsed->is_object()) w.samples.push_back(parsed->as_object());
    return true;
  });
  if (w.samples.empty()) {
    state.SkipWithError("the generated workspace has no transactions");
    return nullptr;
  }
  w.store = std::move(opened);
  // std::map does not move its elements when others are added, so the pointer holds until
  // closeOpenWorkspaces.
  return &(open[transactions] = std::move(w));
}

void closeOpenWorkspaces() { openWorkspaces().clear(); }

int runGeneratedBenchmarks(int argc, char** argv, const std::function<void()>& closeStores) {
  benchmark::Initialize(&argc, argv);
  // This early return comes before any benchmark has run, so closeStores is not called.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (closeStores) closeStores();
  closeOpenWorkspaces();  // close the stores before their files go
  removeGeneratedDatabases();
  return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace veldo::bench
