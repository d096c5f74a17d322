/*
 * Turns products, transactions and typed text into the values and ready-made texts the inventory
 * page shows. The functions keep nothing between calls, but texts and some sort orders follow the
 * current language read from i18n, so it must be set before they run. Sales flow through
 * companionSaleOf into companionProducts, which counts shared buyers and leaves order and limit to
 * rankCompanions. For the drawer, drawerFigures reduces the records to totals and movements,
 * weekChart draws the movements, and drawerData joins both with the newest records. Flags for
 * sellers decide which price fields are produced at all.
 */
#include "stock/inventory_rules.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "core/i18n/collation.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/jalali.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::stock {

namespace {

// NaN and infinity become 0, so one bad price or quantity cannot spread through a product or a
// running sum.
double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }

// The text is wrapped as a JSON string because numberOfInput takes a Json pointer. Callers test
// the result with isfinite before they use it.
double typedNumber(std::string_view text) {
  Json value(text);
  return numberOfInput(&value);
}

std::string trimmed(std::string_view s) { return std::string(i18n::trimSpace(s)); }

// The first `n` code points of a text (all of it for 0).
std::string cutChars(std::string_view text, std::size_t n) {
  if (n == 0) return std::string(text);
  // `i` counts bytes and `count` counts code points. nextCodePoint moves `i` past a whole
  // character, so the cut never falls inside a multi-byte Persian or Arabic letter.
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    i18n::nextCodePoint(text, i);
    ++count;
  }
  return std::string(text.substr(0, i));
}

// "9/26" of a stored date as the language shows dates (Gregorian outside Persian).
std::string monthDay(std::string_view stored) {
  // Digits are made Latin first, because the zero stripping below compares with the ASCII '0';
  // localDigits turns them back at the end. In Persian "1404/09/26" loses its year, becomes "9/26"
  // and is shown as "۹/۲۶".
  std::string shown = i18n::toLatinDigits(i18n::showDate(stored));
  auto a = shown.find('/');
  if (a == std::string::npos) return i18n::localDigits(shown);
  std::string rest = shown.substr(a + 1);
  auto b = rest.find('/');
  if (b == std::string::npos) return i18n::localDigits(rest);
  // The last character is kept even when it is a zero, so "00" becomes "0" and not an empty text.
  auto strip = [](std::string s) {
    while (s.size() > 1 && s[0] == '0') s.erase(0, 1);
    return s;
  };
  return i18n::localDigits(strip(rest.substr(0, b)) + "/" + strip(rest.substr(b + 1)));
}

// Gives nothing for a date that cannot be read or has no day number; weekChart then shows the
// label without a weekday name.
std::optional<int> weekdayOf(std::string_view stored) {
  auto j = i18n::readJalali(stored);
  if (!j) return std::nullopt;
  auto day = i18n::jalaliToDayNumber(*j);
  if (!day) return std::nullopt;
  return i18n::weekdayOfDayNumber(*day);
}

// `largest` must be above 0; weekChart passes at least 1. With 110 px for a largest value of 6, a
// value of 3 gets 55 px, while 0.01 rounds to 0 px and is raised to minPx so that it stays
// visible. NaN fails the first test and is drawn like a 0.
double barPx(double value, double largest, const WeekScale& scale) {
  if (!(value > 0)) return scale.zeroPx;
  return std::max(scale.minPx, std::round(value / largest * scale.px));
}

}  // namespace

std::string movementKindText(bool out) { return i18n::t(out ? "inventory.exitTitle" : "inventory.entryTitle"); }

// --- Quantities and amounts -----------------------------------------------------------

EntryQty entryQty(const Product* product, std::string_view typed, bool inSubUnit) {
  double q = typedNumber(typed);
  if (!std::isfinite(q)) return {};
  // Without a product, a sub-unit or a usable factor the flag is ignored and the number is taken
  // as main units, so 7 typed for a plain product stays 7.
  if (inSubUnit && product && !product->subUnit.empty() && i18n::normalizeFactor(product->subFactor) > 0)
    q = std::round(i18n::fromSubUnits(q, product->subFactor));
  else
    q = roundQty(q);
  // The sign is tested after rounding: 300 g of a kilogram product is 0.3, rounds to 0 and is
  // refused. A typed -3 comes back as qty -3 with ok false, so callers must look at ok and not
  // only at qty.
  return {q, q > 0};
}

