#include "stock/inventory_api.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "accounting/accounts.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/commit_reply.hpp"
#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
#include "core/records/transaction.hpp"
#include "core/shell/tour.hpp"
#include "core/store/clock.hpp"
#include "core/store/keys.hpp"
#include "core/store/record_text.hpp"
#include "core/store/store.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/club_access.hpp"
#include "crm/coupons.hpp"
#include "crm/loyalty.hpp"
#include "crm/purchases.hpp"
#include "crm/sale_loyalty.hpp"
#include "sales/csv.hpp"
#include "sales/document.hpp"
#include "sales/documents_api.hpp"
#include "stock/inventory_rules.hpp"
#include "stock/product_search.hpp"
#include "stock/product_store.hpp"
#include "stock/sale_path.hpp"
#include "stock/sale_pricing.hpp"
#include "stock/stock_figures.hpp"
#include "stock/stock_rules.hpp"
#include "stock/stock_store.hpp"

namespace veldo::stock {

namespace {

constexpr std::string_view kSection = "inventory";
constexpr std::size_t kNotesPerProduct = 5;
constexpr int kRecentDays = 31;  // the forecasts' 30 days, with the day they start on

std::optional<Json> refuseRead(api::Context& ctx) { return locks::refuseSection(ctx, kSection); }

std::optional<Json> refuseChange(api::Context& ctx) { return locks::refuseChange(ctx, kSection); }

std::string key(std::string_view wid, std::string_view name) { return store::workspaceKey(wid, name); }

// A typed amount, percent or count of points: refused when it does not read or is too large.
double typedNumber(const JsonObject& body, std::string_view name) { return api::bodyAmount(body, name); }

// A typed cash part: empty (or absent) means the whole amount is paid.
double cashOf(const JsonObject& body, double amount) {
  const Json* v = body.if_contains("cash");
  if (!v || v->is_null() || (v->is_string() && i18n::trimSpace(v->get_string()).empty())) return amount;
  return api::inputNumber(v, "cash", api::kMaxAmount);
}

std::string textOf(const JsonObject& body, std::string_view name) { return std::string(jsonString(body, name)); }

bool flagOf(const JsonObject& body, std::string_view name) {
  const Json* v = body.if_contains(name);
  return v && v->is_bool() && v->as_bool();
}

// A typed quantity: a text as typed, or a number.
std::string qtyTextOf(const JsonObject& body) {
  const Json* v = body.if_contains("qty");
  if (v && v->is_number()) return i18n::numberText(v->to_number<double>());
  return textOf(body, "qty");
}

// --- The catalog: the store's one, as the products page lists it ---------------------

std::shared_ptr<const ProductIndex> catalog(api::Context& ctx, const std::string& wid) {
  return productCatalog(ctx.store, key(wid, "products"));
}

// --- What the page reads of the transactions ------------------------------------------
//
// Running figures kept by the store (stock_figures.hpp) and queries through the record
// indexes: nothing here passes over every record.

std::string transactionsKey(const std::string& wid) { return key(wid, "transactions"); }

// The first day of the recent movements (the forecasts' 30 days, with the day they start on).
std::string recentCutoff(std::string_view today) { return i18n::addDays(today, -kRecentDays).value_or(""); }

// --- Shared pieces -------------------------------------------------------------------

std::string productLabel(const Product& p, const ProductTable& products) {
  std::string label = p.name;
  if (!i18n::trimSpace(p.seller).empty()) label += " — " + p.seller;
  double count = p.saleType == SaleType::recipe ? producibleCount(p, products) : p.stock;
  return label + " (" + i18n::formatQtyUnit(count, p.unit) + ")";
}

// --- inventory.view --------------------------------------------------------------------

JsonObject productChoice(const Product& p, const ProductTable& products) {
  return JsonObject{{"id", p.id},
                    {"name", p.name},
                    {"seller", p.seller},
                    {"unit", p.unit},
                    {"subUnit", p.subUnit},
                    {"subFactor", p.subFactor},
                    {"saleType", saleTypeName(p.saleType)},
                    {"label", productLabel(p, products)},
                    {"canIn", true},
                    {"canOut", offeredForDispatch(p, products)},
                    {"hasWholesale", p.wsPrice > 0}};
}

constexpr std::size_t kChoiceWindow = 50;   // products in a form's choice unless asked
constexpr std::size_t kChoiceMost = 100;    // and at most
constexpr std::size_t kPersonsWindow = 20;  // counterparty suggestions unless asked
constexpr std::size_t kPersonsMost = 100;
constexpr std::size_t kMostChosen = 4;

// The texts of a body's array field, at most `most`.
std::vector<std::string> textsOf(const JsonObject& body, std::string_view name, std::size_t most) {
  std::vector<std::string> out;
  if (const Json* v = body.if_contains(name); v && v->is_array())
    for (const auto& e : v->get_array())
      if (e.is_string() && out.size() < most) out.emplace_back(e.get_string());
  return out;
}

// One form's product choice: a window (fields with the prefix, "in" or "out") of the
// products matching the form's search, in stored order; the entry takes every product,
// the dispatch those that can go out now.
void putChoice(JsonObject& reply, const JsonObject& body, const ProductIndex& index, bool out) {
  std::string_view side = out ? "out" : "in";
  const ProductTable& products = index.table();
  std::string q(jsonString(body, std::string(side) + "Q"));
  std::vector<std::uint32_t> matching = index.list(q, ProductSort::name, i18n::currentLang());
  std::sort(matching.begin(), matching.end());
  std::vector<const Product*> offered;
  for (auto i : matching)
    if (!out || offeredForDispatch(products.product(i), products)) offered.push_back(&products.product(i));
  api::ListWindow w = api::readWindow(body, offered.size(), kChoiceWindow, kChoiceMost, side);
  JsonArray list;
  for (std::size_t i = w.offset; i < w.end(); ++i) list.emplace_back(productChoice(*offered[i], products));
  reply[std::string(side) + "Products"] = std::move(list);
  api::putWindow(reply, w, side);
}

// The counterparty suggestions: a window of the persons matching `personQ` (name, phone
// or customer number), and `known`: the persons named in `knownPersons` exactly.
void putPersons(JsonObject& reply, const JsonObject& body, store::Store& st, const std::string& wid) {
  std::string_view q = i18n::trimSpace(jsonString(body, "personQ"));
  std::vector<std::string> names = textsOf(body, "knownPersons", kMostChosen);
  std::vector<JsonObject> matching;
  JsonArray known;
  for (const auto& p : st.readList(key(wid, "persons"))) {
    if (!p.is_object()) continue;
    const JsonObject& o = p.get_object();
    double no = jsonNumberOr(o, "customerNo", 0);
    std::string_view name = jsonString(o, "name"), phone = jsonString(o, "phone");
    bool isKnown = std::find(names.begin(), names.end(), name) != names.end();
    bool matches = q.empty() || i18n::matchesSearch(std::string(name) + " " + std::string(phone) + " " +
                                                        (no > 0 ? i18n::numberText(no) : std::string()),
                                                    q);
    if (!isKnown && !matches) continue;
    JsonObject row{{"name", name},
                   {"customerNoText", no > 0 ? i18n::localDigits(i18n::numberText(no)) : ""},
                   {"phone", phone}};
    if (isKnown) known.emplace_back(row);
    if (matches) matching.push_back(std::move(row));
  }
  api::ListWindow w = api::readWindow(body, matching.size(), kPersonsWindow, kPersonsMost, "persons");
  JsonArray persons;
  for (std::size_t i = w.offset; i < w.end(); ++i) persons.emplace_back(std::move(matching[i]));
  reply["persons"] = std::move(persons);
  reply["known"] = std::move(known);
  api::putWindow(reply, w, "persons");
}

// The tiles, the two forms' choices and the accounts, every list one window: each form's
// products matching its search (`inQ`, `outQ`, windows `in…` and `out…`), `chosen` (the
// products the forms hold, given whole wherever they are), the counterparty suggestions;
// `inTotal` and `outTotal` count what each form can take at all. The reply stays small on
// any workspace.
Json viewOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  bool seller = locks::isSeller(ctx.store);
  auto index = catalog(ctx, wid);
  const ProductTable& products = index->table();
  std::string today = i18n::todayJalali();
  StockStats s = stockStats(products.products(), movementsSince(ctx.store, transactionsKey(wid), today), today);
  JsonObject tiles{{"productsText", i18n::formatNumber(static_cast<double>(s.products))},
                   {"totalStockText", i18n::formatQty(s.totalStock)},
                   {"todayInText", i18n::formatQty(s.todayIn)},
                   {"todayOutText", i18n::formatQty(s.todayOut)},
                   {"low", static_cast<std::int64_t>(s.low)},
                   {"lowText", i18n::formatNumber(static_cast<double>(s.low))}};
  if (!seller) tiles["valueText"] = i18n::formatMoneyCompact(s.inventoryValue);

