/*
 * Works out what a stock movement, an edit or a reversal does to the products, accounts and
 * persons, and returns the changed records for the caller to save. parseMovementInput turns a
 * request into numbers and text; stockIn and stockOut then check it, apply the money to copies and
 * build the product and transaction records. A refusal comes back as a result carrying an error,
 * before an invoice number is drawn. Quantities are kept at three decimals through roundQty. The
 * functions at the end derive low stock, the day's totals and the 30-day forecasts from products
 * and movements.
 */
#include "stock/stock_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "accounting/money.hpp"
#include "accounting/settlements.hpp"
#include "core/api/body_fields.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/jalali.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"
#include "crm/coupons.hpp"

namespace veldo::stock {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr int kUnixEpochDayNumber = 2440588;

Json qtyJson(double v) {
  double r = roundQty(v);
  // Also turns a negative zero into a plain 0.
  if (r == 0) return std::int64_t{0};
  // Whole quantities are written as integers, so 5.0 is stored as 5 while 2.5 stays a fraction.
  // The bound is 2^53, below which a double holds whole numbers exactly.
  if (std::trunc(r) == r && std::fabs(r) < 9007199254740992.0) return static_cast<std::int64_t>(r);
  return r;
}

// Amounts, percents and quantities as typed: refused when they do not read or are too large.
double numberField(const JsonObject& body, std::string_view name) { return api::bodyAmount(body, name); }

double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }

StockResult failed(std::string error) {
  StockResult r;
  r.error = std::move(error);
  return r;
}

// The quantity and date checks every movement starts with; the stored date on success.
std::string checkQtyAndDate(double qty, std::string_view typed, std::string& stored) {
  // NaN fails both tests, so the quantity parseMovementInput marks as unreadable is refused here.
  if (!std::isfinite(qty) || !(qty > 0)) return i18n::t("errors.badQty");
  if (i18n::trimSpace(typed).empty()) return i18n::t("errors.dateRequired");
  if (!i18n::isValidInputDate(typed)) return i18n::t("errors.badDate");
  // The dereference relies on the validity check just above, so the two must stay in this order.
  stored = *i18n::toStoredDate(typed);
  return {};
}

std::string noStockMessage(double stock, std::string_view unit) {
  return i18n::t("errors.noStock") + " (" + i18n::t("common.stock") + ": " + i18n::formatQtyUnit(stock, unit) + ").";
}

// The id must be in the table, as the record is dereferenced unchecked. The callers look the
// product up with find first.
JsonObject withStock(const ProductTable& products, std::string_view id, double stock) {
  // A copy in the default resource: a table read into an arena would grow it on each edit.
  JsonObject record(*products.findRecord(id), boost::json::storage_ptr());
  record["stock"] = qtyJson(stock);
  return record;
}

JsonArray consumedJson(const std::vector<Consumed>& taken) {
  JsonArray out;
  for (const auto& c : taken) out.emplace_back(JsonObject{{"productId", c.productId}, {"qty", qtyJson(c.qty)}});
  return out;
}

// The money of a movement, rounded and clamped; nothing when unpriced.
std::optional<accounting::StockMoney> pricedMoney(const MovementInput& input, std::string_view defaultPerson) {
  if (!input.money) return std::nullopt;
  double amount = i18n::round2(finiteOr0(input.money->amount));
  // An amount of 0 means unpriced, but a negative one goes on to applyStockMoney with its cash set
  // to 0.
  if (amount == 0) return std::nullopt;
  accounting::StockMoney m;
  m.amount = amount;
  // The cash part cannot exceed the amount: with an amount of 100, cash of 130 becomes 100 and
  // cash of -5 becomes 0.
  m.cash = amount > 0 ? std::clamp(i18n::round2(finiteOr0(input.money->cash)), 0.0, amount) : 0.0;
  m.accountId = input.money->accountId;
  m.person = std::string(i18n::trimSpace(input.money->person));
  // stockIn passes the product's seller as the default, while stockOut passes an empty text, so a
  // sale without a name stays without one.
  if (m.person.empty()) m.person = std::string(i18n::trimSpace(defaultPerson));
  return m;
}

