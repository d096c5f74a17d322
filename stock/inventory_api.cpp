#include "stock/inventory_api.hpp"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "accounting/accounts.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/list_window.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/units.hpp"
#include "core/i18n/utf8.hpp"
#include "core/locks/access.hpp"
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
#include "stock/stock_rules.hpp"
#include "stock/stock_store.hpp"

namespace veldo::stock {

namespace {

constexpr std::string_view kSection = "inventory";
constexpr std::size_t kNotesPerProduct = 5;
constexpr int kRecentDays = 31;  // the forecasts' 30 days, with the day they start on

std::optional<Json> refuseRead(api::Context& ctx) { return locks::refuseSection(ctx, kSection); }

std::optional<Json> refuseChange(api::Context& ctx) {
  if (auto r = locks::refuseViewer(ctx)) return r;
  return locks::refuseSection(ctx, kSection);
}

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

// --- What the page needs of the transactions, in one pass ----------------------------
//
// The movements of the last 31 days (tiles, charts, forecasts), each product's newest 5
// notes, the priced sales with a buyer (companions), each buyer's purchase total (the
// points a sale may redeem) and each product's quantity totals and number of records (the
// drawer). Built from the record texts: only records that can matter are parsed, the
// product figures of the others read from their text. Kept while the day is the same. The store tells which records of
// the transactions change after that (this page's movements, an undo, another screen, a sync), each with its text
// before: the next read takes each changed record's old text out and puts its text now in, instead of a rebuild. A
// product whose notes a change touches has its newest notes read again (only texts naming it are parsed). A change of
// the whole key rebuilds.

// What every record naming a product adds up to.
struct ProductFigures {
  double in = 0, out = 0;   // quantities, as the drawer sums them
  std::size_t records = 0;  // records whose productId is the product's
};

struct TransactionDigest {
  std::vector<Movement> recent;
  std::vector<std::string> recentIds;                            // the identity of each recent movement's record
  std::unordered_map<std::string, std::vector<NoteLine>> notes;  // newest first
  std::vector<CompanionSale> sales;
  std::unordered_map<std::string, double> purchased;         // trimmed person → purchase total
  std::unordered_map<std::string, ProductFigures> products;  // by productId
};

// The records changed since the digest was last brought up to date: each identity once,
// with its text then (none when it was not there).
struct ChangeLog {
  bool whole = false;  // the key was written whole, or too much changed: rebuild
  std::vector<std::pair<std::string, store::RecordText>> changed;
  std::unordered_set<std::string> seen;
  void clear() {
    whole = false;
    changed.clear();
    seen.clear();
  }
};

// Past this many changed records one pass over all of them costs less than the changes.
constexpr std::size_t kMaxLoggedChanges = 50'000;

struct DigestCache {
  std::weak_ptr<undo::UndoStack> owner;
  const store::Store* store = nullptr;
  std::string key, today;
  std::uint64_t version = 0;
  std::shared_ptr<TransactionDigest> digest;
  std::shared_ptr<ChangeLog> log;
  int listener = 0;
};

DigestCache& digestCache() {
  static DigestCache c;
  return c;
}

int listenForChanges(store::Store& st, const std::string& k, const std::shared_ptr<ChangeLog>& log) {
  std::weak_ptr<ChangeLog> weak = log;
  return st.onReplace({[k](std::string_view key) { return key == k; },
                       [weak](const store::Replaced& before) {
                         auto l = weak.lock();
                         if (!l || l->whole) return;
                         if (before.what != store::Replaced::What::Record || l->changed.size() >= kMaxLoggedChanges) {
                           l->clear();
                           l->whole = true;
                           return;
                         }
                         if (!l->seen.insert(std::string(before.identity)).second) return;
                         l->changed.emplace_back(std::string(before.identity), before.existed && before.record
                                                                                   ? *before.record
                                                                                   : store::RecordText{});
                       }});
}

bool contains(std::string_view text, std::string_view needle) {
  return memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
}

std::size_t findText(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  const void* at = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
}

// The text of a plain string field ("name":"value") of a compact record; nothing when it
// is absent or holds an escape (the caller parses the record then).
std::optional<std::string_view> textField(std::string_view text, std::string_view needle) {
  auto at = findText(text, needle);
  if (at == std::string_view::npos) return std::nullopt;
  auto start = at + needle.size();
  auto end = text.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view v = text.substr(start, end - start);
  if (v.find('\\') != std::string_view::npos) return std::nullopt;
  return v;
}

// `"productId":"…"` as a record's text holds it.
std::string productNeedle(std::string_view productId) {
  std::string needle = "\"productId\":";
  appendJsonString(needle, productId);
  return needle;
}

// A record's part in its product's figures, put in (+1) or taken out (-1).
void countRecord(TransactionDigest& d, std::string_view productId, bool out, double qty, int sign) {
  auto it = d.products.find(std::string(productId));
  if (sign < 0) {
    if (it == d.products.end()) return;
    if (--it->second.records == 0) {
      d.products.erase(it);  // nothing left of it, nor any rounding left over
      return;
    }
  } else {
    if (it == d.products.end()) it = d.products.emplace(std::string(productId), ProductFigures{}).first;
    ++it->second.records;
  }
  double& total = out ? it->second.out : it->second.in;
  total = roundQty(total + sign * qty);
}

// Where a compact flat record's own key starts (npos: absent): found once, right after
// the record's opening brace or a comma. False when the text leaves a doubt.
bool ownKey(std::string_view text, std::string_view needle, std::size_t& at) {
  at = findText(text, needle);
  if (at == std::string_view::npos) return true;
  if (at == 0 || (text[at - 1] != '{' && text[at - 1] != ',')) return false;
  return findText(text, needle, at + needle.size()) == std::string_view::npos;
}

// A plain text value at `at` (just past its key): none when the value is not a text, as
// jsonString reads it. False when it holds an escape.
bool plainText(std::string_view text, std::size_t at, std::string_view& value) {
  if (at >= text.size() || text[at] != '"') return true;
  auto end = text.find('"', at + 1);
  if (end == std::string_view::npos) return false;
  value = text.substr(at + 1, end - at - 1);
  return value.find('\\') == std::string_view::npos;
}

// The product figures of a record read from its text, as readMovement reads the parsed
// record: only for a flat record (no object inside, so every key found is its own) with
// productId, kind and qty each at most once and plainly written. False when the text does
// not allow it: the caller parses the record then.
bool countRecordText(TransactionDigest& d, std::string_view text) {
  if (text.size() < 2 || text.front() != '{' || text.find('{', 1) != std::string_view::npos) return false;
  constexpr std::string_view kProduct = "\"productId\":", kKind = "\"kind\":", kQty = "\"qty\":";
  std::size_t productAt, kindAt, qtyAt;
  if (!ownKey(text, kProduct, productAt) || !ownKey(text, kKind, kindAt) || !ownKey(text, kQty, qtyAt)) return false;
  std::string_view productId, kind;
  if (productAt != std::string_view::npos && !plainText(text, productAt + kProduct.size(), productId)) return false;
  if (kindAt != std::string_view::npos && !plainText(text, kindAt + kKind.size(), kind)) return false;
  double qty = 0;
  if (qtyAt != std::string_view::npos) {
    auto start = qtyAt + kQty.size();
    auto end = text.find_first_of(",}", start);
    if (end == std::string_view::npos) return false;
    std::string_view token = text.substr(start, end - start);
    if (!token.empty() && (token.front() == '-' || (token.front() >= '0' && token.front() <= '9'))) {
      auto parsed = parseJsonText(token);  // the number read as the record's parse reads it
      auto n = parsed ? jsonNumber(*parsed) : std::nullopt;
      if (!n) return false;
      qty = std::isfinite(*n) ? *n : 0;
    }  // not a number: 0
  }
  countRecord(d, productId, kind == "out", qty, 1);
  return true;
}

// What a record adds besides its notes, and its note (front: the record is newer than
// every other).
void addNote(TransactionDigest& d, const std::string& productId, NoteLine note, bool front) {
  auto& list = d.notes[productId];
  if (front) {
    list.insert(list.begin(), std::move(note));
    if (list.size() > kNotesPerProduct) list.pop_back();
  } else if (list.size() < kNotesPerProduct) {
    list.push_back(std::move(note));
  }
}

void addFigures(TransactionDigest& d, const JsonObject& record, const Movement& m, std::string_view identity,
                std::string_view cutoff) {
  countRecord(d, m.productId, m.out, m.qty, 1);
  if (m.jalaliDate >= cutoff) {
    d.recent.push_back(m);
    d.recentIds.emplace_back(identity);
  }
  if (auto s = companionSaleOf(record)) d.sales.push_back(std::move(*s));
  if (crm::isPurchaseTransaction(record))
    if (double a = crm::purchaseAmount(record); a > 0)
      if (std::string_view who = crm::purchaserOf(record); !who.empty()) {
        double& total = d.purchased[std::string(who)];
        total = accounting::addMoney(total, a);
      }
}

// Takes out what addFigures put in for this record as it was.
void takeFigures(TransactionDigest& d, const JsonObject& record, const Movement& m, std::string_view identity,
                 std::string_view cutoff) {
  countRecord(d, m.productId, m.out, m.qty, -1);
  if (m.jalaliDate >= cutoff)
    for (std::size_t i = d.recentIds.size(); i-- > 0;)
      if (d.recentIds[i] == identity) {
        std::swap(d.recent[i], d.recent.back());
        std::swap(d.recentIds[i], d.recentIds.back());
        d.recent.pop_back();
        d.recentIds.pop_back();
        break;
      }
  if (auto s = companionSaleOf(record)) {
    auto it = std::find_if(d.sales.begin(), d.sales.end(), [&](const CompanionSale& c) {
      return c.productId == s->productId && c.person == s->person;
    });
    if (it != d.sales.end()) {
      std::swap(*it, d.sales.back());
      d.sales.pop_back();
    }
  }
  if (crm::isPurchaseTransaction(record))
    if (double a = crm::purchaseAmount(record); a > 0)
      if (std::string_view who = crm::purchaserOf(record); !who.empty()) {
        auto it = d.purchased.find(std::string(who));
        if (it != d.purchased.end()) it->second = accounting::addMoney(it->second, -a);
      }
}

void addToDigest(TransactionDigest& d, const JsonObject& record, std::string_view identity, std::string_view cutoff,
                 bool front) {
  Movement m = readMovement(record);
  if (auto n = noteLineOf(record)) addNote(d, m.productId, std::move(*n), front);
  addFigures(d, record, m, identity, cutoff);
}

std::shared_ptr<TransactionDigest> buildDigest(store::Store& st, const std::string& k, std::string_view cutoff) {
  auto d = std::make_shared<TransactionDigest>();
  st.forEachRecordText(k, [&](std::string_view identity, std::string_view text) {
    bool mayMatter = false;
    auto date = textField(text, "\"jalaliDate\":\"");
    if (!date || *date >= cutoff) mayMatter = true;
    if (!mayMatter && contains(text, "\"description\":\"")) {
      auto pid = textField(text, "\"productId\":\"");
      if (!pid || contains(text, "\"consumed\""))
        mayMatter = true;
      else {
        auto it = d->notes.find(std::string(*pid));
        mayMatter = it == d->notes.end() || it->second.size() < kNotesPerProduct;
      }
    }
    if (!mayMatter && contains(text, "\"kind\":\"out\"") && contains(text, "\"person\":\"") &&
        contains(text, "\"amount\":") && !contains(text, "\"refunded\":true"))
      mayMatter = true;
    if (!mayMatter && countRecordText(*d, text)) return true;
    if (auto parsed = parseJsonText(text); parsed && parsed->is_object()) {
      if (mayMatter)
        addToDigest(*d, parsed->get_object(), identity, cutoff, false);
      else {
        Movement m = readMovement(parsed->get_object());
        countRecord(*d, m.productId, m.out, m.qty, 1);
      }
    }
    return true;
  });
  return d;
}

// A product's newest notes, read again: only the texts naming it with a description are
// parsed, and the walk stops at the fifth note.
void reloadNotes(store::Store& st, const std::string& k, TransactionDigest& d, const std::string& productId) {
  std::vector<NoteLine> list;
  std::string needle = productNeedle(productId);
  st.forEachRecordText(k, [&](std::string_view, std::string_view text) {
    if (!contains(text, needle) || !contains(text, "\"description\":")) return true;
    if (auto parsed = parseJsonText(text);
        parsed && parsed->is_object() && jsonString(parsed->get_object(), "productId") == productId)
      if (auto n = noteLineOf(parsed->get_object())) list.push_back(std::move(*n));
    return list.size() < kNotesPerProduct;
  });
  if (list.empty())
    d.notes.erase(productId);
  else
    d.notes[productId] = std::move(list);
}

// Brings the kept digest up to the store from the changes heard; false when it must be
// rebuilt.
bool catchUp(store::Store& st, DigestCache& c, std::string_view cutoff) {
  if (!c.log || c.log->whole) return false;
  TransactionDigest& d = *c.digest;
  std::set<std::string> notesOf;  // products whose notes changed
  auto apply = [&](const JsonObject& record, std::string_view identity, bool in) {
    Movement m = readMovement(record);
    if (noteLineOf(record)) notesOf.insert(m.productId);
    if (in)
      addFigures(d, record, m, identity, cutoff);
    else
      takeFigures(d, record, m, identity, cutoff);
  };
  for (const auto& [identity, before] : c.log->changed) {
    if (before)
      if (auto parsed = parseJsonText(before.text()); parsed && parsed->is_object())
        apply(parsed->get_object(), identity, false);
    if (auto now = st.getRecord(c.key, identity)) apply(*now, identity, true);
  }
  for (const auto& productId : notesOf) reloadNotes(st, c.key, d, productId);
  c.log->clear();
  return true;
}

struct Digest {
  std::shared_ptr<TransactionDigest> data;
  std::string today, cutoff;
};

Digest digest(api::Context& ctx, const std::string& wid) {
  std::string today = i18n::todayJalali();
  std::string cutoff = i18n::addDays(today, -kRecentDays).value_or("");
  std::string k = key(wid, "transactions");
  DigestCache& c = digestCache();
  std::uint64_t version = ctx.store.keyVersion(k);
  // The same store for certain: its undo stack, which it outlives, is the one the cache
  // was made with.
  bool ours = c.digest && ctx.undo && c.owner.lock() == ctx.undo && c.store == &ctx.store && c.key == k;
  if (ours && c.today == today) {
    if (c.version == version) return {c.digest, today, cutoff};
    if (catchUp(ctx.store, c, cutoff)) {
      c.version = version;
      return {c.digest, today, cutoff};
    }
  }
  if (!ctx.undo) return {buildDigest(ctx.store, k, cutoff), today, cutoff};
  // A listener left on another store finds its log gone and does nothing.
  if (ours && c.listener) ctx.store.offReplace(c.listener);
  auto log = std::make_shared<ChangeLog>();
  int listener = listenForChanges(ctx.store, k, log);
  auto d = buildDigest(ctx.store, k, cutoff);
  c = DigestCache{ctx.undo, &ctx.store, k, today, version, d, log, listener};
  return {d, today, cutoff};
}

// After a movement of our own, the newest record: when it is all that changed since the
// digest was current, it goes in front of its product's notes without reading them again.
void digestAfterWrite(api::Context& ctx, const std::string& wid, std::uint64_t before, const JsonObject& record) {
  DigestCache& c = digestCache();
  std::string k = key(wid, "transactions");
  if (!c.digest || !c.log || c.store != &ctx.store || c.owner.lock() != ctx.undo || c.key != k || c.version != before)
    return;
  std::string_view identity = jsonString(record, "id");
  const auto& changed = c.log->changed;
  if (c.log->whole || changed.size() != 1 || changed[0].first != identity || changed[0].second) return;
  std::string cutoff = i18n::addDays(c.today, -kRecentDays).value_or("");
  addToDigest(*c.digest, record, identity, cutoff, true);
  c.log->clear();
  c.version = ctx.store.keyVersion(k);
}

// --- Shared pieces -------------------------------------------------------------------

std::string productLabel(const Product& p, const ProductTable& products) {
  std::string label = p.name;
  if (!i18n::trimSpace(p.seller).empty()) label += " — " + p.seller;
  double count = p.saleType == SaleType::recipe ? producibleCount(p, products) : p.stock;
  return label + " (" + i18n::formatQtyUnit(count, p.unit) + ")";
}

Json committed(store::Batch& batch, JsonObject reply) {
  if (!batch.commit()) return api::fail(i18n::t("errors.generic"));
  return api::ok(std::move(reply));
}

bool isOk(const Json& reply) { return reply.as_object().at("ok").as_bool(); }

// --- inventory.view --------------------------------------------------------------------

Json viewOp(api::Context& ctx, const JsonObject&) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  bool seller = locks::isSeller(ctx.store);
  auto index = catalog(ctx, wid);
  const ProductTable& products = index->table();
  Digest dg = digest(ctx, wid);
  StockStats s = stockStats(products.products(), dg.data->recent, dg.today);
  JsonObject tiles{{"productsText", i18n::formatNumber(static_cast<double>(s.products))},
                   {"totalStockText", i18n::formatQty(s.totalStock)},
                   {"todayInText", i18n::formatQty(s.todayIn)},
                   {"todayOutText", i18n::formatQty(s.todayOut)},
                   {"low", static_cast<std::int64_t>(s.low)},
                   {"lowText", i18n::formatNumber(static_cast<double>(s.low))}};
  if (!seller) tiles["valueText"] = i18n::formatMoneyCompact(s.inventoryValue);

