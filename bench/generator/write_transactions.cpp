/*
 * Generates the stock movements and carries their effect into the plan. For each moment
 * writeTransactions draws a product and a quantity, and shortageFor decides whether it becomes a
 * sale or a purchase. MoneyMaker then fills in the money fields and adjusts an account and a
 * person, after which the stock is changed. Every step reads the state left by the movements
 * before it, so they must run in order, one at a time. Records go to the store in batches, while
 * the final stock and balances stay in the plan for the caller to write.
 */
#include <string_view>
#include <unordered_map>

#include "bench/generator/persian_words.hpp"
#include "bench/generator/timeline.hpp"
#include "bench/generator/workspace_plan.hpp"
#include "core/store/clock.hpp"
#include "core/store/keys.hpp"

namespace veldo::bench {
namespace {

constexpr std::size_t kBatchRecords = 50'000;
constexpr std::int64_t kBusinessDayMs = kClosingMs - kOpeningMs;

// When the i-th oldest of `count` transactions happened: evenly spread over the business
// hours of the history, the newest at closing time of the last day.
struct Moment {
  int day;
  std::int64_t ms;
};

// Counts back from the newest. With 1,460 transactions the step is half a business day, 7 hours:
// the newest falls at 22:00 Tehran time on day 271, the one before at 15:00, the next at 22:00 on
// day 270. The count must not be zero.
Moment momentOf(std::size_t i, std::size_t count) {
  const std::int64_t span = static_cast<std::int64_t>(kHistoryDays) * kBusinessDayMs;
  const std::size_t newer = count - 1 - i;
  // newer is below count, so back stays below the span and the oldest day is 271 - 729 = -458, the
  // plan's firstHistoryDay. Long double keeps the product from overflowing at very large counts.
  const std::int64_t back = static_cast<std::int64_t>((static_cast<long double>(newer) * span) / count);
  int day = kLastHistoryDay - static_cast<int>(back / kBusinessDayMs);
  return {day, dayStartMs(day) + kClosingMs - back % kBusinessDayMs};
}

bool byWeight(const ProductPlan& p) { return p.unit == "کیلوگرم" || p.unit == "لیتر"; }

double saleQty(const ProductPlan& p, Rng& rng) {
  // Goods by weight or volume sell in quarters, from 0.25 to 3 units.
  if (byWeight(p)) return 0.25 * static_cast<double>(rng.between(1, 12));
  if (p.unit == "کارتن") return static_cast<double>(rng.between(1, 3));
  return static_cast<double>(rng.between(1, 5));
}

// A purchase large enough for the quantity that was missing and some sales after it.
double restockQty(const ProductPlan& p, double missing, Rng& rng) {
  double qty = byWeight(p)         ? static_cast<double>(rng.between(10, 60))
               : p.unit == "کارتن" ? static_cast<double>(rng.between(5, 20))
                                   : 12.0 * static_cast<double>(rng.between(2, 8));
  // Rounding the shortage up makes the purchase cover it even when it exceeds the usual order
  // size.
  return std::max(qty, std::ceil(missing));
}

std::string invoiceNumber(int year, long long number, Rng& rng) {
  static constexpr std::string_view kLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  std::string n = std::to_string(number);
  // Number 42 of 1404 starts as 1404-000042- and two random letters follow. Numbers longer than
  // six digits are kept whole.
  std::string s = std::to_string(year) + "-" + std::string(n.size() < 6 ? 6 - n.size() : 0, '0') + n + "-";
  s += kLetters[rng.below(kLetters.size())];
  s += kLetters[rng.below(kLetters.size())];
  return s;
}

// The money of a priced movement, applied to the plan's account and person.
class MoneyMaker {
 public:
  explicit MoneyMaker(WorkspacePlan& plan) : plan_(plan) {
    // Products know their seller by name only, so this index leads from the name back to the
    // person. It holds positions in plan.persons, which must not be reordered while it is in use.
    for (std::size_t i = 0; i < plan.persons.size(); ++i) personIndex_[plan.persons[i].name] = i;
  }