// Builds the part that goods in and goods out share. The callers add the money, and set createdAt
// last.
JsonObject newTransaction(const MovementInput& input, std::string_view kind, const std::string& date,
                          std::string_view now) {
  JsonObject t{{"id", store::newId("t")},
               {"productId", input.productId},
               {"kind", kind},
               {"qty", qtyJson(input.qty)},
               {"jalaliDate", date}};
  std::string note(i18n::trimSpace(input.description));
  if (!note.empty()) t["description"] = note;
  return t;
}

void putMoney(JsonObject& t, const accounting::StockMoney& m) {
  t["amount"] = accounting::moneyJson(m.amount);
  t["accountId"] = m.accountId;
  if (!m.person.empty()) t["person"] = m.person;
  t["cash"] = accounting::moneyJson(m.cash);
}

std::optional<std::int64_t> dayStartMs(std::string_view stored) {
  auto j = i18n::readJalali(stored);
  if (!j) return std::nullopt;
  auto day = i18n::jalaliToDayNumber(*j);
  if (!day) return std::nullopt;
  // Counts days from the Unix epoch: day number 2440589 is one day after it and gives 86400000.
  return static_cast<std::int64_t>(*day - kUnixEpochDayNumber) * kMsPerDay;
}

}  // namespace

// Sums and differences are passed through this again, so 0.1 + 0.2 gives 0.3 and equal quantities
// compare equal.
double roundQty(double v) { return i18n::roundTo(v, 3); }

MovementInput parseMovementInput(const JsonObject& body) {
  MovementInput in;
  in.productId = std::string(jsonString(body, "productId"));
  in.qty = roundQty(numberField(body, "qty"));
  // An unreadable quantity is kept as NaN so that checkQtyAndDate can refuse it. The money,
  // discount and tax fields below fall back to 0 instead.
  if (!std::isfinite(numberField(body, "qty"))) in.qty = std::numeric_limits<double>::quiet_NaN();
  in.jalaliDate = std::string(jsonString(body, "jalaliDate"));
  in.description = api::bodyNote(body, "description");
  // Without a money object the field stays empty, and the movement is handled as unpriced.
  if (const Json* m = body.if_contains("money"); m && m->is_object()) {
    const JsonObject& mo = m->get_object();
    in.money = MoneyInput{finiteOr0(numberField(mo, "amount")), finiteOr0(numberField(mo, "cash")),
                          std::string(jsonString(mo, "accountId")), api::bodyName(mo, "person")};
  }
  in.discount = finiteOr0(numberField(body, "discount"));
  in.discountPct = finiteOr0(numberField(body, "discountPct"));
  in.tax = finiteOr0(numberField(body, "tax"));
  in.taxPct = finiteOr0(numberField(body, "taxPct"));
  in.coupon = std::string(jsonString(body, "coupon"));
  return in;
}

// --- Invoice numbers --------------------------------------------------------------

std::string invoiceYear(std::string_view storedDate) {
  // "1404/05/12" gives "1404". A text without a slash is taken whole, because find then returns
  // npos and substr reads to the end.
  std::string year = i18n::toLatinDigits(storedDate.substr(0, storedDate.find('/')));
  year = std::string(i18n::trimSpace(year));
  return year.empty() ? "1405" : year;
}

namespace {

std::string letters(const RandomSource& random, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    // Rejection keeps the 24 letters equally likely.
    constexpr std::uint32_t limit = 0xFFFFFFFFu - 0xFFFFFFFFu % 24;
    // limit is 4294967280, a multiple of 24, so the remainders below it are evenly spread. The 16
    // values from there up are drawn again.
    std::uint32_t r = random();
    while (r >= limit) r = random();
    out += kInvoiceLetters[r % 24];
  }
  return out;
}

// Year 1404 and counter 37 give 1404-000037- followed by the suffix. A counter of more than six
// digits is written in full.
std::string invoiceText(const std::string& year, std::int64_t counter, const std::string& suffix) {
  std::string digits = std::to_string(counter);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return year + "-" + digits + "-" + suffix;
}

}  // namespace

