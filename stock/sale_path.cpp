/*
 * Takes a sale from the form's body to the store. readSaleDraft parses the body, loadSaleRecords
 * fetches the records it needs, and quoteSale works out quantities, amounts, discounts and tax.
 * planSale quotes again and runs each line through stockOut on working copies, so a refused line
 * leaves the store untouched. commitSale then pushes the undo entry, stages the plan and commits
 * the batch. Failures before that travel as a text in error.
 */
#include "stock/sale_path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "accounting/money.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/coupons.hpp"
#include "stock/inventory_rules.hpp"
#include "stock/stock_store.hpp"

namespace veldo::stock {

namespace {

// Turns NaN and infinity into 0 so that one bad input cannot spread through the sums.
double finite(double v) { return std::isfinite(v) ? v : 0; }

std::string textOf(const JsonObject& body, std::string_view name) { return std::string(jsonString(body, name)); }

// A typed quantity: a text as typed, or a number.
std::string qtyTextOf(const JsonObject& body) {
  const Json* v = body.if_contains("qty");
  // A number becomes text so that both forms go through the same parsing in entryQty.
  if (v && v->is_number()) return i18n::numberText(v->to_number<double>());
  return textOf(body, "qty");
}

// A typed cash part: empty (or absent) means the whole amount is paid.
std::optional<double> cashOf(const JsonObject& body) {
  const Json* v = body.if_contains("cash");
  // Empty differs from 0: a typed 0 means nothing is paid now, while no value means everything is.
  if (!v || v->is_null() || (v->is_string() && i18n::trimSpace(v->get_string()).empty())) return std::nullopt;
  return api::inputNumber(v, "cash", api::kMaxAmount);
}

// `total` shared over the weights in order: every part but the last is
// min(round2(total × weight ÷ sum), weight when capped), the last takes what is left
// (clamped to 0…its weight when capped).
std::vector<double> share(double total, const std::vector<double>& weights, bool capped) {
  using i18n::round2;
  std::vector<double> parts(weights.size(), 0);
  if (weights.empty()) return parts;
  double sum = 0;
  // A negative weight counts as 0, here and in each part below.
  for (double w : weights) sum = accounting::addMoney(sum, std::max(0.0, w));
  double left = total;
  for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
    double w = std::max(0.0, weights[i]);
    // For example, 10 over the weights 30 and 10 gives 10 × 30 ÷ 40 = 7.5, and the last part takes
    // the remaining 2.5. With a sum of 0 the earlier parts are 0.
    double part = sum > 0 ? round2(total * w / sum) : 0;
    if (capped) part = std::min(part, w);
    // Never more than what is left, so earlier parts that were rounded up cannot push the sum past
    // the total.
    parts[i] = std::max(0.0, std::min(part, left));
    left = round2(left - parts[i]);
  }
  double last = std::max(0.0, left);
  // When capped, the parts can add up to less than the total: 50 over 10 and 10 gives 10 and 10,
  // and the rest is dropped.
  parts.back() = capped ? std::min(last, std::max(0.0, weights.back())) : last;
  return parts;
}

// Keeps what the plan already holds, such as the quote, so the caller can still show it beside the
// error.
PlannedSale refused(PlannedSale s, std::string error) {
  s.ok = false;
  s.error = std::move(error);
  return s;
}

}  // namespace

double salePrice(const Product& p, std::string_view mode) {
  // Wholesale applies only when the product has such a price: with wsPrice 0 and sellPrice 150,
  // the answer is 150.
  return mode == "wholesale" && p.wsPrice > 0 ? p.wsPrice : p.sellPrice;
}

SaleDraft readSaleDraft(const JsonObject& body) {
  SaleDraft d;
  SaleLine line;
  line.productId = textOf(body, "productId");
  // Kept as text, because reading it needs the product, which is not loaded yet.
  line.qtyText = qtyTextOf(body);
  line.subUnit = jsonString(body, "unit") == "sub";
  line.priceMode = textOf(body, "price");
  // The money fields, flat as the sale form sends them or grouped under `money`.
  const JsonObject* money = &body;
  if (const Json* m = body.if_contains("money"); m && m->is_object()) money = &m->get_object();
  line.amount = api::bodyAmount(*money, "amount");
  d.lines.push_back(std::move(line));
  d.cash = cashOf(*money);
  d.accountId = textOf(*money, "accountId");
  d.customer = std::string(i18n::trimSpace(api::bodyName(*money, "person")));
  // The discounts, tax, coupon and points are read from the body itself, even when the other money
  // fields are grouped.
  d.discountPct = api::bodyAmount(body, "discountPct");
  d.discount = api::bodyAmount(body, "discount");
  d.taxPct = api::bodyAmount(body, "taxPct");
  d.coupon = textOf(body, "coupon");
  // Only whole points can be redeemed: 12.7 becomes 12.
  d.points = std::floor(finite(api::bodyAmount(body, "redeemPoints")));
  d.jalaliDate = textOf(body, "jalaliDate");
  d.note = api::bodyNote(body, "description");
  return d;
}