  std::size_t outTotal = 0;
  for (const auto& p : products.products())
    if (offeredForDispatch(p, products)) ++outTotal;
  JsonArray chosen;
  for (const auto& id : textsOf(body, "chosen", kMostChosen))
    if (const Product* p = products.find(id)) chosen.emplace_back(productChoice(*p, products));

  // The account choice: sellers see no balances (the accounting module is hidden from
  // them).
  JsonArray accounts;
  for (const auto& a : accounting::readAccounts(ctx.store, wid).accounts)
    if (a.is_object()) {
      JsonObject o{{"id", jsonString(a.get_object(), "id")}, {"name", accounting::accountShownName(a.get_object())}};
      if (!seller) o["balanceText"] = i18n::formatMoney(jsonNumberOr(a.get_object(), "balance", 0));
      accounts.emplace_back(std::move(o));
    }

  JsonObject reply{{"ok", true},
                   {"tiles", std::move(tiles)},
                   {"chosen", std::move(chosen)},
                   {"inTotal", static_cast<std::int64_t>(products.size())},
                   {"outTotal", static_cast<std::int64_t>(outTotal)},
                   {"accounts", std::move(accounts)},
                   {"seller", seller},
                   {"currencySuffix", i18n::currencySuffix()},
                   {"today", i18n::todayText()}};
  putChoice(reply, body, *index, false);
  putChoice(reply, body, *index, true);
  putPersons(reply, body, ctx.store, wid);
  return reply;
}

// --- inventory.findPerson --------------------------------------------------------------

// The customer picker: a typed customer number (any digits), phone or name, loosely
// matched; the line shows the person as "#number — name • phone".
Json findPersonOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  JsonArray persons = ctx.store.readList(key(wid, "persons"));
  const JsonObject* p = accounting::findPersonLoose(persons, i18n::toLatinDigits(jsonString(body, "text")));
  if (!p) return api::ok(JsonObject{{"found", false}});
  double no = jsonNumberOr(*p, "customerNo", 0);
  std::string noText = no > 0 ? i18n::localDigits(i18n::numberText(no)) : "";
  std::string name(jsonString(*p, "name"));
  std::string phone(i18n::trimSpace(jsonString(*p, "phone")));
  std::string line = "#" + noText + " — " + name + (phone.empty() ? "" : " • " + phone);
  return api::ok(
      JsonObject{{"found", true}, {"name", name}, {"phone", phone}, {"customerNoText", noText}, {"line", line}});
}

