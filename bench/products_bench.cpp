// The products page's list on a generated catalog of 100,000 products: what one key
// press in the search field costs (search and sort over the built index), what the first
// listing in a sort order costs, and what building the index costs (after a change).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/generated_databases.hpp"
#include "bench/open_workspace.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "stock/product_search.hpp"
#include "stock/product_store.hpp"

namespace {

using namespace veldo::bench;
namespace stock = veldo::stock;
namespace store = veldo::store;
using veldo::i18n::Lang;

constexpr std::size_t kProducts = 100'000;

struct Catalog {
  std::unique_ptr<store::Store> store;
  std::unique_ptr<stock::ProductIndex> index;
  std::string common;  // a word many names hold
  std::string rare;    // a barcode fragment few products hold
};

std::unique_ptr<Catalog> open;

Catalog* openCatalog(benchmark::State& state) {
  if (open) return open.get();
  WorkspaceSize size{kProducts, 2'000, 200, 2};
  const std::string& path = generatedDatabase(size);
  std::string why;
  auto opened = path.empty() ? nullptr : store::Store::open(path, &why);
  if (!opened) {
    state.SkipWithError(("cannot open the generated workspace: " + why).c_str());
    return nullptr;
  }
  auto c = std::make_unique<Catalog>();
  c->store = std::move(opened);
  c->index = std::make_unique<stock::ProductIndex>(
      stock::loadProductTable(*c->store, store::workspaceKey(kGeneratedWorkspace, "products")));
  const auto& table = c->index->table();
  const std::string& name = table.product(table.size() / 2).name;
  c->common = name.substr(0, name.find(' '));
  for (std::size_t i = 0; i < table.size() && c->rare.empty(); ++i)
    if (table.product(i).barcode.size() == 13) c->rare = table.product(i).barcode.substr(5, 6);
  open = std::move(c);
  return open.get();
}

enum Query : long { kAll = 0, kCommonWord = 1, kBarcode = 2 };

// One key press: the list for a query in a sort order, the order already known.
void BM_ProductsSearchSort(benchmark::State& state) {
  Catalog* c = openCatalog(state);
  if (!c) return;
  auto sort = static_cast<stock::ProductSort>(state.range(1));
  std::string query = state.range(0) == kCommonWord ? c->common : state.range(0) == kBarcode ? c->rare : "";
  c->index->list(query, sort, Lang::fa);  // the order, computed once per index
  std::size_t listed = 0;
  for (auto _ : state) {
    auto positions = c->index->list(query, sort, Lang::fa);
    listed = positions.size();
    benchmark::DoNotOptimize(positions.data());
  }
  state.counters["products"] = static_cast<double>(c->index->size());
  state.counters["listed"] = static_cast<double>(listed);
}

// The first list in a sort order on a new index: the order is computed (collation keys
// for names).
void BM_ProductsFirstSort(benchmark::State& state) {
  Catalog* c = openCatalog(state);
  if (!c) return;
  auto sort = static_cast<stock::ProductSort>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<stock::ProductIndex>(c->index->table());
    state.ResumeTiming();
    benchmark::DoNotOptimize(fresh->list("", sort, Lang::fa).data());
    state.PauseTiming();
    fresh.reset();
    state.ResumeTiming();
  }
}

// After a change: the products read from the store (loaded rows, as a running program
// has them), typed, and their search texts built.
void BM_ProductsBuildIndex(benchmark::State& state) {
  Catalog* c = openCatalog(state);
  if (!c) return;
  std::string key = store::workspaceKey(kGeneratedWorkspace, "products");
  for (auto _ : state) {
    stock::ProductIndex index(stock::loadProductTable(*c->store, key));
    benchmark::DoNotOptimize(index.size());
  }
}

BENCHMARK(BM_ProductsSearchSort)
    ->ArgsProduct({{kAll, kCommonWord, kBarcode}, {0, 1, 2}})
    ->ArgNames({"query", "sort"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsFirstSort)->DenseRange(0, 2)->ArgName("sort")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsBuildIndex)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runGeneratedBenchmarks(argc, argv, [] { open.reset(); }); }