SaleRecords loadSaleRecords(store::Store& st, store::Batch* batch, std::string_view wid, SaleDraft& draft) {
  SaleRecords r;
  if (draft.lines.size() == 1) {
    r.products = loadMovementProducts(st, wid, draft.lines[0].productId);
  } else {
    std::vector<std::string> ids;
    for (const auto& line : draft.lines) {
      ProductTable one = loadProducts(st, wid, {line.productId});
      // Collects every product the line's movement touches, not just the one sold. An id shared by
      // two lines is kept once, so both draw on the same record.
      for (auto& id : productsTouched(one.find(line.productId), nullptr))
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    }
    r.products = loadProducts(st, wid, ids);
  }
  // Without a batch the accounts stay empty, which is enough for quoteSale, as it does not read
  // them.
  if (batch) r.accounts = loadAccountOrFirst(st, *batch, wid, draft.accountId);
  r.persons = loadPersonFor(st, wid, draft.customer);
  if (!i18n::trimSpace(draft.coupon).empty())
    r.coupons = crm::loadCoupons(st.readList(store::workspaceKey(wid, "coupons")));
  r.club = crm::loyaltySettings(st);
  r.today = i18n::todayJalali();
  return r;
}

SaleQuote quoteSale(const SaleDraft& draft, const SaleRecords& records) {
  using i18n::round2;
  SaleQuote q;
  double total = 0;
  for (const auto& line : draft.lines) {
    const Product* p = records.products.find(line.productId);
    EntryQty e = entryQty(p, line.qtyText, line.subUnit);
    // A quantity that cannot be read counts as 0 here instead of failing the quote.
    double qty = e.ok ? e.qty : 0;
    // A given amount wins over the price list. Otherwise it is quantity × price, such as 3 × 150 =
    // 450, or 0 for an unknown product or no quantity.
    double amount = line.amount ? finite(*line.amount) : p && qty > 0 ? round2(qty * salePrice(*p, line.priceMode)) : 0;
    q.qty.push_back(qty);
    q.amount.push_back(round2(amount));
    total = accounting::addMoney(total, amount);
  }
  SalePlanInput in;
  // The fourth value is the coupon's discount, 0 until a coupon is accepted below.
  in.pricing = SalePricingInput{total, draft.discountPct, draft.discount, 0, draft.taxPct};
  if (std::string code(i18n::trimSpace(draft.coupon)); !code.empty()) {
    // The coupon is measured on the lines' total before any other discount, and never on a
    // negative one.
    double base = std::max(0.0, round2(total));
    crm::CouponResult c = crm::applyCoupon(records.coupons, code, base, records.today);
    if (c.ok) {
      in.pricing.couponDiscount = c.discount;
      q.coupon = crm::normalizeCouponCode(code);
    } else {
      // A refused coupon does not stop the quote: the figures are still worked out without it,
      // next to the error.
      q.error = c.error;
    }
  }
  in.points = std::floor(finite(draft.points));
  in.available = records.availablePoints;
  // Quantity and unit cost are passed on only for a single line; a sale of several lines has no
  // one unit cost.
  if (draft.lines.size() == 1)
    if (const Product* p = records.products.find(draft.lines[0].productId)) {
      in.qty = q.qty[0];
      in.unitCost = saleUnitCost(*p, records.products);
    }
  q.plan = salePlan(in, records.club);
  // The coupon's error comes first and is already a text, while the plan's error is a message key
  // that still needs translating.
  if (q.error.empty() && !q.plan.error.empty()) q.error = i18n::t(q.plan.error);
  return q;
}