// --- inventory.quote -----------------------------------------------------------------

Json quoteOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  bool seller = locks::isSeller(ctx.store);
  bool out = jsonString(body, "kind") == "out";
  std::string productId = textOf(body, "productId");
  ProductTable products = loadMovementProducts(ctx.store, wid, productId);
  const Product* p = products.find(productId);
  EntryQty q = entryQty(p, qtyTextOf(body), jsonString(body, "unit") == "sub");
  bool whole = q.ok && std::trunc(q.qty) == q.qty;
  JsonObject reply{{"qty", roundQty(q.qty)}, {"qtyOk", q.ok}, {"suggestedAmount", ""}};
  bool amountTyped = flagOf(body, "amountTyped");
  if (p && whole && !amountTyped && (out || !seller)) {
    std::optional<double> price;
    if (out) price = salePrice(*p, jsonString(body, "price"));
    reply["suggestedAmount"] = autoAmount(p, i18n::numberText(q.qty), out, price);
  }
  if (p && out && p->saleType == SaleType::recipe) reply["recipeLine"] = recipeLineText(*p, products, q.ok ? q.qty : 0);
  if (!out) reply["supplier"] = p ? p->seller : "";
  return api::ok(std::move(reply));
}

// --- inventory.companions ----------------------------------------------------------------

