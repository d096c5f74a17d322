#pragma once
// The inventory page's rules as plain functions over records: quantities typed in a
// sub-unit, the suggested amount, the products often bought together, the buy-price
// drift after an entry, the 7-day chart, the stock list's rows and the product drawer.
// Texts are made here in the current language; sellers never get buy prices, values,
// cost or profit (the fields are left out).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/i18n/messages.hpp"
#include "core/records/transaction.hpp"
#include "core/store/json_text.hpp"
#include "stock/product.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::stock {

// --- Quantities and amounts -----------------------------------------------------------

struct EntryQty {
  double qty = 0;   // in main units, three decimals
  bool ok = false;  // a finite quantity above 0
};
// A typed quantity (ASCII, Persian or Arabic digits). In the sub-unit of a product that
// has one, it is converted with fromSubUnits and rounded to a whole number of main units
// (1500 g of a kilogram product: 2; 300 g: 0, refused).
EntryQty entryQty(const Product* product, std::string_view typed, bool inSubUnit);

// The suggested amount text: empty without a product, for a quantity not above 0 or a
// price not above 0; else round2(quantity × price), the price being the one given, else
// the buy price for an entry and the sale price for a dispatch.
std::string autoAmount(const Product* product, std::string_view qtyText, bool dispatch,
                       std::optional<double> unitPrice = std::nullopt);

// Direct items with stock above 0 and menu items of which at least one can be made.
bool offeredForDispatch(const Product& product, const ProductTable& products);

// --- Products bought together ---------------------------------------------------------

// What a sale tells about its buyer: the trimmed person and the product.
struct CompanionSale {
  std::string person, productId;
};
// An `out` record that is not refunded, has an amount above 0 (round2) and a person.
std::optional<CompanionSale> companionSaleOf(const records::Transaction& transaction);

struct Companion {
  std::string name;       // the other product's name
  std::string productId;  // the first product of that name offered for dispatch
  int buyers = 0;         // persons who bought both
};
// For the product name chosen: the other names bought by the same persons, most shared
// buyers first, ties by name, at most `limit`, only names offered for dispatch now.
// Sales of products that no longer exist are left out.
std::vector<Companion> companionProducts(const std::vector<CompanionSale>& sales, const ProductTable& products,
                                         std::string_view name, std::size_t limit);
std::vector<Companion> companionProducts(const JsonArray& transactions, const ProductTable& products,
                                         std::string_view name, std::size_t limit);
// The same from the counts already made: for each other (trimmed) name, the persons who
// bought both.
std::vector<Companion> rankCompanions(const std::map<std::string, int>& shared, const ProductTable& products,
                                      std::size_t limit);

// --- Buy price drift ------------------------------------------------------------------

struct BuyDrift {
  double oldPrice = 0, newPrice = 0;
  std::string text;  // "Buy price changed: old → new (+5٪)"
};
// After a priced entry: unit = round2(round2(amount) ÷ quantity); a notice when the old
// buy price is above 0 and |unit − old| ÷ old ≥ 0.05. The change in brackets is
// round((new − old) ÷ old × 100), with "+" when the price rose.
std::optional<BuyDrift> buyPriceDrift(double oldPrice, double amount, double qty);

// --- Sale form extras -----------------------------------------------------------------

// "Recipe — …: name × q • …" for a menu item: each ingredient's merged need (main unit)
// times the typed quantity (1 while none is typed), " (Nothing available to dispatch)"
// after an ingredient whose stock is below its need, "؟" for an ingredient that is gone.
std::string recipeLineText(const Product& menuItem, const ProductTable& products, double qty);

// What one unit of a sale costs the shop: the buy price, or the recipe cost of a menu
// item (the live profit of salePlan).
// A movement's kind by its own name, as the entry and dispatch forms are titled ("Stock in",
// "Stock out"): the badge of a row in the drawer, the history and the reports (the history's
// kind filter says "Entries only" / "Dispatches only").
std::string movementKindText(bool out);
double saleUnitCost(const Product& product, const ProductTable& products);

// --- The 7-day chart ------------------------------------------------------------------

struct WeekScale {
  double px = 110;             // the largest value's bar
  double minPx = 5;            // a value above 0 gets at least this
  double zeroPx = 2;           // a 0 gets this, faded
  std::size_t labelChars = 0;  // the weekday cut to this many characters (0: whole)
};

// The weekday's name, 0 = Sunday (یکشنبه in Persian).
std::string weekdayName(int weekday, i18n::Lang lang);

// {empty, days: [{date, label, inQty, outQty, inText, outText, inPx, outPx, inFaded,
// outFaded}]} for 6 days ago … today, over the movements given (those of one product
// for the drawer). The label is the weekday and the month/day as the language shows dates.
JsonObject weekChart(const std::vector<Movement>& movements, std::string_view today, const WeekScale& scale);

// --- The stock list and the drawer ----------------------------------------------------

// "— supplier (unit)".
std::string sellerUnitText(const Product& product);
// {text, background, foreground} of the product's type.
JsonObject typeBadge(const Product& product);

struct NoteLine {
  bool out = false;
  double qty = 0;
  std::string date, note;  // stored date, trimmed note
};
// A record's note line, when it has one.
std::optional<NoteLine> noteLineOf(const records::Transaction& transaction);

struct StockForecast {
  std::optional<double> daysLeft, order;
};

// One row of the stock list: {id, name, sellerUnit, typeBadge, low, stockText,
// valueText?, daysLeftText?, daysRed?, orderText?, barPct, notes: [{kind, qtyText, date,
// note}]}.
JsonObject stockRow(const Product& product, bool seller, const StockForecast& forecast,
                    const std::vector<NoteLine>& notes);

// The unit price a record shows in the drawer's price history: round2(amount ÷ quantity)
// when both are above 0 and the result is too; sellers see dispatches only.
std::optional<double> drawerUnitPrice(const records::Transaction& record, bool seller);

// How many of a product's newest records the drawer shows, and how many priced ones its
// price history takes.
constexpr std::size_t kDrawerLatest = 8;
constexpr std::size_t kDrawerPrices = 8;

// What the drawer shows of all of a product's records: the quantity totals in and out and
// the movements the week chart is drawn from (those of the last days suffice).
struct DrawerFigures {
  double totalIn = 0, totalOut = 0;
  std::vector<Movement> week;
};
// The figures over every record of the product.
DrawerFigures drawerFigures(const std::vector<records::Transaction>& records);

// The drawer of one product: {name, sellerUnit, typeBadge, stockText, totalInText,
// totalOutText, week, prices: [{date, kind, priceText, px}], latest: [{id, kind, kindText,
// qtyText, date, note, invoiceText?}]}. `newest` holds the product's newest records, newest first: at
// least its newest kDrawerLatest and the first kDrawerPrices with a drawerUnitPrice (or
// all it has). The price history lists those priced records oldest first; the bar is the
// price over the largest one shown, 18 px.
JsonObject drawerData(const Product& product, const ProductTable& products,
                      const std::vector<records::Transaction>& newest, const DrawerFigures& figures, bool seller,
                      std::string_view today);
// The same over all of the product's records, newest first.
JsonObject drawerData(const Product& product, const ProductTable& products,
                      const std::vector<records::Transaction>& records, bool seller, std::string_view today);

}  // namespace veldo::stock
