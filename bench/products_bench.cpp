// The products page's list on a generated catalog of 100,000 products: what one key
// press in the search field costs (search and sort over the built index), what the first
// listing in a sort order costs, and what building the index costs (after a change).
// Then a file import into that catalog, through the operations the page calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/generated_databases.hpp"
#include "bench/open_workspace.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/base64.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_api.hpp"
#include "stock/product_search.hpp"
#include "stock/product_store.hpp"
#include "stock/products_api.hpp"

namespace {

using namespace veldo::bench;
namespace stock = veldo::stock;
namespace store = veldo::store;
using veldo::Json;
using veldo::JsonObject;
using veldo::jsonString;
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

// A sale's upkeep of the store's kept catalog (productCatalog): one product rewritten with
// a new stock, as a sale does (committed untimed), then the next read of the catalog,
// which takes that record in. The name and stock orders are computed first, so the
// stock orders are kept too. Counter: builds (1: only the one before the loop).
void BM_ProductsCatalogAfterSale(benchmark::State& state) {
  Catalog* c = openCatalog(state);
  if (!c) return;
  std::string key = store::workspaceKey(kGeneratedWorkspace, "products");
  auto index = stock::productCatalog(*c->store, key);
  for (auto sort : {stock::ProductSort::name, stock::ProductSort::stockAsc, stock::ProductSort::stockDesc})
    index->list("", sort, Lang::fa);
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const stock::Product& p = index->table().product((i++ * 7919) % index->size());
    auto record = c->store->getRecord(key, p.id);
    (*record)["stock"] = p.stock + 1;
    store::Batch batch(*c->store);
    batch.put(key, std::move(*record));
    batch.commit();
    state.ResumeTiming();
    index = stock::productCatalog(*c->store, key);
    benchmark::DoNotOptimize(index->size());
  }
  state.counters["builds"] = static_cast<double>(stock::productCatalogBuilds(*c->store, key));
}

// BM_ProductsImport: a file of N rows imported into the 100,000-product catalog through
// products.import and products.importStep until the reply is finished (the last call
// writes every new product in one batch). A twentieth of the rows name catalog products
// and another twentieth repeat earlier rows (both skipped). Each run works on a fresh
// copy of the database (copied untimed) whose catalog the products page has built
// (products.view, untimed). Counters: calls, and longest_call_ms, the longest the core
// thread is held by one call.
std::string importFile(const stock::ProductTable& catalog, std::size_t rows) {
  std::string csv = "name,unit,seller,type,minStock,buyPrice,sellPrice,barcode\n";
  for (std::size_t i = 0; i < rows; ++i) {
    if (i % 20 == 7) {
      const auto& p = catalog.product((i * 7919) % catalog.size());
      csv += p.name + "," + p.unit + "," + p.seller + "," + p.type + ",,,,\n";
    } else {
      std::size_t n = i % 20 == 13 ? i / 2 : i;  // a repeat of an earlier row
      csv += "Imported item " + std::to_string(n) + ",kg,Supplier " + std::to_string(n % 97) + ",Type " +
             std::to_string(n % 31) + ",2,100,150,\n";
    }
  }
  return store::encodeBase64(csv);
}

void BM_ProductsImport(benchmark::State& state) {
  Catalog* c = openCatalog(state);
  if (!c) return;
  namespace fs = std::filesystem;
  std::string data = importFile(c->index->table(), static_cast<std::size_t>(state.range(0)));
  const fs::path source = generatedDatabase(WorkspaceSize{kProducts, 2'000, 200, 2});
  const fs::path dir = fs::temp_directory_path() / "veldo-bench-import";
  veldo::api::Registry registry;
  stock::registerProductsApi(registry);
  veldo::undo::registerUndoApi(registry);
  double longest = 0;
  std::size_t calls = 0;
  veldo::i18n::setCurrentLang(Lang::en);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(source, dir / "veldo.db");
    std::string why;
    auto copy = store::Store::open((dir / "veldo.db").string(), &why);
    if (!copy) {
      state.SkipWithError(("cannot open the copy: " + why).c_str());
      return;
    }
    veldo::api::EventHub events;
    auto ctx = std::make_unique<veldo::api::Context>(veldo::api::Context{*copy, events});
    registry.call(*ctx, "products.view", JsonObject{});  // the page the import starts from has built the catalog
    state.ResumeTiming();
    calls = 0;
    auto timed = [&](std::string_view op, const JsonObject& body) {
      auto start = std::chrono::steady_clock::now();
      Json reply = registry.call(*ctx, op, body);
      longest = std::max(longest, secondsSince(start) * 1000);
      ++calls;
      return reply.as_object();
    };
    JsonObject reply = timed("products.import", JsonObject{{"data", data}});
    while (reply.at("ok").as_bool() && !reply.at("finished").as_bool())
      reply = timed("products.importStep", JsonObject{{"job", reply.at("job")}});
    state.PauseTiming();
    if (!reply.at("ok").as_bool()) state.SkipWithError(std::string(jsonString(reply, "error")).c_str());
    state.counters["added"] = static_cast<double>(reply.at("added").to_number<std::int64_t>());
    ctx.reset();
    copy.reset();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["longest_call_ms"] = longest;
}

BENCHMARK(BM_ProductsSearchSort)
    ->ArgsProduct({{kAll, kCommonWord, kBarcode}, {0, 1, 2}})
    ->ArgNames({"query", "sort"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsFirstSort)->DenseRange(0, 2)->ArgName("sort")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsBuildIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductsCatalogAfterSale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProductsImport)->Arg(16'000)->Arg(100'000)->ArgName("rows")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return runGeneratedBenchmarks(argc, argv, [] { open.reset(); });
}