Json companionsOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  auto index = catalog(ctx, wid);
  const Product* p = index->table().find(jsonString(body, "productId"));
  JsonArray items;
  if (p) {
    // The buyers of every product of the chosen name, and what else each of them bought.
    std::string chosen(i18n::trimSpace(p->name));
    std::vector<std::string> ids;
    for (const auto& q : index->table().products())
      if (i18n::trimSpace(q.name) == chosen) ids.push_back(q.id);
    // Counted per product by the store; a name several products share is counted again
    // over its products, so that a buyer of two of them counts once.
    std::string k = transactionsKey(wid);
    std::map<std::string, std::vector<std::string>> byName;  // other name → its products bought
    std::map<std::string, int> shared;
    for (const auto& [id, buyers] : buyersAlsoOf(ctx.store, k, ids)) {
      const Product* other = index->table().find(id);
      if (!other) continue;
      std::string name(i18n::trimSpace(other->name));
      if (name == chosen) continue;
      byName[name].push_back(id);
      shared[name] = buyers;
    }
    for (const auto& [name, others] : byName)
      if (others.size() > 1) shared[name] = buyersOfBoth(ctx.store, k, ids, others);
    for (const auto& c : rankCompanions(shared, index->table(), 3))
      items.emplace_back(JsonObject{
          {"name", c.name},
          {"productId", c.productId},
          {"buyersText", i18n::fill(i18n::t("inventory.companionBuyers"), {{"n", i18n::formatNumber(c.buyers)}})}});
  }
  return api::ok(JsonObject{{"items", std::move(items)}});
}

// --- inventory.price ----------------------------------------------------------------

// A customer's available points (defined further down, with the kept purchase totals).
double availablePointsOf(api::Context& ctx, const std::string& wid, std::string_view person,
                         const crm::LoyaltySettings& club);

// The sale's price as the sale path will book it, for the form's preview: the same draft
// and the same quote as inventory.sell.
Json priceOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  SaleDraft draft = readSaleDraft(body);
  SaleRecords records = loadSaleRecords(ctx.store, nullptr, wid, draft);
  if (draft.points > 0) records.availablePoints = availablePointsOf(ctx, wid, draft.customer, records.club);
  SaleQuote s = quoteSale(draft, records);
  const SalePricing& p = s.plan.pricing;
  JsonObject reply{{"A", p.amount},
                   {"D", p.discount},
                   {"N", p.net},
                   {"T", p.tax},
                   {"payable", p.payable},
                   {"discountText", i18n::formatMoney(p.discount)},
                   {"netText", i18n::formatMoney(p.net)},
                   {"taxText", i18n::formatMoney(p.tax)},
                   {"payableText", i18n::formatMoney(p.payable)}};
  if (s.plan.points > 0) {
    reply["points"] = s.plan.points;
    reply["pointsText"] = i18n::t("club.points") + ": " + i18n::localDigits(s.plan.points) + " → " +
                          i18n::formatMoney(s.plan.pointsValue);
  }
  if (s.plan.profit && !locks::isSeller(ctx.store)) reply["profitText"] = i18n::formatCompact(*s.plan.profit);
  if (!s.error.empty()) reply["error"] = s.error;
  return api::ok(std::move(reply));
}

// --- inventory.entry and inventory.updateBuy ------------------------------------------------

MovementInput movementOf(const JsonObject& body, const Product* p) {
  MovementInput in;
  in.productId = textOf(body, "productId");
  api::bodyQuantity(body, "qty");  // refuses a quantity that does not read or is too large
  EntryQty q = entryQty(p, qtyTextOf(body), jsonString(body, "unit") == "sub");
  in.qty = q.ok ? q.qty : 0;
  in.jalaliDate = textOf(body, "jalaliDate");
  in.description = api::bodyNote(body, "description");
  return in;
}

