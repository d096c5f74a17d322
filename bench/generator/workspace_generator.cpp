#include "bench/generator/workspace_generator.hpp"

#include <filesystem>

#include "bench/generator/timeline.hpp"
#include "bench/generator/workspace_plan.hpp"
#include "core/api/program.hpp"
#include "core/store/keys.hpp"
#include "core/store/workspaces.hpp"
#include "host/wiring.hpp"

namespace veldo::bench {
namespace {

constexpr const char* kWrittenStores[] = {"products", "transactions", "persons", "accounts"};

std::string key(std::string_view storeName) { return store::workspaceKey(kGeneratedWorkspace, storeName); }

GenerationResult failed(std::string why) {
  GenerationResult r;
  r.error = std::move(why);
  return r;
}

// Sizes the generator cannot honour; empty when they are fine.
std::string sizeProblem(const WorkspaceSize& size) {
  if (size.transactions > 0 && size.products == 0) return "transactions need at least one product";
  return {};
}

void removeDatabase(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

}  // namespace

GenerationResult generateWorkspace(store::Store& store, const WorkspaceSize& size, std::uint64_t seed) {
  for (const char* name : kWrittenStores)
    if (store.recordCount(key(name)) > 0)
      return failed("the workspace already holds " + std::string(name) + "; generate into an empty data folder");
  if (std::string problem = sizeProblem(size); !problem.empty()) return failed(problem);

  // The steps: plan the records that others refer to (persons are product suppliers,
  // accounts take the cash), generate the movements, which change stock and balances,
  // then write the planned records with their final figures. A new store gets its plan
  // step and its write here.
  WorkspacePlan plan;
  plan.firstHistoryDay = kLastHistoryDay - kHistoryDays + 1;
  planPersons(plan, size, seed);
  planAccounts(plan, size, seed);
  planProducts(plan, size, seed);

  store::listWorkspaces(store);  // the default workspace list, with "main" current

  std::map<int, long long> invoiceCounters;
  std::string why;
  if (!writeTransactions(store, plan, size.transactions, seed, invoiceCounters, &why)) return failed(why);

  store::Batch batch(store);
  for (const ProductPlan& p : plan.products)
    batch.putAsCame(key("products"), productRecord(plan, p), store::Place::Back);
  for (const PersonPlan& p : plan.persons) batch.putAsCame(key("persons"), personRecord(p), store::Place::Back);
  for (const AccountPlan& a : plan.accounts) batch.putAsCame(key("accounts"), accountRecord(a), store::Place::Back);
  batch.writeJson(key("lists"), listsDocument(plan));
  for (const auto& [year, last] : invoiceCounters) batch.writeJson(key("invoiceseq:" + std::to_string(year)), last);
  if (!batch.commit()) return failed("writing products, persons and accounts failed");

  GenerationResult r;
  r.ok = true;
  r.products = plan.products.size();
  r.transactions = size.transactions;
  r.persons = plan.persons.size();
  r.accounts = plan.accounts.size();
  return r;
}

std::string databasePath(const std::string& dataDir) { return dataDir + "/veldo.db"; }

GenerationResult generateWorkspaceFile(const std::string& dataDir, const WorkspaceSize& size, std::uint64_t seed) {
  if (std::string problem = sizeProblem(size); !problem.empty()) return failed(problem);
  std::string why;
  if (!api::ensurePrivateDir(dataDir, &why)) return failed(why);
  const std::string path = databasePath(dataDir);
  std::error_code ec;
  if (std::filesystem::exists(path, ec))
    return failed(path + " already exists; choose an empty data folder or remove the file first");
  auto store = store::Store::open(path, &why);
  if (!store) return failed("cannot open " + path + ": " + why);
  GenerationResult result = generateWorkspace(*store, size, seed);
  // The running figures, as the program's first start on the file would build them.
  if (result.ok && !host::keepModuleFigures(*store)) result = failed("the running figures could not be built");
  store.reset();
  if (!result.ok) removeDatabase(path);  // the file is ours: it did not exist before
  return result;
}

}  // namespace veldo::bench