  void sale(JsonObject& o, const ProductPlan& p, double qty, const std::string& invoiceNo, std::int64_t ms, Rng& rng) {
    const double gross = round2(qty * p.sellPrice);
    double discountPct = rng.chance(0.12) ? 5.0 * rng.between(1, 3) : 0;
    double discount = round2(gross * discountPct / 100);
    double taxPct = rng.chance(0.25) ? 10 : 0;
    // Tax is charged on what remains after the discount: 100,000 less 10% is 90,000, the tax is
    // 9,000 and the amount 99,000.
    double tax = round2((gross - discount) * taxPct / 100);
    double amount = round2(gross - discount + tax);
    double cash = drawCash(amount, 0.88, 0.97, rng);
    PersonPlan* person = nullptr;
    std::size_t customers = plan_.persons.size() - plan_.supplierCount;
    if (customers == 0)
      cash = amount;
    else if (cash < amount || rng.chance(0.55))
      person = &plan_.persons[plan_.supplierCount + skewedIndex(rng, customers)];
    AccountPlan& account = drawAccount(rng);

    o["amount"] = amount;
    o["accountId"] = account.id;
    if (person) o["person"] = person->name;
    o["cash"] = cash;
    o["invoiceNo"] = invoiceNo;
    if (discount > 0) {
      o["discount"] = discount;
      o["discountPct"] = discountPct;
    }
    if (tax > 0) {
      o["tax"] = tax;
      o["taxPct"] = taxPct;
    }
    move(account, cash, person, round2(amount - cash), ms);
  }

  void purchase(JsonObject& o, const ProductPlan& p, double qty, std::int64_t ms, Rng& rng) {
    double amount = round2(qty * p.buyPrice);
    double cash = drawCash(amount, 0.85, 0.97, rng);
    auto found = p.seller.empty() ? personIndex_.end() : personIndex_.find(p.seller);
    PersonPlan* person = found == personIndex_.end() ? nullptr : &plan_.persons[found->second];
    if (!person) cash = amount;  // credit needs a party
    AccountPlan& account = drawAccount(rng);

    o["amount"] = amount;
    o["accountId"] = account.id;
    if (person) o["person"] = person->name;
    o["cash"] = cash;
    // Both signs are the reverse of a sale: of 100,000 with 60,000 paid, the account loses 60,000
    // and the supplier's balance falls by 40,000.
    move(account, -cash, person, -round2(amount - cash), ms);
  }

 private:
  // Most movements are settled in full, some partly, a few wholly on credit.
  static double drawCash(double amount, double fullBelow, double partBelow, Rng& rng) {
    double u = rng.unit();
    if (u < fullBelow) return amount;
    // A partial payment is 30% to 80% of the amount, cut down to whole thousands: 55% of 99,000 is
    // 54,450, so 54,000 is paid. Small amounts can come out as 0.
    if (u < partBelow) return std::min(amount, std::floor(amount * (0.3 + 0.5 * rng.unit()) / 1000) * 1000);
    return 0;
  }

  // The first account takes 65% outright plus its share of the rest, 72% in all with five
  // accounts. There must be at least one account, which the caller checks before pricing a
  // movement.
  AccountPlan& drawAccount(Rng& rng) { return plan_.accounts[rng.chance(0.65) ? 0 : rng.below(plan_.accounts.size())]; }

  static void move(AccountPlan& account, double cash, PersonPlan* person, double credit, std::int64_t ms) {
    if (cash != 0) {
      account.balance = round2(account.balance + cash);
      // Only a movement that changes the balance touches the time, and max keeps it from going
      // back before the record's creation.
      account.updatedMs = std::max(account.updatedMs, ms);
    }
    if (person && credit != 0) {
      person->balance = round2(person->balance + credit);
      person->updatedMs = std::max(person->updatedMs, ms);
    }
  }