Json entryOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  std::string productId = textOf(body, "productId");
  ProductTable products = loadMovementProducts(ctx.store, wid, productId);
  const Product* p = products.find(productId);
  MovementInput in = movementOf(body, p);
  store::Batch batch(ctx.store);
  std::string accountId, person;
  JsonArray accounts, persons;
  if (const Json* m = body.if_contains("money"); m && m->is_object()) {
    const JsonObject& mo = m->get_object();
    double amount = i18n::round2(typedNumber(mo, "amount"));
    if (amount > 0) {
      accountId = textOf(mo, "accountId");
      person = std::string(i18n::trimSpace(api::bodyName(mo, "person")));
      if (person.empty() && p) person = std::string(i18n::trimSpace(p->seller));
      accounts = loadAccountOrFirst(ctx.store, batch, wid, accountId);
      persons = loadPersonFor(ctx.store, wid, person);
      in.money = MoneyInput{amount, cashOf(mo, amount), accountId, person};
    }
  }
  StockResult r = stockIn(products, accounts, persons, in, batch.time());
  if (!r.ok) return api::fail(r.error);
  undo::pushUndo(ctx, i18n::t("undoOps.entry"));
  stageMovement(batch, wid, r, true, accountId, person);
  JsonObject reply{{"id", jsonString(r.transaction, "id")}, {"message", i18n::t("inventory.entryOk")}};
  if (p && in.money && !locks::isSeller(ctx.store))
    if (auto d = buyPriceDrift(p->buyPrice, in.money->amount, in.qty))
      reply["drift"] = JsonObject{{"productId", p->id}, {"old", d->oldPrice}, {"next", d->newPrice}, {"text", d->text}};
  return api::committed(batch, std::move(reply));
}

Json updateBuyOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  if (auto r = locks::refuseSeller(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  auto record = ctx.store.getRecord(key(wid, "products"), jsonString(body, "productId"));
  if (!record) return api::fail(i18n::t("errors.notFoundProduct"));
  double price = api::bodyAmount(body, "price");
  if (!std::isfinite(price) || !(price > 0)) return api::fail(i18n::t("errors.badAmount"));
  undo::pushUndo(ctx, i18n::t("undoOps.productEdit"));
  (*record)["buyPrice"] = accounting::moneyJson(i18n::round2(price));
  store::Batch batch(ctx.store);
  batch.put(key(wid, "products"), std::move(*record));
  if (!batch.commit()) return api::fail(i18n::t("errors.generic"));
  return api::ok(JsonObject{{"message", i18n::t("inventory.buyUpdated")}});
}

// --- inventory.sell ----------------------------------------------------------------------

const JsonObject* personIn(const JsonArray& persons, std::string_view name) {
  for (const auto& p : persons)
    if (p.is_object() && jsonString(p.get_object(), "name") == name) return &p.get_object();
  return nullptr;
}

// A customer's purchase total over the sales and the service sales, from the running
// figures.
double purchaseTotalOf(api::Context& ctx, const std::string& wid, const std::string& name) {
  return accounting::addMoney(purchasedBy(ctx.store, transactionsKey(wid), name),
                              purchasedBy(ctx.store, key(wid, "service_sales"), name));
}

double availablePointsOf(api::Context& ctx, const std::string& wid, std::string_view person,
                         const crm::LoyaltySettings& club) {
  std::string name(person);
  if (name.empty()) return 0;
  JsonArray persons = loadPersonFor(ctx.store, wid, name);
  const JsonObject* who = personIn(persons, name);
  if (!who) return 0;
  return crm::availablePoints(purchaseTotalOf(ctx, wid, name), jsonNumberOr(*who, "pointsRedeemed", 0), club);
}

// The customer's debt and club standing for the sale form, from the same kept totals as
// the sale's points check, so that typing an amount never rescans the transactions.
// Sellers sell to club members, so they see all of it; team viewers see the debt, tier
// and points but are offered no discount to apply. A locked persons section hides it.
Json saleInfoOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  if (auto r = locks::refuseSection(ctx, "persons")) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  std::string name(i18n::trimSpace(jsonString(body, "person")));
  JsonArray persons = loadPersonFor(ctx.store, wid, name);
  const JsonObject* p = name.empty() ? nullptr : personIn(persons, name);
  if (!p) return api::ok(JsonObject{{"known", false}});
  return api::ok(crm::saleLoyalty(*p, purchaseTotalOf(ctx, wid, name), typedNumber(body, "amount"),
                                  crm::loyaltySettings(ctx.store), i18n::todayJalali(), !locks::isViewer(ctx.store)));
}

}  // namespace