std::string autoAmount(const Product* product, std::string_view qtyText, bool dispatch,
                       std::optional<double> unitPrice) {
  if (!product) return "";
  double qty = typedNumber(qtyText);
  // The isfinite test is needed besides the sign test, since infinity is above 0 too.
  if (!std::isfinite(qty) || !(qty > 0)) return "";
  // A price that is given wins even when it is 0; it does not fall back to the product's own
  // price, and the next test then returns an empty text.
  double price = unitPrice ? finiteOr0(*unitPrice) : (dispatch ? product->sellPrice : product->buyPrice);
  if (!(price > 0)) return "";
  return i18n::numberText(i18n::round2(qty * price));
}

// For a menu item the ingredients decide through producibleCount, and its own stock figure is not
// looked at. Raw materials are refused whatever their stock.
bool offeredForDispatch(const Product& p, const ProductTable& products) {
  if (p.saleType == SaleType::raw) return false;
  if (p.saleType == SaleType::recipe) return producibleCount(p, products) > 0;
  return p.stock > 0;
}

// --- Products bought together ---------------------------------------------------------

std::optional<CompanionSale> companionSaleOf(const records::Transaction& t) {
  if (!t.isOut() || t.refunded) return std::nullopt;
  // The amount is rounded before the test, so 0.004 counts as no amount.
  if (!(i18n::round2(t.money.amount) > 0)) return std::nullopt;
  // The trimmed name is the key buyers are grouped by, so " Ali " and "Ali" are one person. Letter
  // case is left as it is.
  std::string person = trimmed(t.money.person);
  if (person.empty() || t.productId.empty()) return std::nullopt;
  return CompanionSale{std::move(person), t.productId};
}

// Products are matched by trimmed name and not by id, so two products called "Bread" count as one
// companion, and no other product of the chosen name is suggested as its own companion.
std::vector<Companion> companionProducts(const std::vector<CompanionSale>& sales, const ProductTable& products,
                                         std::string_view name, std::size_t limit) {
  std::string chosen = trimmed(name);
  std::vector<Companion> out;
  if (chosen.empty() || limit == 0) return out;
  // Each buyer's set of names; a name counts once per buyer.
  std::unordered_map<std::string, std::set<std::string>> byPerson;
  for (const auto& s : sales) {
    // A sale holds only the product id, so without the product there is no name to count.
    const Product* p = products.find(s.productId);
    if (!p) continue;
    byPerson[s.person].insert(trimmed(p->name));
  }
  std::map<std::string, int> shared;
  // The order of this hash map does not affect the result, as the counts are summed into a sorted
  // map and ranked afterwards.
  for (const auto& [person, names] : byPerson) {
    // Only buyers of the chosen name add to the counts, once for each other name in their set.
    // Someone who bought Apple once and Bread five times adds 1 to Bread.
    if (!names.count(chosen)) continue;
    for (const auto& n : names)
      if (n != chosen) ++shared[n];
  }
  return rankCompanions(shared, products, limit);
}

