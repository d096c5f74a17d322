/*
 * Plans the articles of the workspace as direct goods, raw materials or menu items, one random
 * draw deciding the kind. planProducts hands each product to the helper for its kind, then adds
 * the seller, a unique name, the times and the id. Raw materials are remembered as they are
 * planned, because a menu item builds its recipe from those already in the list. Sellers come from
 * the suppliers in plan.persons, so planPersons has to run first. A last pass gathers what can be
 * sold and shuffles it into the order of popularity.
 */
#include <string_view>
#include <unordered_set>

#include "bench/generator/persian_words.hpp"
#include "bench/generator/timeline.hpp"
#include "bench/generator/workspace_plan.hpp"

namespace veldo::bench {
namespace {

template <class T>
const T& pick(std::span<const T> items, Rng& rng) {
  return items[rng.below(items.size())];
}

// The result is at least one step, so a price never rounds down to zero: with a step of 1000,
// 12,400 gives 12,000 and 300 gives 1000.
double roundToStep(double v, double step) { return std::max(step, std::round(v / step) * step); }

// A 13-digit EAN code with the Iranian prefix 626; the middle digits are a bijection of
// the product's index, so no two products share one.
std::string barcodeOf(std::size_t index) {
  std::string code = "626";
  // 7919 shares no factor with 1,000,000,000, so indexes below that modulus give different values
  // of at most nine digits.
  std::string middle = std::to_string((static_cast<std::uint64_t>(index) * 7919 + 12345) % 1'000'000'000);
  code.append(9 - middle.size(), '0');
  code += middle;
  int sum = 0;
  for (std::size_t i = 0; i < code.size(); ++i) sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
  // The check digit brings the weighted sum up to a multiple of 10. Index 0 gives 626000012345
  // with sum 51, so the digit is 9; the outer % 10 turns 10 into 0 when the sum already is a
  // multiple.
  code += static_cast<char>('0' + (10 - sum % 10) % 10);
  return code;
}

void planDirect(ProductPlan& p, std::size_t index, Rng& rng) {
  const auto& family = pick(words::productFamilies(), rng);
  p.name = std::string(pick(family.items, rng)) + " " + std::string(pick(words::brands(), rng)) + " " +
           std::string(pick(words::grades(), rng));
  p.type = std::string(family.type);
  p.unit = std::string(family.unit);
  if (!family.subUnit.empty() && rng.chance(0.7)) {
    p.subUnit = std::string(family.subUnit);
    p.subFactor = family.subFactor;
  }
  p.buyPrice = roundToStep(family.minBuyPrice + rng.unit() * (family.maxBuyPrice - family.minBuyPrice), 1000);
  p.sellPrice = roundToStep(p.buyPrice * (1.15 + 0.3 * rng.unit()), 1000);
  // The wholesale price lies midway between the other two: 20,000 and 27,000 average 23,500, which
  // rounds to 24,000. Left at 0, it is omitted from the record.
  if (rng.chance(0.3)) p.wsPrice = roundToStep((p.buyPrice + p.sellPrice) / 2, 1000);
  if (rng.chance(0.75)) p.barcode = barcodeOf(index);
  if (rng.chance(0.4)) p.minStock = static_cast<int>(rng.between(2, 20));
}

// No sell price is set, since planProducts keeps raw materials out of the sellable list; they
// leave stock only through recipes.
void planRaw(ProductPlan& p, const words::RawMaterial& raw, Rng& rng) {
  p.saleType = SaleType::Raw;
  p.name = std::string(raw.name) + " " + std::string(pick(words::brands(), rng));
  p.type = std::string(words::kRawType);
  p.unit = std::string(raw.unit);
  p.subUnit = std::string(raw.subUnit);
  p.subFactor = raw.subFactor;
  p.buyPrice = roundToStep(raw.buyPrice * (0.8 + 0.4 * rng.unit()), 1000);
  if (rng.chance(0.5)) p.minStock = static_cast<int>(rng.between(1, 10));
}

struct RawChoice {
  std::size_t index;
  const words::RawMaterial* material;
};

void planMenuItem(ProductPlan& p, const std::vector<RawChoice>& raws, const std::vector<ProductPlan>& products,
                  Rng& rng) {
  const auto& item = pick(words::menuItems(), rng);
  p.saleType = SaleType::Recipe;
  p.name = std::string(item.name) + " " + std::string(pick(words::grades(), rng));
  p.type = std::string(words::kMenuType);
  p.unit = std::string(item.unit);
  p.sellPrice = roundToStep(item.sellPrice * (0.9 + 0.3 * rng.unit()), 5000);
  p.inMenu = true;
  if (rng.chance(0.5)) p.menuDesc = std::string(pick(words::menuNotes(), rng));
  std::size_t lines = std::min<std::size_t>(raws.size(), static_cast<std::size_t>(rng.between(1, 3)));
  for (std::size_t n = 0; n < lines; ++n) {
    // raws must not be empty here, which planProducts checks before it chooses a menu item.
    const RawChoice& raw = raws[rng.below(raws.size())];
    bool repeated = false;
    for (const auto& line : p.recipe) repeated = repeated || line.ingredient == raw.index;
    // A repeated ingredient is skipped and not drawn again, so a recipe may end up with fewer
    // lines than were asked for.
    if (repeated) continue;
    const ProductPlan& ingredient = products[raw.index];
    RecipeLine line;
    line.ingredient = raw.index;
    line.qty = std::max(1.0, std::round(raw.material->servingQty * (0.8 + 0.7 * rng.unit())));
    line.inSubUnits = !ingredient.subUnit.empty();
    // With a subFactor of 1000, a line of 23 sub-units becomes 0.023 main units, the figure stock
    // is counted in.
    line.mainQty = line.inSubUnits ? round3(line.qty / ingredient.subFactor) : round3(line.qty);
    // A share that rounds to zero would use no stock, so the line is dropped.
    if (line.mainQty <= 0) continue;
    p.recipe.push_back(line);
  }
}

}  // namespace

void planProducts(WorkspacePlan& plan, const WorkspaceSize& size, std::uint64_t seed) {
  const std::int64_t start = dayStartMs(plan.firstHistoryDay - 30) + kOpeningMs;
  std::unordered_set<std::string> keys;  // name|seller|type|unit, unique in a workspace
  std::vector<RawChoice> raws;
  plan.products.reserve(size.products);
  for (std::size_t i = 0; i < size.products; ++i) {
    Rng rng(seed, kProductStream, i);
    ProductPlan p;
    double kind = rng.unit();
    const words::RawMaterial* material = nullptr;
    // About 3% become raw materials and 2% menu items. A draw for a menu item falls through to a
    // direct product while no raw material exists.
    if (kind < 0.03 && i > 0) {  // the first product is always one that sells
      material = &pick(words::rawMaterials(), rng);
      planRaw(p, *material, rng);
    } else if (kind < 0.05 && !raws.empty()) {
      planMenuItem(p, raws, plan.products, rng);
    } else {
      planDirect(p, i, rng);
    }
    if (plan.supplierCount > 0 && p.saleType != SaleType::Recipe && rng.chance(0.9))
      p.seller = plan.persons[skewedIndex(rng, plan.supplierCount)].name;

    std::string base = p.name;
    // insert reports false for a key already taken, so the number rises from 2 until the key is
    // new. Starting from base each time keeps the numbers from piling up in the name.
    for (int n = 2; !keys.insert(p.name + "|" + p.seller + "|" + p.type + "|" + p.unit).second; ++n)
      p.name = base + " " + words::persianNumber(n);

    p.createdMs = start + static_cast<std::int64_t>(i) * 90'000;
    p.updatedMs = p.createdMs;
    p.id = planId("p", p.createdMs, rng);
    // The index i is also the position the product takes in plan.products on the next line, which
    // is what recipe lines refer to.
    if (material) raws.push_back({i, material});
    plan.products.push_back(std::move(p));
  }

  // The order of popularity: sales draw from the front of this list most often.
  for (std::size_t i = 0; i < plan.products.size(); ++i)
    if (plan.products[i].saleType != SaleType::Raw) plan.sellable.push_back(i);
  // Products use indexes 0 to size.products - 1 of this stream, so the shuffle has a source of its
  // own.
  Rng order(seed, kProductStream, size.products + 1);
  shuffleList(plan.sellable, order);
}

}  // namespace veldo::bench