// The sale form's submit, and stock.out: the draft read from the form, planned over the
// records the sale touches and committed in one batch through the sale path.
Json sell(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseChange(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  api::bodyQuantity(body, "qty");  // refuses a quantity that does not read or is too large
  SaleDraft draft = readSaleDraft(body);
  store::Batch batch(ctx.store);
  SaleRecords records = loadSaleRecords(ctx.store, &batch, wid, draft);
  if (draft.points > 0) records.availablePoints = availablePointsOf(ctx, wid, draft.customer, records.club);
  StoreInvoiceBook invoices(ctx.store, batch, wid);
  PlannedSale plan = planSale(draft, records, invoices, batch.time());
  if (!plan.ok) return api::fail(plan.error);
  if (!commitSale(ctx, batch, wid, plan, i18n::t("undoOps.exit"))) return api::fail(i18n::t("errors.generic"));
  const JsonObject& first = plan.lines.front().transaction;
  JsonObject reply{{"id", jsonString(first, "id")},
                   {"emptied", plan.emptied},
                   {"priced", records::readTransaction(first).priced()},  // it has an invoice
                   {"message", i18n::t(plan.emptied ? "inventory.exitEmptied" : "inventory.exitOk")}};
  if (std::string_view no = jsonString(first, "invoiceNo"); !no.empty()) {
    // The toast names the invoice, so the seller can read it out or write it down.
    reply["invoiceNo"] = no;
    reply["invoiceText"] = invoiceLabel(no);
  }
  return api::ok(std::move(reply));
}

namespace {

// --- The stock list and what is made of it ------------------------------------------------

struct Listed {
  std::shared_ptr<const ProductIndex> index;
  std::vector<const Product*> products;
};

Listed listedProducts(api::Context& ctx, const std::string& wid, const JsonObject& body) {
  Listed l{catalog(ctx, wid), {}};
  bool lowOnly = flagOf(body, "lowOnly");
  for (auto i : l.index->list(jsonString(body, "q"), productSortOf(jsonString(body, "sort")), i18n::currentLang())) {
    const Product& p = l.index->table().product(i);
    if (!(p.stock > 0)) continue;
    if (lowOnly && !isLowStock(p)) continue;
    l.products.push_back(&p);
  }
  return l;
}

Json stockListOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  bool seller = locks::isSeller(ctx.store);
  Listed l = listedProducts(ctx, wid, body);
  std::string k = transactionsKey(wid);
  std::string today = i18n::todayJalali();
  std::string cutoff = recentCutoff(today);
  std::int64_t now = clock::nowMs();
  // Only the window is turned into rows, each with its product's recent movements (the
  // 30-day forecasts) and newest notes; the count is the whole filtered list's.
  api::ListWindow w = api::readWindow(body, l.products.size());
  JsonArray rows;
  rows.reserve(w.end() - w.offset);
  for (std::size_t i = w.offset; i < w.end(); ++i) {
    const Product* p = l.products[i];
    auto moves = productMovementsSince(ctx.store, k, p->id, cutoff);
    StockForecast f{daysLeft(p->stock, moves, p->id, now), suggestedOrder(p->stock, moves, p->id, now)};
    rows.emplace_back(stockRow(*p, seller, f, newestNotes(ctx.store, k, p->id, kNotesPerProduct)));
  }
  // The week of every product: its seven days' movements.
  auto week = movementsSince(ctx.store, k, i18n::addDays(today, -6).value_or(""));
  // Made whole here rather than through api::ok, which would copy every row once more.
  JsonObject reply{{"ok", true},
                   {"countText", i18n::formatNumber(static_cast<double>(w.count))},
                   {"week", weekChart(week, today, WeekScale{})}};
  api::putWindow(reply, w);
  reply["rows"] = std::move(rows);
  return reply;
}

Json csvOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  bool seller = locks::isSeller(ctx.store);
  Listed l = listedProducts(ctx, wid, body);
  std::vector<std::vector<sales::CsvCell>> rows;
  for (const Product* p : l.products) {
    sales::CsvCell value;
    if (!seller) value = sales::CsvCell(i18n::round2(p->stock * p->buyPrice));
    rows.push_back({p->name, p->seller, p->type, p->unit, p->stock, p->minStock, value});
  }
  std::string text = sales::writeCsv({"name", "seller", "type", "unit", "stock", "minStock", "value"}, rows);
  return api::ok(JsonObject{{"fileName", "veldo-stock.csv"},
                            {"text", std::move(text)},
                            {"message", i18n::t("inventory.exportCsv")}});
}