std::vector<Companion> rankCompanions(const std::map<std::string, int>& shared, const ProductTable& products,
                                      std::size_t limit) {
  std::vector<Companion> out;
  if (limit == 0) return out;
  // The first product of each name that can be dispatched now.
  std::map<std::string, std::string> offered;
  // try_emplace leaves an existing entry alone, so table order decides the id. With a first Bread
  // at stock 0 and a second at 3, the second is taken, because the first is not offered.
  for (const auto& p : products.products())
    if (shared.count(trimmed(p.name)) && offeredForDispatch(p, products)) offered.try_emplace(trimmed(p.name), p.id);
  i18n::Lang lang = i18n::currentLang();
  // The collation key is made once per name here, so the sort does not have to build it again in
  // each comparison.
  std::vector<std::pair<std::string, Companion>> ranked;  // collation key, companion
  for (const auto& [n, count] : shared) {
    auto it = offered.find(n);
    // Names not offered are dropped before the limit applies, so they take no place from a
    // lower-ranked name that can be dispatched.
    if (it == offered.end()) continue;
    ranked.push_back({i18n::collationKey(n, lang), Companion{n, it->second, count}});
  }
  // The plain name is the last criterion, so two names with the same collation key still have a
  // fixed order.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    if (a.second.buyers != b.second.buyers) return a.second.buyers > b.second.buyers;
    if (a.first != b.first) return a.first < b.first;
    return a.second.name < b.second.name;
  });
  for (auto& r : ranked) {
    if (out.size() >= limit) break;
    out.push_back(std::move(r.second));
  }
  return out;
}

std::vector<Companion> companionProducts(const JsonArray& transactions, const ProductTable& products,
                                         std::string_view name, std::size_t limit) {
  std::vector<CompanionSale> sales;
  // Entries that are not objects are skipped, and so are records companionSaleOf turns down.
  for (const auto& t : transactions)
    if (t.is_object())
      if (auto s = companionSaleOf(records::readTransaction(t.get_object()))) sales.push_back(std::move(*s));
  return companionProducts(sales, products, name, limit);
}

// --- Buy price drift ------------------------------------------------------------------

std::optional<BuyDrift> buyPriceDrift(double oldPrice, double amount, double qty) {
  // The tests are written as !(x > 0) so that NaN is refused along with 0 and negative numbers.
  // The old price must be above 0 because it is the divisor below.
  if (!(oldPrice > 0) || !(qty > 0) || !std::isfinite(amount)) return std::nullopt;
  double unit = i18n::round2(i18n::round2(amount) / qty);
  if (!(unit > 0)) return std::nullopt;
  // A hair of tolerance so that exactly 5 % computed in floating point still counts.
  if (std::fabs(unit - oldPrice) / oldPrice < 0.05 - 1e-9) return std::nullopt;
  double change = std::round((unit - oldPrice) / oldPrice * 100);
  // Only the plus sign is added by hand; for a fall the number itself carries the minus, as in
  // "-15٪".
  std::string pct = (unit > oldPrice ? "+" : "") + i18n::formatNumber(change) + "٪";
  BuyDrift d{oldPrice, unit, ""};
  d.text = i18n::t("inventory.buyChanged") + ": " + i18n::formatMoney(oldPrice) + " → " + i18n::formatMoney(unit) +
           " (" + pct + ")";
  return d;
}

// --- Sale form extras -----------------------------------------------------------------

std::string recipeLineText(const Product& menuItem, const ProductTable& products, double qty) {
  double times = qty > 0 ? qty : 1;
  std::string parts;
  for (const auto& merged : mergedRecipeNeeds(menuItem, products)) {
    const Product* ing = products.find(merged.productId);
    double need = roundQty(merged.qty * times);
    // Shown as the recipe says it: in the sub-unit when every line of the ingredient is
    // in it, else in the main unit; the typed quantity for an ingredient that is gone.
    bool allSub = true;
    // Sum of the quantities as the recipe lines state them, with no conversion. It is used only
    // when the ingredient is gone, as there is then no unit or factor to convert with.
    double typed = 0;
    for (const auto& line : menuItem.recipe)
      if (line.productId == merged.productId) {
        allSub = allSub && line.sub;
        typed += line.qty;
      }
    // A need of 0.4 kg whose lines are all in grams is shown as 400 g. If one line of the same
    // ingredient is in kilograms, the whole need is shown in kilograms.
    double shown = !ing ? roundQty(typed * times) : allSub ? i18n::toSubUnits(need, ing->subFactor) : need;
    std::string unit = !ing ? std::string() : allSub ? ing->subUnit : ing->unit;
    std::string part = (ing ? ing->name : std::string("؟")) + " × " + i18n::formatQtyUnit(shown, unit);
    // kStockTolerance keeps a tiny floating-point difference from marking an ingredient as short.
    // The comparison is in main units, whichever unit is shown.
    if (!ing || !(merged.qty > 0) || ing->stock + kStockTolerance < need)
      part += " (" + i18n::t("inventory.noStock") + ")";
    if (!parts.empty()) parts += " • ";
    parts += part;
  }
  return i18n::t("products.recipeTitle") + ": " + parts;
}

