#pragma once
// The one way a sale is made, whatever screen it comes from: a draft (what the user
// typed) → a plan, computed purely over the records the sale reads (the pricing chain
// with the coupon and the points valued into the discount, tax, stock and ingredient
// checks, money, invoice numbers) → one commit that stages every write in one batch,
// pushes the undo entry and writes once.
//
// A sale stays stored as one transaction per product: a draft of several lines makes one
// transaction per line. The chain runs on the sale's total A (the sum of the line
// amounts); the discount and the tax are shared over the lines in line order, every line
// but the last taking round2(part × its weight ÷ total) and the last what is left, and a
// typed cash part is used up line by line. For one line this is exactly the chain.
//
// Layering: this unit reads the stock, accounting and crm rules, which never include it;
// only the sale operations (`inventory.sell`, `stock.out`) do.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"
#include "crm/loyalty.hpp"
#include "stock/product.hpp"
#include "stock/sale_pricing.hpp"
#include "stock/stock_rules.hpp"

namespace veldo::api {
struct Context;
}
namespace veldo::store {
class Batch;
class Store;
}  // namespace veldo::store

namespace veldo::stock {

struct SaleLine {
  std::string productId;
  std::string qtyText;    // as typed: ASCII, Persian or Arabic digits
  bool subUnit = false;   // the quantity is in the product's sub-unit
  std::string priceMode;  // "retail" or "wholesale": the price of an automatic amount
  // The line's amount before discount and tax; none: quantity × the chosen price.
  std::optional<double> amount;
};

struct SaleDraft {
  std::vector<SaleLine> lines;
  std::string customer;        // trimmed; empty: the sale is paid in full
  std::optional<double> cash;  // cash part of the whole sale; none: all of it in cash
  std::string accountId;       // empty: the first account
  double discountPct = 0, discount = 0, taxPct = 0;
  std::string coupon;      // as typed
  double points = 0;       // loyalty points the user chose to use
  std::string jalaliDate;  // as typed in the current language's calendar
  std::string note;
};

// The sale form's request: {productId, qty, unit ("sub" or main), price ("retail" |
// "wholesale"), amount, discountPct, discount, coupon, taxPct, cash, accountId, person,
// redeemPoints, jalaliDate, description}. The money fields may also come grouped as
// money: {amount, cash, accountId, person}. Numbers may be typed texts; an amount, cash
// part or text that does not read or is out of bounds throws the field's refusal
// (api::body_fields). The quantity is read as typed (the quote converts it).
SaleDraft readSaleDraft(const JsonObject& body);

// What a sale reads: the lines' products (menu items with their ingredients), the
// account and the customer, the coupons, the club's settings and the customer's
// available points, today's stored date (coupon validity).
struct SaleRecords {
  ProductTable products;
  JsonArray accounts, persons;
  JsonArray coupons;
  crm::LoyaltySettings club;
  double availablePoints = 0;
  std::string today;
};

// Reads those records for the draft. With a batch (a sale, not a preview) the account is
// read too: an empty account id becomes the first account (an empty store gets the
// default cashbox, staged into the batch). The customer's available points are left to
// the caller, which keeps the purchase totals.
SaleRecords loadSaleRecords(store::Store& store, store::Batch* batch, std::string_view workspaceId, SaleDraft& draft);

// The unit price of an automatic amount: the wholesale price when chosen and set, else
// the sale price.
double salePrice(const Product& product, std::string_view mode);

// The sale's price as it will be booked: the lines' quantities and amounts, the chain
// with the coupon and the points, the profit (one line only). `error` is the coupon's or
// the points' refusal as a message text; quantities that do not read count as 0 here.
struct SaleQuote {
  SalePlan plan;
  std::string coupon;               // normalised, when one applies
  std::vector<double> qty, amount;  // per line
  std::string error;
};
SaleQuote quoteSale(const SaleDraft& draft, const SaleRecords& records);

// Everything the sale writes, checked: one stock-out result per line (in line order, each
// with its invoice number when priced), the products as they end (each once), the account
// and the persons with the money and the points applied.
struct PlannedSale {
  bool ok = false;
  std::string error;  // the message text when refused
  SaleQuote quote;
  std::vector<StockResult> lines;
  std::vector<JsonObject> products;
  JsonArray accounts, persons;
  std::string accountId, customer;
  bool emptied = false;  // a direct item's stock became exactly 0
};

// Pure over the records and the invoice book: checks and computes the whole sale, the
// first refusal stops it. Each line runs through stockOut on the records as the lines
// before it left them.
PlannedSale planSale(const SaleDraft& draft, const SaleRecords& records, InvoiceBook& invoices, std::string_view now,
                     const RandomSource& random = store::secureRandom);

// Stages the plan into the batch the plan's invoice book wrote into, pushes the undo
// entry `undoLabel` and commits once. False when the commit failed (nothing changed).
bool commitSale(api::Context& ctx, store::Batch& batch, std::string_view workspaceId, const PlannedSale& plan,
                std::string_view undoLabel);

}  // namespace veldo::stock