std::string nextInvoiceNo(std::string_view storedDate, InvoiceBook& book, const RandomSource& random) {
  std::string year = invoiceYear(storedDate);
  std::int64_t counter = 0;
  // A stored counter is accepted just when it is a whole number from 0 to below 9e15, where the
  // cast is exact. Anything else leaves 0 and takes the path below.
  if (auto n = jsonNumber(book.counter(year)); n && *n >= 0 && std::trunc(*n) == *n && *n < 9e15)
    counter = static_cast<std::int64_t>(*n);
  // Without a usable counter the numbering goes on from the book's count of priced sales: if that
  // is 12, the first number tried carries 13.
  if (counter == 0) counter = book.pricedSalesOfYear(year);
  for (int attempt = 0; attempt < 10; ++attempt) {
    // A taken number uses up its counter value as well as its letters, and the counter is stored
    // just once, together with the number that is returned.
    ++counter;
    std::string number = invoiceText(year, counter, letters(random, 2));
    if (!book.taken(number)) {
      book.setCounter(year, counter);
      return number;
    }
  }
  // After ten taken numbers the search ends with a longer suffix instead of looping on. Starting
  // from 12, the tries 13 to 22 fail and 23 is stored and used.
  ++counter;
  book.setCounter(year, counter);
  return invoiceText(year, counter, letters(random, 4));
}

// --- Movements --------------------------------------------------------------------

StockResult stockIn(const ProductTable& products, const JsonArray& accounts, const JsonArray& persons,
                    const MovementInput& input, std::string_view now) {
  const Product* p = products.find(input.productId);
  if (!p) return failed(i18n::t("errors.pickProduct"));
  std::string date;
  if (auto e = checkQtyAndDate(input.qty, input.jalaliDate, date); !e.empty()) return failed(e);
  StockResult r;
  // applyStockMoney works on these copies. When it refuses, failed() returns a fresh result and
  // the half-changed copies are dropped.
  r.accounts = accounts;
  r.persons = persons;
  auto m = pricedMoney(input, p->seller);
  if (m)
    if (auto e = accounting::applyStockMoney("in", r.accounts, r.persons, *m); !e.empty()) return failed(e);
  r.products.push_back(withStock(products, p->id, roundQty(p->stock + roundQty(input.qty))));
  r.transaction = newTransaction(input, "in", date, now);
  // pricedMoney can hand on a negative amount, so the sign is tested again before the money is
  // written to the record.
  if (m && m->amount > 0) putMoney(r.transaction, *m);
  r.transaction["createdAt"] = now;
  r.ok = true;
  return r;
}