sales::TableBlock reportTable(const Listed& l) {
  sales::TableBlock table;
  table.head = {i18n::t("invoice.product"), i18n::t("invoice.qty"), i18n::t("products.minShort")};
  table.align = {sales::Align::start, sales::Align::end, sales::Align::end};
  for (const Product* p : l.products) {
    std::string name = p->name;
    if (!i18n::trimSpace(p->seller).empty()) name += " — " + p->seller;
    table.rows.push_back({name, i18n::formatQtyWithSub(p->stock, p->unit, p->subUnit, p->subFactor),
                          i18n::formatQtyUnit(p->minStock, p->unit)});
  }
  table.footer.push_back(
      {i18n::t("inventory.reportItems") + ": " + i18n::formatNumber(static_cast<double>(l.products.size())), "", ""});
  return table;
}

Json reportOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  Listed l = listedProducts(ctx, wid, body);
  std::string shop = shell::shopName(ctx.store);
  auto doc = sales::makeDocument(shop.empty() ? "—" : shop,
                                 i18n::t("inventory.reportTitle") + " — " + i18n::showDate(i18n::todayJalali()));
  doc.blocks.emplace_back(reportTable(l));
  return api::ok(JsonObject{{"document", sales::toJson(doc)}});
}

Json pdfOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  Listed l = listedProducts(ctx, wid, body);
  auto doc = sales::makeDocument(i18n::t("inventory.reportTitle"), i18n::showDate(i18n::todayJalali()));
  doc.brand = i18n::currentLang() == i18n::Lang::fa ? "ولدو" : "Veldo";
  doc.blocks.emplace_back(reportTable(l));
  return sales::pdfReply(ctx, doc, "veldo-stock.pdf");
}

// --- inventory.drawer ----------------------------------------------------------------------
//
// The totals and the week come from the running figures; the records shown are read
// through the product index from the newest, stopping once the newest 8 and the first 8
// priced are in hand, or every record of the product has been seen.

Json drawerOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  std::string productId = textOf(body, "productId");
  ProductTable products = loadMovementProducts(ctx.store, wid, productId);
  const Product* p = products.find(productId);
  if (!p) return api::fail(i18n::t("errors.notFoundProduct"));
  bool seller = locks::isSeller(ctx.store);
  std::string k = transactionsKey(wid);
  std::string today = i18n::todayJalali();
  ProductTotals totals = productTotals(ctx.store, k, productId);
  DrawerFigures figures{totals.in, totals.out, productMovementsSince(ctx.store, k, productId, recentCutoff(today))};
  std::vector<records::Transaction> newest;
  std::size_t seen = 0, priced = 0;
  forEachProductRecord(ctx.store, k, productId, [&](const records::Transaction& r) {
    ++seen;
    bool price = priced < kDrawerPrices && drawerUnitPrice(r, seller);
    if (price) ++priced;
    if (seen <= kDrawerLatest || price) newest.push_back(r);
    return seen < kDrawerLatest || priced < kDrawerPrices;
  });
  return api::ok(drawerData(*p, products, newest, figures, seller, today));
}

}  // namespace

void registerInventoryApi(api::Registry& registry) {
  registry.add("inventory.view", viewOp);
  registry.add("inventory.findPerson", findPersonOp);
  registry.add("inventory.quote", quoteOp);
  registry.add("inventory.companions", companionsOp);
  registry.add("inventory.price", priceOp);
  registry.add("inventory.entry", entryOp);
  registry.add("inventory.updateBuy", updateBuyOp);
  registry.add("inventory.saleInfo", saleInfoOp);
  registry.add("inventory.sell", sell);
  registry.add("inventory.stockList", stockListOp);
  registry.add("inventory.csv", csvOp);
  registry.add("inventory.report", reportOp);
  registry.add("inventory.pdf", pdfOp);
  registry.add("inventory.drawer", drawerOp);
}

}  // namespace veldo::stock
