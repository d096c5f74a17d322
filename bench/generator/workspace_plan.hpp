#pragma once
// The generator's working picture of a workspace: the products, persons and accounts it
// is about to write, with the running stock and balances that the generated
// transactions change. Records are built from it only when they are written.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/generator/random.hpp"
#include "bench/generator/workspace_generator.hpp"
#include "core/i18n/numbers.hpp"
#include "core/store/json_text.hpp"

namespace veldo::bench {

enum class SaleType { Direct, Recipe, Raw };

struct RecipeLine {
  std::size_t ingredient;  // index into WorkspacePlan::products
  double qty;              // as written on the line
  bool inSubUnits;
  double mainQty;  // the line converted to the ingredient's main unit
};

struct ProductPlan {
  std::string id, name, unit, seller, type;
  int minStock = 0;
  double buyPrice = 0, sellPrice = 0, wsPrice = 0;
  std::string subUnit;
  double subFactor = 0;
  std::string barcode;
  SaleType saleType = SaleType::Direct;
  bool inMenu = false;
  std::string menuDesc;
  std::vector<RecipeLine> recipe;
  std::int64_t createdMs = 0;
  // Changed by the generated transactions.
  double stock = 0;
  std::int64_t updatedMs = 0;
};

struct PersonPlan {
  std::string name;
  int customerNo = 0;
  std::string phone, note;
  std::int64_t createdMs = 0;
  double balance = 0;
  std::int64_t updatedMs = 0;
};

struct AccountPlan {
  std::string id, name;
  std::int64_t createdMs = 0;
  double balance = 0;
  std::int64_t updatedMs = 0;
};

struct WorkspacePlan {
  std::vector<ProductPlan> products;
  std::vector<std::size_t> sellable;  // direct and menu items, most popular first
  std::vector<PersonPlan> persons;    // suppliers first, then customers
  std::size_t supplierCount = 0;
  std::vector<AccountPlan> accounts;  // the cashbox first
  int firstHistoryDay = 0;            // the day of the oldest transaction
};

// Money is stored with two decimals, quantities with three.
using i18n::round2;
inline double round3(double v) { return i18n::roundTo(v, 3); }

// An index into a list of n items, skewed toward the front: a few items are popular.
inline std::size_t skewedIndex(Rng& rng, std::size_t n) {
  double u = rng.unit();
  return static_cast<std::size_t>(u * u * static_cast<double>(n)) % (n == 0 ? 1 : n);
}

// Random streams, one per kind of record.
enum Stream : std::uint64_t { kProductStream = 1, kPersonStream, kAccountStream, kTransactionStream };

// How many days of history the transactions spread over.
inline constexpr int kHistoryDays = 730;

// Shuffles a list with the generator's random source (std::shuffle's result would differ
// between standard libraries).
template <class T>
void shuffleList(std::vector<T>& items, Rng& rng) {
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[rng.below(i)]);
}

// The planning steps, in the order the generator runs them.
void planPersons(WorkspacePlan& plan, const WorkspaceSize& size, std::uint64_t seed);
void planAccounts(WorkspacePlan& plan, const WorkspaceSize& size, std::uint64_t seed);
void planProducts(WorkspacePlan& plan, const WorkspaceSize& size, std::uint64_t seed);

// Generates `count` transactions, applies their stock and money to the plan and writes
// them in large batches, newest first in the list. Fills the last sales invoice number
// issued in each Jalali year. False with a reason when a batch cannot be written.
bool writeTransactions(store::Store& store, WorkspacePlan& plan, std::size_t count, std::uint64_t seed,
                       std::map<int, long long>& invoiceCounters, std::string* error);

// Records as the program keeps them.
JsonObject productRecord(const WorkspacePlan& plan, const ProductPlan& product);
JsonObject personRecord(const PersonPlan& person);
JsonObject accountRecord(const AccountPlan& account);
JsonObject listsDocument(const WorkspacePlan& plan);

}  // namespace veldo::bench