PlannedSale planSale(const SaleDraft& draft, const SaleRecords& records, InvoiceBook& invoices, std::string_view now,
                     const RandomSource& random) {
  using i18n::round2;
  PlannedSale s;
  if (draft.lines.empty()) return refused(std::move(s), i18n::t("errors.pickProduct"));
  s.quote = quoteSale(draft, records);
  if (!s.quote.error.empty()) return refused(std::move(s), s.quote.error);
  const SalePricing& pr = s.quote.plan.pricing;
  // A sale with amount 0 still moves stock, but its lines carry no money input.
  bool priced = pr.amount > 0;

  // The discount shared by the lines' amounts, the tax by what is left of each.
  std::vector<double> discounts = share(pr.discount, s.quote.amount, true), nets;
  for (std::size_t i = 0; i < draft.lines.size(); ++i)
    nets.push_back(round2(std::max(0.0, s.quote.amount[i] - discounts[i])));
  // Amounts 300 and 100 with a discount of 40 lose 30 and 10, leaving 270 and 90; a tax of 36 is
  // then split 27 and 9.
  std::vector<double> taxes = share(pr.tax, nets, false);
  // With no cash given, infinity makes the minimum below pick the full payable amount.
  double cashLeft = draft.cash ? round2(finite(*draft.cash)) : std::numeric_limits<double>::infinity();

  ProductTable products = records.products;
  s.accounts = records.accounts;
  s.persons = records.persons;
  s.accountId = draft.accountId;
  s.customer = draft.customer;
  std::vector<std::string> changed;  // product ids in the order they first changed
  for (std::size_t i = 0; i < draft.lines.size(); ++i) {
    MovementInput in;
    in.productId = draft.lines[i].productId;
    in.qty = s.quote.qty[i];
    in.jalaliDate = draft.jalaliDate;
    in.description = draft.note;
    if (priced) {
      double payable = round2(nets[i] + taxes[i]);
      // Cash fills the lines in order. For payables of 297 and 99, cash of 320 pays 297 and then
      // 23, leaving 76 of the second unpaid.
      double cash = std::min(std::max(0.0, cashLeft), payable);
      cashLeft = round2(cashLeft - cash);
      in.money = MoneyInput{payable, cash, draft.accountId, draft.customer};
    }
    in.discount = discounts[i];
    in.discountPct = pr.discountPct;
    in.tax = taxes[i];
    in.taxPct = pr.taxPct;
    in.coupon = s.quote.coupon;
    // Works on the state the earlier lines left, so two lines selling the same product draw down
    // one stock.
    StockResult r = stockOut(products, s.accounts, s.persons, in, invoices, now, random);
    if (!r.ok) return refused(std::move(s), r.error);
    for (const auto& p : r.products) {
      std::string id(jsonString(p, "id"));
      if (std::find(changed.begin(), changed.end(), id) == changed.end()) changed.push_back(id);
      // Must be put back before the next line runs, or that line would see the old stock.
      products.put(p);
    }
    s.accounts = r.accounts;
    s.persons = r.persons;
    s.emptied = s.emptied || r.emptied;
    s.lines.push_back(std::move(r));
  }
  // Takes each changed product once, in its state after the last line. All these ids were put in
  // the table above, so they are found.
  for (const auto& id : changed) s.products.push_back(*products.findRecord(id));
  // The points are checked against the customer's and valued into the discount.
  if (s.quote.plan.points > 0) crm::redeemPoints(s.persons, s.customer, s.quote.plan.points);
  // Reached only when no line was refused. Points are redeemed after the loop because each line
  // replaces s.persons.
  s.ok = true;
  return s;
}

bool commitSale(api::Context& ctx, store::Batch& batch, std::string_view wid, const PlannedSale& plan,
                std::string_view undoLabel) {
  bool priced = plan.quote.plan.pricing.amount > 0;
  // Pushed before the commit, ahead of the changes it is meant to take back.
  undo::pushUndo(ctx, undoLabel);
  for (std::size_t i = 0; i < plan.lines.size(); ++i) {
    // Each line's transaction; the products, the account and the customer as the whole
    // sale leaves them, once.
    StockResult staged;
    staged.transaction = plan.lines[i].transaction;
    // Only the last line carries the shared records; staging them with each line would repeat the
    // same writes.
    if (i + 1 == plan.lines.size()) {
      staged.products = plan.products;
      if (priced) {
        staged.accounts = plan.accounts;
        staged.persons = plan.persons;
      }
    }
    stageMovement(batch, wid, staged, true, plan.accountId, plan.customer);
  }
  // Everything goes out in one commit, including anything the caller staged in this batch before;
  // the result tells whether it was stored.
  return batch.commit();
}

}  // namespace veldo::stock