  WorkspacePlan& plan_;
  std::unordered_map<std::string, std::size_t> personIndex_;
};

void changeStock(ProductPlan& p, double delta, std::int64_t ms) {
  p.stock = round3(p.stock + delta);
  p.updatedMs = std::max(p.updatedMs, ms);
}

// A sale of the quantity needs stock the way stockOut checks it: a direct item its own,
// a menu item each ingredient's share. The product that falls short, if any, and by how much.
struct Shortage {
  ProductPlan* product = nullptr;
  double missing = 0;
};

// For a menu item the first ingredient that falls short is reported, so when two are lacking, one
// purchase restocks only one of them. An empty recipe has no shortage.
Shortage shortageFor(WorkspacePlan& plan, ProductPlan& p, double qty) {
  constexpr double kTolerance = 1e-9;
  if (p.saleType != SaleType::Recipe) return qty > p.stock + kTolerance ? Shortage{&p, qty - p.stock} : Shortage{};
  for (const RecipeLine& line : p.recipe) {
    ProductPlan& ingredient = plan.products[line.ingredient];
    // applySale must take exactly this rounded share, or the check and the deduction would drift
    // apart.
    double need = round3(line.mainQty * qty);
    if (need > ingredient.stock + kTolerance) return {&ingredient, need - ingredient.stock};
  }
  return {};
}

void applySale(WorkspacePlan& plan, ProductPlan& p, double qty, std::int64_t ms) {
  if (p.saleType != SaleType::Recipe) return changeStock(p, -qty, ms);
  for (const RecipeLine& line : p.recipe) changeStock(plan.products[line.ingredient], -round3(line.mainQty * qty), ms);
}

}  // namespace

bool writeTransactions(store::Store& store, WorkspacePlan& plan, std::size_t count, std::uint64_t seed,
                       std::map<int, long long>& invoiceCounters, std::string* error) {
  if (count == 0) return true;
  // Raw materials are not sellable, and drawing from an empty list would index past its end.
  if (plan.sellable.empty()) {
    if (error) *error = "transactions need at least one product that can be sold";
    return false;
  }

  // The history is played oldest first, each movement put at the front of the list, so
  // the list ends newest first and every sale finds the stock it needs: when a customer
  // asks for more than is left, that moment becomes the purchase that restocks it.
  const std::string key = store::workspaceKey(kGeneratedWorkspace, "transactions");
  const std::int64_t nowMs = generatedNowMs();
  MoneyMaker money(plan);
  // This value lies outside the days of the history, so the first movement fills in date and year.
  int cachedDay = 1 << 30;
  std::string date;
  int year = 0;

  for (std::size_t first = 0; first < count; first += kBatchRecords) {
    // Each batch is committed before the next one starts, so 1,000,000 transactions take 20
    // batches. If one fails, the earlier ones are already in the store.
    store::Batch batch(store);
    std::size_t last = std::min(count, first + kBatchRecords);
    for (std::size_t i = first; i < last; ++i) {
      Rng rng(seed, kTransactionStream, i);
      Moment m = momentOf(i, count);
      if (m.day != cachedDay) {
        cachedDay = m.day;
        date = jalaliDateOfDay(m.day);
        year = jalaliYearOfDay(m.day);
      }
      ProductPlan& wanted = plan.products[plan.sellable[skewedIndex(rng, plan.sellable.size())]];
      double qty = saleQty(wanted, rng);
      Shortage shortage = shortageFor(plan, wanted, qty);
      const bool out = shortage.product == nullptr;
      // For a menu item the purchase is of the missing ingredient, not of the item the customer
      // wanted.
      ProductPlan& product = out ? wanted : *shortage.product;
      if (!out) qty = restockQty(product, shortage.missing, rng);
      const bool priced = !plan.accounts.empty() && rng.chance(out ? 0.88 : 0.75);

      JsonObject o;
      o.reserve(20);
      o["id"] = planId("t", m.ms, rng);
      o["productId"] = product.id;
      o["kind"] = out ? "out" : "in";
      o["qty"] = qty;
      o["jalaliDate"] = date;
      if (rng.chance(0.04)) {
        auto notes = out ? words::dispatchNotes() : words::entryNotes();
        o["description"] = notes[rng.below(notes.size())];
      }
      // Only priced sales advance the counter, so each Jalali year numbers its invoices from 1
      // without gaps. The last number stays in invoiceCounters for the caller.
      if (priced && out) money.sale(o, product, qty, invoiceNumber(year, ++invoiceCounters[year], rng), m.ms, rng);
      if (priced && !out) money.purchase(o, product, qty, m.ms, rng);
      o["createdAt"] = clock::isoOfMs(m.ms);
      // A few unpriced movements were corrected later (priced ones are quantity-locked).
      if (!priced && rng.chance(0.02)) {
        // The correction comes two hours later, but not after the moment the workspace was last
        // used: a movement at closing time on the last day is edited 30 minutes later.
        std::string editedAt = clock::isoOfMs(std::min(nowMs, m.ms + 2 * 3'600'000));
        o["updatedAt"] = editedAt;
        o["edited"] = true;
        o["editedAt"] = editedAt;
      } else {
        o["updatedAt"] = o["createdAt"];
      }

      // Stock has to change before the next turn of the loop, whose shortage check reads it.
      if (out)
        applySale(plan, product, qty, m.ms);
      else
        changeStock(product, qty, m.ms);
      batch.putAsCame(key, std::move(o), store::Place::Front);
    }
    if (!batch.commit()) {
      if (error)
        *error = "writing transactions " + std::to_string(first + 1) + " to " + std::to_string(last) + " failed";
      return false;
    }
  }
  return true;
}

}  // namespace veldo::bench
