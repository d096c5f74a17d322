#pragma once
// Stock movements: entries and dispatches with their money, edits, invoice numbers, low
// stock and the forecasts, as plain functions over records.
//
// A movement reads only the records it needs: the product (for a menu item also its
// ingredients) in a ProductTable, the account and the person in two lists. It answers
// the records it changed, so that the operation writes exactly those (a sale on a
// workspace of a million transactions costs what it changes). A full table and full
// lists work the same way.
//
// A menu-item sale records what it took from each ingredient in `consumed`
// ([{productId, qty}], one entry per ingredient, lines naming the same ingredient
// merged), and every reversal gives back exactly that, never stock on the menu item.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/transaction.hpp"
#include "core/store/json_text.hpp"
#include "core/store/secure_random.hpp"
#include "stock/product.hpp"

namespace veldo::stock {

inline constexpr double kStockTolerance = 0.000000001;

// Quantities are kept to three decimals after every step.
double roundQty(double v);

struct MoneyInput {
  double amount = 0;
  double cash = 0;
  std::string accountId;
  std::string person;
};

struct MovementInput {
  std::string productId;
  double qty = 0;
  std::string jalaliDate;  // as typed in the current language's calendar
  std::string description;
  std::optional<MoneyInput> money;
  // Dispatches only.
  double discount = 0, discountPct = 0, tax = 0, taxPct = 0;
  std::string coupon;
};

// Reads {productId, qty, jalaliDate, description, money?: {amount, cash, accountId,
// person}, discount, discountPct, tax, taxPct, coupon}; numbers may be typed texts.
MovementInput parseMovementInput(const JsonObject& body);

// --- Invoice numbers --------------------------------------------------------------

// What numbering reads and writes in a workspace: the counter of a year, the number of
// priced sales of a year (to start a counter never written) and whether a number is
// already held by a transaction or a service sale.
class InvoiceBook {
 public:
  virtual ~InvoiceBook() = default;
  virtual Json counter(std::string_view year) = 0;  // as stored; null when absent
  virtual void setCounter(std::string_view year, std::int64_t value) = 0;
  virtual std::int64_t pricedSalesOfYear(std::string_view year) = 0;
  virtual bool taken(std::string_view invoiceNo) = 0;
};

// A source of random 32-bit numbers; store::secureRandom (OpenSSL) unless a test gives one.
using RandomSource = store::RandomSource;

inline constexpr std::string_view kInvoiceLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ";  // no I, no O

// The year of a stored date: the text before the first "/" in ASCII digits; "1405" when
// empty.
std::string invoiceYear(std::string_view storedDate);
// year-NNNNNN-XX: the counter (started at the year's priced sales) plus one, two random
// letters, retried up to 10 times while the number is taken, then once with 4 letters
// and no test. The counter is written through the book.
std::string nextInvoiceNo(std::string_view storedDate, InvoiceBook& book,
                          const RandomSource& random = store::secureRandom);

// --- Movements --------------------------------------------------------------------

// Consumed and mergedRecipeNeeds (what a unit of a menu item needs of each ingredient)
// are in product.hpp, with the recipes.

struct StockResult {
  bool ok = false;
  std::string error;                          // the message text on failure
  std::vector<JsonObject> products;           // every changed product record
  JsonObject transaction;                     // the new or edited record
  JsonArray accounts, persons;                // the lists given, with the money applied
  bool emptied = false;                       // a direct item's stock became exactly 0
  std::vector<std::string> shortIngredients;  // names of the missing ones (a refused menu item)
};

// An entry: product, quantity, date; money in (the account pays the cash, the rest is
// owed to the person, the product's supplier when none is typed). The transaction has
// a new id "t…", createdAt = now; the batch stamps updatedAt.
StockResult stockIn(const ProductTable& products, const JsonArray& accounts, const JsonArray& persons,
                    const MovementInput& input, std::string_view now);

// A dispatch: quantity, date, product, raw refused, stock (for a menu item every merged
// need), money out; a priced one gets an invoice number from the book.
StockResult stockOut(const ProductTable& products, const JsonArray& accounts, const JsonArray& persons,
                     const MovementInput& input, InvoiceBook& invoices, std::string_view now,
                     const RandomSource& random = store::secureRandom);

struct EditInput {
  double qty = 0;
  std::string jalaliDate;  // as typed
  std::string description;
};

// Quantity, date and note of a record (`record` null: errors.noRecord). A priced record
// keeps its quantity; the stock moves by the difference — for a menu-item sale the
// ingredients, by the difference of what it consumed, and `consumed` is rewritten.
// Money never changes.
StockResult editTransaction(const ProductTable& products, const JsonObject* record, const EditInput& input,
                            std::string_view now);

// What taking a movement back gives its products: an entry is taken off the product, a
// dispatch is given back (a menu-item sale to the ingredients it consumed). Products
// that are missing are skipped. For returns, refunds and the restore of a sale.
std::vector<JsonObject> reverseMovement(const ProductTable& products, const JsonObject& record);

// What a menu-item sale took: its `consumed`, or for an older record without one, the
// merged needs of the current recipe times its quantity.
std::vector<Consumed> consumedBy(const JsonObject& record, const ProductTable& products);

// The ids a movement's stock depends on: the product and, for a menu item, its
// ingredients (from `consumed` and the recipe).
std::vector<std::string> productsTouched(const Product* product, const JsonObject* record);

// "Invoice {no}" in the current language: the number in the language's digits, kept
// left to right as one piece (its dashes would reorder it inside a right-to-left line).
std::string invoiceLabel(std::string_view invoiceNo);

// --- Low stock, figures, forecasts ------------------------------------------------

// Stock ≤ 0, or a minimum above 0 with stock ≤ minimum.
bool isLowStock(const Product& product);
// Products with a minimum above 0 and stock ≤ minimum (the restock banner).
std::size_t restockCount(const std::vector<Product>& products);

// The fields of a transaction the figures use.
struct Movement {
  std::string productId;
  bool out = false;
  double qty = 0;
  std::string jalaliDate;
};
Movement readMovement(const records::Transaction& record);

struct StockStats {
  std::size_t products = 0;
  double totalStock = 0;
  double todayIn = 0, todayOut = 0;
  std::size_t low = 0;
  double inventoryValue = 0;  // stock × buy price (round2)
};
StockStats stockStats(const std::vector<Product>& products, const std::vector<Movement>& movements,
                      std::string_view today);

// Units of the product dispatched in the 30 days up to nowMs (a date counts from UTC
// midnight of its Gregorian day); nothing when none went out.
std::optional<double> outflow30(const std::vector<Movement>& movements, std::string_view productId, std::int64_t nowMs);
// 0 at stock ≤ 0; nothing without outflow; floor(stock ÷ (outflow ÷ 30)).
std::optional<double> daysLeft(double stock, const std::vector<Movement>& movements, std::string_view productId,
                               std::int64_t nowMs);
// nothing without outflow; max(0, ceil(outflow − stock)) for a 30-day horizon.
std::optional<double> suggestedOrder(double stock, const std::vector<Movement>& movements, std::string_view productId,
                                     std::int64_t nowMs);

}  // namespace veldo::stock