  JsonArray list;
  for (const auto& p : products.products()) {
    JsonObject o{{"id", p.id},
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
    list.emplace_back(std::move(o));
  }
  // The account choice: sellers see no balances (the accounting module is hidden from
  // them).
  JsonArray accounts;
  for (const auto& a : accounting::readAccounts(ctx.store, wid).accounts)
    if (a.is_object()) {
      JsonObject o{{"id", jsonString(a.get_object(), "id")}, {"name", accounting::accountShownName(a.get_object())}};
      if (!seller) o["balanceText"] = i18n::formatMoney(jsonNumberOr(a.get_object(), "balance", 0));
      accounts.emplace_back(std::move(o));
    }
  JsonArray persons;
  for (const auto& p : ctx.store.readList(key(wid, "persons"))) {
    if (!p.is_object()) continue;
    const JsonObject& o = p.get_object();
    double no = jsonNumberOr(o, "customerNo", 0);
    persons.emplace_back(JsonObject{{"name", jsonString(o, "name")},
                                    {"customerNoText", no > 0 ? i18n::localDigits(i18n::numberText(no)) : ""},
                                    {"phone", jsonString(o, "phone")}});
  }
  return api::ok(JsonObject{{"tiles", std::move(tiles)},
                            {"products", std::move(list)},
                            {"accounts", std::move(accounts)},
                            {"persons", std::move(persons)},
                            {"seller", seller},
                            {"currencySuffix", i18n::currencySuffix()},
                            {"today", i18n::todayText()}});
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
    Digest dg = digest(ctx, wid);
    for (const auto& c : companionProducts(dg.data->sales, index->table(), p->name, 3))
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
  std::uint64_t before = ctx.store.keyVersion(key(wid, "transactions"));
  Json answer = committed(batch, std::move(reply));
  if (isOk(answer)) digestAfterWrite(ctx, wid, before, r.transaction);
  return answer;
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

// A customer's purchase total: the transactions' part from the digest (kept between
// sales), the service sales naming them read directly (few, and not in the digest).
double purchaseTotalOf(api::Context& ctx, const std::string& wid, const std::string& name) {
  std::string needle = boost::json::serialize(Json(name));
  needle = needle.substr(1, needle.size() - 2);
  JsonArray services;
  ctx.store.forEachRecordText(key(wid, "service_sales"), [&](std::string_view, std::string_view text) {
    if (text.find(needle) == std::string_view::npos) return true;
    if (auto parsed = parseJsonText(text); parsed && parsed->is_object()) services.emplace_back(std::move(*parsed));
    return true;
  });
  Digest dg = digest(ctx, wid);
  auto bought = dg.data->purchased.find(name);
  return accounting::addMoney(bought == dg.data->purchased.end() ? 0 : bought->second,
                              crm::purchaseTotals(name, {}, services).total);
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
  std::uint64_t before = ctx.store.keyVersion(key(wid, "transactions"));
  if (!commitSale(ctx, batch, wid, plan, i18n::t("undoOps.exit"))) return api::fail(i18n::t("errors.generic"));
  const JsonObject& first = plan.lines.front().transaction;
  if (plan.lines.size() == 1) digestAfterWrite(ctx, wid, before, first);
  JsonObject reply{{"id", jsonString(first, "id")},
                   {"emptied", plan.emptied},
                   {"message", i18n::t(plan.emptied ? "inventory.exitEmptied" : "inventory.exitOk")}};
  if (std::string_view no = jsonString(first, "invoiceNo"); !no.empty()) reply["invoiceNo"] = no;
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
  Digest dg = digest(ctx, wid);
  // The 30-day outflow of each product, from the recent movements.
  std::unordered_map<std::string, std::vector<Movement>> outs;
  for (const auto& m : dg.data->recent)
    if (m.out) outs[m.productId].push_back(m);
  std::int64_t now = clock::nowMs();
  static const std::vector<Movement> none;
  static const std::vector<NoteLine> noNotes;
  // Only the window is turned into rows; the count is the whole filtered list's.
  api::ListWindow w = api::readWindow(body, l.products.size());
  JsonArray rows;
  rows.reserve(w.end() - w.offset);
  for (std::size_t i = w.offset; i < w.end(); ++i) {
    const Product* p = l.products[i];
    auto o = outs.find(p->id);
    const auto& moves = o == outs.end() ? none : o->second;
    StockForecast f{daysLeft(p->stock, moves, p->id, now), suggestedOrder(p->stock, moves, p->id, now)};
    auto n = dg.data->notes.find(p->id);
    rows.emplace_back(stockRow(*p, seller, f, n == dg.data->notes.end() ? noNotes : n->second));
  }
  // Made whole here rather than through api::ok, which would copy every row once more.
  JsonObject reply{{"ok", true},
                   {"countText", i18n::formatNumber(static_cast<double>(w.count))},
                   {"week", weekChart(dg.data->recent, dg.today, WeekScale{})}};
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
// The totals and the week come from the kept digest; the records shown are found by
// walking the transactions from the newest (the list's front) and stopping once the
// newest 8 and the first 8 priced are in hand, or every record of the product (the
// digest counts them) has been seen.

Json drawerOp(api::Context& ctx, const JsonObject& body) {
  if (auto r = refuseRead(ctx)) return *r;
  std::string wid = store::currentWorkspace(ctx.store);
  std::string productId = textOf(body, "productId");
  ProductTable products = loadMovementProducts(ctx.store, wid, productId);
  const Product* p = products.find(productId);
  if (!p) return api::fail(i18n::t("errors.notFoundProduct"));
  bool seller = locks::isSeller(ctx.store);
  std::string k = key(wid, "transactions");
  // Only texts naming its id are parsed.
  std::string needle = productNeedle(productId);
  auto walk = [&](const std::function<bool(JsonObject)>& take) {
    ctx.store.forEachRecordText(k, [&](std::string_view, std::string_view text) {
      if (!contains(text, needle)) return true;
      auto parsed = parseJsonText(text);
      if (!parsed || !parsed->is_object() || jsonString(parsed->get_object(), "productId") != productId) return true;
      return take(std::move(parsed->get_object()));
    });
  };
  if (!ctx.undo) {  // no kept digest (a context of its own): all of the product's records
    std::vector<JsonObject> records;
    walk([&](JsonObject r) {
      records.push_back(std::move(r));
      return true;
    });
    return api::ok(drawerData(*p, products, records, seller, i18n::todayJalali()));
  }
  Digest dg = digest(ctx, wid);
  DrawerFigures figures;
  std::size_t count = 0;
  if (auto it = dg.data->products.find(productId); it != dg.data->products.end()) {
    figures.totalIn = it->second.in;
    figures.totalOut = it->second.out;
    count = it->second.records;
  }
  for (const auto& m : dg.data->recent)
    if (m.productId == productId) figures.week.push_back(m);
  std::vector<JsonObject> newest;
  std::size_t seen = 0, priced = 0;
  if (count > 0)
    walk([&](JsonObject r) {
      ++seen;
      bool price = priced < kDrawerPrices && drawerUnitPrice(r, seller);
      if (price) ++priced;
      if (seen <= kDrawerLatest || price) newest.push_back(std::move(r));
      return seen < count && (seen < kDrawerLatest || priced < kDrawerPrices);
    });
  return api::ok(drawerData(*p, products, newest, figures, seller, dg.today));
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
