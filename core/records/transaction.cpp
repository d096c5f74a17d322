#include "core/records/transaction.hpp"

#include <cmath>
#include <cstddef>

namespace veldo::records {

namespace {

std::string text(const JsonObject& o, std::string_view key) { return std::string(jsonString(o, key)); }

// A JSON number; nothing for anything else (missing, a text, even a numeric one, as every
// other reader of records takes it; not finite).
std::optional<double> numberAt(const JsonObject& o, std::string_view key) {
  auto it = o.find(key);
  if (it == o.end()) return std::nullopt;
  auto n = jsonNumber(it->value());
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// 0 where no number reads, so one odd record cannot poison a sum.
double number(const JsonObject& o, std::string_view key) { return numberAt(o, key).value_or(0); }

bool flag(const JsonObject& o, std::string_view key) {
  auto it = o.find(key);
  return it != o.end() && it->value().is_bool() && it->value().get_bool();
}

}  // namespace

Transaction readTransaction(const JsonObject& record) {
  Transaction t;
  t.id = text(record, "id");
  t.kind = text(record, "kind");
  t.productId = text(record, "productId");
  t.qty = number(record, "qty");
  t.jalaliDate = text(record, "jalaliDate");
  t.description = text(record, "description");
  t.money.amount = number(record, "amount");
  t.money.cash = number(record, "cash");
  t.money.accountId = text(record, "accountId");
  t.money.person = text(record, "person");
  t.money.discount = number(record, "discount");
  t.money.discountPct = number(record, "discountPct");
  t.money.tax = number(record, "tax");
  t.money.taxPct = number(record, "taxPct");
  t.invoiceNo = text(record, "invoiceNo");
  t.coupon = text(record, "coupon");
  if (const Json* c = record.if_contains("consumed"); c && c->is_array()) {
    t.hasConsumed = true;
    for (const auto& e : c->get_array()) {
      if (!e.is_object()) continue;
      const JsonObject& o = e.get_object();
      // An entry without a product or a quantity took nothing that can be put back.
      auto q = numberAt(o, "qty");
      if (!jsonString(o, "productId").empty() && q) t.consumed.push_back({text(o, "productId"), *q});
    }
  }
  t.createdAt = text(record, "createdAt");
  t.updatedAt = text(record, "updatedAt");
  t.edited = flag(record, "edited");
  t.editedAt = text(record, "editedAt");
  t.refunded = flag(record, "refunded");
  t.returnedQty = number(record, "returnedQty");
  t.actor = text(record, "actor");
  return t;
}

std::optional<Transaction> parseTransaction(std::string_view text) {
  // Larger records spill from the buffer onto the heap; the resource frees it all at once.
  alignas(std::max_align_t) unsigned char buffer[4096];
  boost::json::monotonic_resource memory(buffer, sizeof buffer);
  boost::json::parse_options options;
  options.max_depth = 64;
  boost::json::error_code ec;
  Json parsed = boost::json::parse(text, ec, boost::json::storage_ptr(&memory), options);
  if (ec || !parsed.is_object()) return std::nullopt;
  return readTransaction(parsed.get_object());
}

}  // namespace veldo::records