StockResult stockOut(const ProductTable& products, const JsonArray& accounts, const JsonArray& persons,
                     const MovementInput& input, InvoiceBook& invoices, std::string_view now,
                     const RandomSource& random) {
  std::string date;
  if (auto e = checkQtyAndDate(input.qty, input.jalaliDate, date); !e.empty()) return failed(e);
  const Product* p = products.find(input.productId);
  if (!p) return failed(i18n::t("errors.notFoundProduct"));
  if (p->saleType == SaleType::raw) return failed(i18n::t("errors.rawNoSale"));
  double qty = roundQty(input.qty);
  StockResult r;
  std::vector<Consumed> taken;
  if (p->saleType == SaleType::recipe) {
    // The loop goes through the whole recipe before refusing, so the message can name the short
    // ingredients together. A need of 0.2 per item with 3 sold asks for 0.6.
    for (const auto& need : mergedRecipeNeeds(*p, products)) {
      const Product* ing = products.find(need.productId);
      double want = roundQty(need.qty * qty);
      // An ingredient that is no longer in the table counts as short and is shown as "?". The
      // tolerance lets a stock of 0.6 cover a need of 0.6 despite binary remainders.
      if (!ing || !(need.qty > 0) || ing->stock + kStockTolerance < want)
        r.shortIngredients.push_back(ing ? ing->name : "?");
      else
        taken.push_back({need.productId, want});
    }
    if (!r.shortIngredients.empty()) {
      std::string names;
      for (const auto& n : r.shortIngredients) names += (names.empty() ? "" : "، ") + n;
      StockResult refused = failed(i18n::t("errors.recipeShort") + ": " + names);
      // failed() starts a new result, so the names are carried over for callers that want the list
      // and not just the message.
      refused.shortIngredients = std::move(r.shortIngredients);
      return refused;
    }
  } else if (qty > p->stock + kStockTolerance) {
    return failed(noStockMessage(p->stock, p->unit));
  }
  r.accounts = accounts;
  r.persons = persons;
  auto m = pricedMoney(input, "");
  if (m)
    if (auto e = accounting::applyStockMoney("out", r.accounts, r.persons, *m); !e.empty()) return failed(e);
  if (p->saleType == SaleType::recipe) {
    // The find cannot miss, as taken holds just ingredients found above. Each ingredient has to
    // appear there once: withStock starts from the table's stock, so a second entry would not see
    // the first subtraction. The menu item's own stock is left alone.
    for (const auto& c : taken)
      r.products.push_back(withStock(products, c.productId, roundQty(products.find(c.productId)->stock - c.qty)));
  } else {
    double left = roundQty(p->stock - qty);
    // Snapping a tiny remainder to 0 makes the exact comparison for emptied reliable.
    if (std::fabs(left) < kStockTolerance) left = 0;
    r.emptied = left == 0;
    r.products.push_back(withStock(products, p->id, left));
  }
  r.transaction = newTransaction(input, "out", date, now);
  if (m && m->amount > 0) {
    putMoney(r.transaction, *m);
    // The number is drawn after the last possible refusal, so a refused sale does not move the
    // counter. A sale without a price gets no invoice number.
    r.transaction["invoiceNo"] = nextInvoiceNo(date, invoices, random);
  }
  // These fields are recorded for the invoice data and do not change the amount, which was settled
  // above. discountPct is written on its own account, whereas taxPct is written just together with
  // a tax above 0.
  if (double d = i18n::round2(std::max(0.0, input.discount)); d > 0)
    r.transaction["discount"] = accounting::moneyJson(d);
  if (double d = i18n::round2(std::clamp(input.discountPct, 0.0, 100.0)); d > 0) r.transaction["discountPct"] = d;
  if (double t = i18n::round2(std::max(0.0, input.tax)); t > 0) {
    r.transaction["tax"] = accounting::moneyJson(t);
    r.transaction["taxPct"] = i18n::round2(std::clamp(input.taxPct, 0.0, 100.0));
  }
  if (std::string c = crm::normalizeCouponCode(input.coupon); !c.empty()) r.transaction["coupon"] = c;
  // Storing what was taken lets a later edit or reversal use these quantities even if the recipe
  // has changed since.
  if (p->saleType == SaleType::recipe) r.transaction["consumed"] = consumedJson(taken);
  r.transaction["createdAt"] = now;
  r.ok = true;
  return r;
}

namespace {

// What a menu-item sale took (see consumedBy), from the record as read.
std::vector<Consumed> consumedOf(const records::Transaction& t, const ProductTable& products) {
  std::vector<Consumed> out;
  // The record's own list wins, even when it is empty. Without one, the quantities are worked out
  // from the product's present recipe, and a product that is gone or not sold by recipe gives
  // nothing.
  if (t.hasConsumed) {
    // The reader leaves out the entries without a product or a quantity.
    for (const auto& c : t.consumed) out.push_back({c.productId, roundQty(c.qty)});
    return out;
  }
  const Product* p = products.find(t.productId);
  if (!p || p->saleType != SaleType::recipe) return out;
  double qty = roundQty(t.qty);
  for (auto& need : mergedRecipeNeeds(*p, products)) out.push_back({need.productId, roundQty(need.qty * qty)});
  return out;
}

// A stored consumed list is enough, so the sale of a menu item is still recognised after the
// product was deleted or its sale type changed.
bool isMenuSale(const records::Transaction& t, const Product* p) {
  return t.isOut() && (t.hasConsumed || (p && p->saleType == SaleType::recipe));
}

}  // namespace

std::vector<Consumed> consumedBy(const JsonObject& record, const ProductTable& products) {
  return consumedOf(records::readTransaction(record), products);
}

