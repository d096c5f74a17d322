#pragma once
// Discount coupons (store `coupons`): one record per normalised code, kept as its `id`.
//   {id, kind: "pct"|"amount", v, cap? (pct only), expires? (Jalali, zero-padded),
//    active, note?, createdAt, updatedAt, actor?}
// Records whose kind is neither pct nor amount are ignored everywhere.
//
// Every function works on the list it is given. A function that can fail returns the
// message text (current language) and leaves the list untouched; an empty text means
// it succeeded.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::crm {

inline constexpr std::size_t kCouponCodeMax = 24;  // characters, not bytes
inline constexpr std::size_t kCouponNoteMax = 200;

// Trimmed, every run of white space turned into one "-", upper case, cut to 24
// characters (never inside a character).
std::string normalizeCouponCode(std::string_view text);

// The coupon records that count: objects with a text id and kind pct or amount.
JsonArray loadCoupons(const JsonArray& stored);

// The usable coupon with this code (normalised first); nothing when absent.
const JsonObject* couponNamed(const JsonArray& coupons, std::string_view code);

struct CouponInput {
  std::string code;
  std::string kind;  // "pct" or "amount" (anything else is taken as "amount")
  double value = 0;
  double cap = 0;       // pct only; 0 or less means no cap
  std::string expires;  // as typed in the current language's calendar; empty for none
  std::string note;
};

// Reads {code, kind, value, cap, expires, note}; numbers may be typed texts.
CouponInput parseCouponInput(const JsonObject& body);

// Checks in order: crm.cpNeedCode, crm.cpDup, crm.cpNeedValue, crm.cpBadPct, then an
// expiry that is not a date gives errors.badDate. The coupon is appended, active.
// `actor` is left out when empty.
std::string addCoupon(JsonArray& coupons, const CouponInput& input, std::string_view actor, std::string_view now);

// crm.cpNotFound when the code is not a usable coupon.
std::string setCouponActive(JsonArray& coupons, std::string_view code, bool active, std::string_view now);
// Removes the coupon; crm.cpNotFound when absent. The caller writes the tombstone
// (the id removed is the normalised code).
std::string deleteCoupon(JsonArray& coupons, std::string_view code);

// The message text when the coupon cannot be used today: crm.cpNotFound (null),
// crm.cpInactive, crm.cpExpired (expires below today). Empty when valid; the expiry
// day itself is valid.
std::string couponValidity(const JsonObject* coupon, std::string_view todayJalali);

struct CouponResult {
  bool ok = false;
  double discount = 0;
  std::optional<JsonObject> coupon;
  std::string error;  // the message text when not ok
};

// Looks the normalised code up and computes its discount on `base`: max(0, round2 base);
// pct: round2(base × v ÷ 100), limited by cap; amount: round2(v); then clamped to
// 0…base. An invalid coupon gives ok false, discount 0 and the validity message.
CouponResult applyCoupon(const JsonArray& coupons, std::string_view code, double base, std::string_view todayJalali);

struct CouponUse {
  std::string code;
  int uses = 0;
  double sales = 0;     // sum of amounts, round2
  double discount = 0;  // sum of `discount`, round2
};

// Orders coupon figures as couponStats does: by uses, then sales, both descending, then code.
void sortCouponUses(std::vector<CouponUse>& uses);

// Per coupon code on `out` transactions that are not refunded; ordered by uses, then
// sales, both descending (then code).
std::vector<CouponUse> couponStats(const JsonArray& transactions);

// The same figures gathered one transaction at a time, for callers that stream the
// transactions instead of holding them all.
class CouponTally {
 public:
  void add(const JsonObject& transaction);
  // Takes out what add counted for the transaction as it was.
  void remove(const JsonObject& transaction);
  std::vector<CouponUse> result() const;  // ordered as couponStats; codes no longer used left out

 private:
  void count(const JsonObject& record, int sign);
  std::vector<CouponUse> uses_;
  std::vector<std::pair<std::string, std::size_t>> index_;  // code → position, sorted
};

// "VELDO-" and 6 characters from A–Z0–9, drawn from a secure random source
// (store::secureRandom), never from the id generator; the second form takes the source.
std::string randomCouponCode();
std::string randomCouponCode(const std::function<std::uint32_t()>& random);

}  // namespace veldo::crm