// A menu item's own buy price is not used; its cost comes from the ingredients.
double saleUnitCost(const Product& p, const ProductTable& products) {
  return p.saleType == SaleType::recipe ? recipeCost(p, products).cost : p.buyPrice;
}

// --- The 7-day chart ------------------------------------------------------------------

std::string weekdayName(int weekday, i18n::Lang lang) {
  // The three arrays must keep the same order, Sunday first, because the weekday number is used
  // directly as the index.
  static constexpr std::string_view fa[] = {"یکشنبه", "دوشنبه", "سه‌شنبه", "چهارشنبه", "پنج‌شنبه",
                                            "جمعه",   "شنبه"};
  static constexpr std::string_view ar[] = {"الأحد", "الاثنين", "الثلاثاء", "الأربعاء", "الخميس", "الجمعة", "السبت"};
  static constexpr std::string_view en[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
  // This must come before the lookups, which would otherwise read outside the arrays. Languages
  // other than Persian and Arabic get the English names.
  if (weekday < 0 || weekday > 6) return "";
  switch (lang) {
    case i18n::Lang::fa: return std::string(fa[weekday]);
    case i18n::Lang::ar: return std::string(ar[weekday]);
    default: return std::string(en[weekday]);
  }
}

JsonObject weekChart(const std::vector<Movement>& movements, std::string_view today, const WeekScale& scale) {
  struct Day {
    std::string date;
    double in = 0, out = 0;
  };
  std::vector<Day> days;
  // There are seven entries, oldest first, so index 6 is today. When addDays fails the entry stays
  // with an empty date, which the loop below matches with no movement.
  for (int back = 6; back >= 0; --back) days.push_back({i18n::addDays(today, -back).value_or(""), 0, 0});
  // Dates are compared as text, so movements must be stored in the same written form as addDays
  // returns. Movements outside the seven days are dropped and do not affect the scale.
  for (const auto& m : movements)
    for (auto& d : days)
      if (!d.date.empty() && m.jalaliDate == d.date) {
        (m.out ? d.out : d.in) = roundQty((m.out ? d.out : d.in) + finiteOr0(m.qty));
        break;
      }
  // Starting at 1 avoids a division by zero in an empty week. It also keeps small quantities
  // small: if the largest is 0.5, its bar is half height. In and out share this one scale, so
  // their bars can be compared.
  double largest = 1;
  bool empty = true;
  for (const auto& d : days) {
    largest = std::max({largest, d.in, d.out});
    if (d.in > 0 || d.out > 0) empty = false;
  }
  i18n::Lang lang = i18n::currentLang();
  JsonArray list;
  for (const auto& d : days) {
    auto wd = weekdayOf(d.date);
    std::string label = cutChars(wd ? weekdayName(*wd, lang) : "", scale.labelChars) + " " + monthDay(d.date);
    // The faded flags use the same test as barPx, so a bar is faded exactly when it has the zero
    // height.
    list.emplace_back(JsonObject{{"date", d.date},
                                 {"label", label},
                                 {"inQty", d.in},
                                 {"outQty", d.out},
                                 {"inText", i18n::formatQty(d.in)},
                                 {"outText", i18n::formatQty(d.out)},
                                 {"inPx", barPx(d.in, largest, scale)},
                                 {"outPx", barPx(d.out, largest, scale)},
                                 {"inFaded", !(d.in > 0)},
                                 {"outFaded", !(d.out > 0)}});
  }
  return JsonObject{{"empty", empty}, {"days", std::move(list)}};
}

// --- The stock list and the drawer ----------------------------------------------------

std::string sellerUnitText(const Product& p) { return "— " + p.seller + " (" + p.unit + ")"; }

JsonObject typeBadge(const Product& p) {
  BadgeColor c = typeBadgeColor(p.type);
  return JsonObject{{"text", p.type}, {"background", c.background}, {"foreground", c.foreground}};
}

std::optional<NoteLine> noteLineOf(const records::Transaction& t) {
  std::string note = trimmed(t.description);
  if (note.empty()) return std::nullopt;
  return NoteLine{t.isOut(), t.qty, t.jalaliDate, std::move(note)};
}

// Optional fields are left out of the row and not set to null, so readers must check that they
// exist. For a seller the stock value is missing because it would reveal the buy price.
JsonObject stockRow(const Product& p, bool seller, const StockForecast& forecast, const std::vector<NoteLine>& notes) {
  bool low = isLowStock(p);
  JsonObject row{{"id", p.id},
                 {"name", p.name},
                 {"sellerUnit", sellerUnitText(p)},
                 {"typeBadge", typeBadge(p)},
                 {"low", low},
                 {"stockText", i18n::formatQtyWithSub(p.stock, p.unit, p.subUnit, p.subFactor)}};
  if (!seller && p.buyPrice > 0)
    row["valueText"] =
        i18n::t("inventory.rowValue") + ": " + i18n::formatMoneyCompact(i18n::round2(p.stock * p.buyPrice));
  // The order suggestion sits inside this block: a low product with a suggested order still shows
  // none when its days left are unknown or above 14.
  if (forecast.daysLeft && *forecast.daysLeft <= 14) {
    row["daysLeftText"] = "~" + i18n::formatNumber(*forecast.daysLeft) + " " + i18n::t("inventory.daysLeft");
    row["daysRed"] = *forecast.daysLeft <= 7;
    if (low && forecast.order && *forecast.order > 0)
      row["orderText"] = i18n::t("inventory.orderSuggest") + ": " +
                         i18n::formatQtyWithSub(*forecast.order, p.unit, p.subUnit, p.subFactor);
  }
  // The bar is full at twice the minimum stock: 10 in stock with a minimum of 12 gives 10 ÷ 24, or
  // 42. Taking the stock itself into the span keeps larger stocks at 100, and the 1.0 avoids
  // dividing by zero.
  double span = std::max({2 * p.minStock, p.stock, 1.0});
  row["barPct"] = std::min(100.0, std::round(p.stock / span * 100));
  JsonArray list;
  for (const auto& n : notes)
    list.emplace_back(JsonObject{{"kind", n.out ? "out" : "in"},
                                 {"qtyText", i18n::formatQtyUnit(n.qty, p.unit)},
                                 {"date", i18n::localDigits(i18n::showDate(n.date))},
                                 {"note", n.note}});
  row["notes"] = std::move(list);
  return row;
}

std::optional<double> drawerUnitPrice(const records::Transaction& r, bool seller) {
  // The unit price of an entry is what the shop paid, so a seller gets none.
  if (seller && !r.isOut()) return std::nullopt;
  double amount = r.money.amount, qty = r.qty;
  if (!(amount > 0) || !(qty > 0)) return std::nullopt;
  double unit = i18n::round2(amount / qty);
  // A tiny amount can round to 0, such as 0.001 for one unit, and then counts as no price.
  if (!(unit > 0)) return std::nullopt;
  return unit;
}

DrawerFigures drawerFigures(const std::vector<records::Transaction>& records) {
  DrawerFigures f;
  f.week.reserve(records.size());
  for (const auto& r : records) {
    Movement m = readMovement(r);
    (m.out ? f.totalOut : f.totalIn) = roundQty((m.out ? f.totalOut : f.totalIn) + m.qty);
    // Moved only after the totals above have read it. Those totals are rounded at each step, so
    // floating-point error does not build up over many records.
    f.week.push_back(std::move(m));
  }
  return f;
}

// The figures are passed apart from `newest`, so the totals can cover all records while only the
// newest few are handed over in full.
JsonObject drawerData(const Product& p, const ProductTable& products, const std::vector<records::Transaction>& newest,
                      const DrawerFigures& figures, bool seller, std::string_view today) {
  std::string lang(i18n::langCode(i18n::currentLang()));
  // The drawer's bars are smaller than the default scale. English weekdays are cut to three
  // letters ("Wed"), those of other languages to six characters.
  WeekScale scale{64, 3, 2, lang == "en" ? std::size_t{3} : std::size_t{6}};

  struct Price {
    std::string date;
    bool out;
    double price;
  };
  std::vector<Price> prices;
  for (const auto& r : newest) {
    // The limit counts priced records, so the search passes over unpriced ones and can reach
    // further back than the list of latest records.
    if (prices.size() >= kDrawerPrices) break;
    if (auto unit = drawerUnitPrice(r, seller)) prices.push_back({r.jalaliDate, r.isOut(), *unit});
  }
  // drawerUnitPrice returns only prices above 0, so `top` is above 0 whenever the loop that
  // divides by it runs.
  double top = 0;
  for (const auto& pr : prices) top = std::max(top, pr.price);
  JsonArray priceList;
  // The prices were collected newest first, so walking backwards puts the oldest first. With 33 as
  // the largest, a price of 23.5 gets 13 px, and none gets less than 2.
  for (auto it = prices.rbegin(); it != prices.rend(); ++it)
    priceList.emplace_back(JsonObject{{"date", i18n::localDigits(i18n::showDate(it->date))},
                                      {"kind", it->out ? "out" : "in"},
                                      {"priceText", i18n::formatMoney(it->price)},
                                      {"px", std::max(2.0, std::round(it->price / top * 18))}});

  JsonArray latest;
  for (std::size_t i = 0; i < newest.size() && i < kDrawerLatest; ++i) {
    const records::Transaction& r = newest[i];
    bool out = r.isOut();
    latest.emplace_back(JsonObject{{"kind", out ? "out" : "in"},
                                   {"kindText", movementKindText(out)},
                                   {"qtyText", i18n::formatQtyUnit(r.qty, p.unit)},
                                   {"date", i18n::localDigits(i18n::showDate(r.jalaliDate))},
                                   {"note", trimmed(r.description)}});
    // A numbered sale shows its invoice number, as its receipt prints it.
    JsonObject& row = latest.back().as_object();
    // `row` points into `latest` and is valid only until the next emplace_back, so the remaining
    // fields are set within this pass.
    row["id"] = r.id;
    if (!r.invoiceNo.empty()) row["invoiceText"] = invoiceLabel(r.invoiceNo);
    // A priced record opens its invoice (sellers get no purchase invoice: buy prices).
    row["canInvoice"] = r.priced() && !(r.isIn() && seller);
  }
  // For a menu item this is how many can be made from the ingredients now, not its own stock
  // figure.
  std::string stockText = p.saleType == SaleType::recipe
                              ? i18n::formatQtyUnit(producibleCount(p, products), p.unit)
                              : i18n::formatQtyWithSub(p.stock, p.unit, p.subUnit, p.subFactor);
  return JsonObject{{"name", p.name},
                    {"sellerUnit", sellerUnitText(p)},
                    {"typeBadge", typeBadge(p)},
                    {"stockText", stockText},
                    {"totalInText", i18n::formatQtyUnit(figures.totalIn, p.unit)},
                    {"totalOutText", i18n::formatQtyUnit(figures.totalOut, p.unit)},
                    {"week", weekChart(figures.week, today, scale)},
                    {"prices", std::move(priceList)},
                    {"latest", std::move(latest)}};
}

// The one list serves as both the newest records and the source of the totals, so it must be
// complete and sorted newest first.
JsonObject drawerData(const Product& p, const ProductTable& products, const std::vector<records::Transaction>& records,
                      bool seller, std::string_view today) {
  return drawerData(p, products, records, drawerFigures(records), seller, today);
}

}  // namespace veldo::stock