std::vector<std::string> productsTouched(const Product* product, const JsonObject* record) {
  std::vector<std::string> ids;
  // Keeps the first occurrence and the order: the product, its recipe, then the record's product
  // and what it consumed. Empty ids are dropped.
  auto add = [&ids](std::string_view id) {
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
  };
  if (product) {
    add(product->id);
    for (const auto& line : product->recipe) add(line.productId);
  }
  if (record) {
    records::Transaction t = records::readTransaction(*record);
    add(t.productId);
    for (const auto& c : t.consumed) add(c.productId);
  }
  return ids;
}

StockResult editTransaction(const ProductTable& products, const JsonObject* record, const EditInput& input,
                            std::string_view now) {
  if (!record) return failed(i18n::t("errors.noRecord"));
  std::string date;
  if (auto e = checkQtyAndDate(input.qty, input.jalaliDate, date); !e.empty()) return failed(e);
  records::Transaction t = records::readTransaction(*record);
  double oldQty = roundQty(t.qty);
  double newQty = roundQty(input.qty);
  bool priced = i18n::round2(t.money.amount) > 0;
  // A priced record keeps its quantity, because its money was settled for that quantity. Its date
  // and note can still be edited.
  if (priced && newQty != oldQty) return failed(i18n::t("errors.moneyLocked"));
  const Product* p = products.find(t.productId);
  StockResult r;
  // A menu sale whose quantity stays the same goes to the other branch, where its consumed list is
  // left as it is.
  if (newQty != oldQty && isMenuSale(t, p)) {
    // The ingredients move by the difference between what the sale took and what the new
    // quantity takes, in proportion to what it took.
    std::vector<Consumed> before = consumedOf(t, products), after;
    for (const auto& c : before) {
      const Product* ing = products.find(c.productId);
      // A sale of 2 that took 0.6, changed to 3, now takes 0.6 / 2 * 3 = 0.9, so an ingredient
      // stock of 5 falls to 4.7. An old quantity of 0 has no proportion to follow and gives 0.
      double now_ = oldQty > 0 ? roundQty(c.qty / oldQty * newQty) : 0;
      // Added before the ingredient is looked up, so the record keeps its line even when that
      // product is gone and there is no stock to change.
      after.push_back({c.productId, now_});
      if (!ing) continue;
      double stock = roundQty(ing->stock - (now_ - c.qty));
      if (stock < -kStockTolerance)
        return failed(i18n::t("errors.stockNegative") + " (" + i18n::t("common.stock") + ": " +
                      i18n::formatQtyUnit(ing->stock, ing->unit) + ").");
      // A result below 0 but within the tolerance passes the check above and is stored as 0.
      r.products.push_back(withStock(products, ing->id, std::max(0.0, stock)));
    }
    r.transaction = *record;
    r.transaction["consumed"] = consumedJson(after);
  } else {
    if (!p) return failed(i18n::t("errors.notFoundProduct"));
    double delta = roundQty(newQty - oldQty);
    // Changing 10 to 7 gives a delta of -3: with a stock of 20, goods in fall to 17, while goods
    // out return 3 and give 23.
    double stock = t.isIn() ? roundQty(p->stock + delta) : roundQty(p->stock - delta);
    if (stock < -kStockTolerance)
      return failed(i18n::t("errors.stockNegative") + " (" + i18n::t("common.stock") + ": " +
                    i18n::formatQtyUnit(p->stock, p->unit) + ").");
    // An edit of the date or note alone returns no product, so the caller has no stock to write.
    if (delta != 0) r.products.push_back(withStock(products, p->id, std::max(0.0, stock)));
    r.transaction = *record;
  }
  r.transaction["qty"] = qtyJson(newQty);
  r.transaction["jalaliDate"] = date;
  std::string note(i18n::trimSpace(input.description));
  // Clearing the note removes the field, matching newTransaction, which leaves a blank one out.
  if (note.empty())
    r.transaction.erase("description");
  else
    r.transaction["description"] = note;
  r.transaction["edited"] = true;
  r.transaction["editedAt"] = now;
  r.ok = true;
  return r;
}

// Gives the product records as they would be without the movement. A menu sale returns its
// ingredients, not the menu item, and ingredients that are gone are passed over. With a stock of
// 8, reversing 5 in gives 3 and reversing 5 out gives 13.
std::vector<JsonObject> reverseMovement(const ProductTable& products, const JsonObject& record) {
  std::vector<JsonObject> out;
  records::Transaction t = records::readTransaction(record);
  const Product* p = products.find(t.productId);
  double qty = roundQty(t.qty);
  if (isMenuSale(t, p)) {
    for (const auto& c : consumedOf(t, products))
      if (const Product* ing = products.find(c.productId))
        out.push_back(withStock(products, ing->id, roundQty(ing->stock + c.qty)));
    return out;
  }
  if (!p) return out;
  bool in = t.isIn();
  out.push_back(withStock(products, p->id, roundQty(in ? p->stock - qty : p->stock + qty)));
  return out;
}

// --- Low stock, figures, forecasts ------------------------------------------------

bool isLowStock(const Product& p) { return p.stock <= 0 || (p.minStock > 0 && p.stock <= p.minStock); }

// Narrower than isLowStock: a product at 0 without a minimum is low, but is not counted here.
std::size_t restockCount(const std::vector<Product>& products) {
  return static_cast<std::size_t>(std::count_if(
      products.begin(), products.end(), [](const Product& p) { return p.minStock > 0 && p.stock <= p.minStock; }));
}

// The two marks are Unicode's left-to-right isolate and its end. They keep the parts of the number
// in order inside right-to-left text.
std::string invoiceLabel(std::string_view invoiceNo) {
  std::string no = "\u2066" + i18n::localDigits(invoiceNo) + "\u2069";
  return i18n::fill(i18n::t("inventory.soldInvoice"), {{"no", no}});
}

Movement readMovement(const records::Transaction& t) { return {t.productId, t.isOut(), t.qty, t.jalaliDate}; }

StockStats stockStats(const std::vector<Product>& products, const std::vector<Movement>& movements,
                      std::string_view today) {
  StockStats s;
  s.products = products.size();
  for (const auto& p : products) {
    s.totalStock = roundQty(s.totalStock + p.stock);
    if (isLowStock(p)) ++s.low;
    s.inventoryValue = accounting::addMoney(s.inventoryValue, p.stock * p.buyPrice);
  }
  for (const auto& m : movements) {
    // Dates are compared as text, so today must be in the stored form.
    if (m.jalaliDate != today) continue;
    (m.out ? s.todayOut : s.todayIn) = roundQty((m.out ? s.todayOut : s.todayIn) + m.qty);
  }
  return s;
}

std::optional<double> outflow30(const std::vector<Movement>& movements, std::string_view productId,
                                std::int64_t nowMs) {
  // A day is placed by its start. When nowMs falls at noon, the day exactly 30 days back began
  // before this limit and is left out.
  std::int64_t from = nowMs - 30 * kMsPerDay;
  double total = 0;
  bool any = false;
  for (const auto& m : movements) {
    if (!m.out || m.productId != productId) continue;
    auto at = dayStartMs(m.jalaliDate);
    // A date that does not read is skipped, as it cannot be placed in the window.
    if (!at || *at < from) continue;
    total = roundQty(total + m.qty);
    any = true;
  }
  if (!any || !(total > 0)) return std::nullopt;
  return total;
}

std::optional<double> daysLeft(double stock, const std::vector<Movement>& movements, std::string_view productId,
                               std::int64_t nowMs) {
  if (stock <= 0) return 0.0;
  auto out = outflow30(movements, productId, nowMs);
  if (!out) return std::nullopt;
  // An outflow of 60 is 2 a day, so a stock of 11 lasts 5.5 days and is given as 5. With stock but
  // no outflow there is no forecast.
  return std::max(0.0, std::floor(stock / (*out / 30)));
}

std::optional<double> suggestedOrder(double stock, const std::vector<Movement>& movements, std::string_view productId,
                                     std::int64_t nowMs) {
  auto out = outflow30(movements, productId, nowMs);
  if (!out) return std::nullopt;
  // Orders what another 30 days would use beyond the stock: an outflow of 60 with 12.5 in stock
  // gives 47.5, rounded up to 48. Rounding before ceil keeps a remainder of the division from
  // adding a whole unit, and ample stock gives 0.
  return std::max(0.0, std::ceil(roundQty(*out / 30 * 30) - stock));
}

}  // namespace veldo::stock
