/*
 * Keeps coupon records in a JSON list and works out what they are worth on a sale. Codes are
 * normalised before a record is looked up or added, so different typings of one code meet at the
 * same id. Applying a coupon runs lookup, validity check and discount in that order, and the first
 * failure ends it with a message text. Usage figures are gathered apart from the coupon records,
 * from transactions alone, so a code still has figures after its coupon is deleted.
 */
#include "crm/coupons.hpp"

#include <algorithm>
#include <cmath>

#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/api/body_fields.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/input_format.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/utf8.hpp"
#include "core/records/transaction.hpp"
#include "core/store/secure_random.hpp"

namespace veldo::crm {

namespace {

bool usableKind(std::string_view kind) { return kind == "pct" || kind == "amount"; }

// The same test guards loading, lookup and deletion, so a record it refuses can be neither found
// nor removed by code.
bool usable(const Json& v) {
  if (!v.is_object()) return false;
  const JsonObject& o = v.get_object();
  const Json* id = o.if_contains("id");
  return id && id->is_string() && !id->get_string().empty() && usableKind(jsonString(o, "kind"));
}

// Only the code asked for is normalised; the stored id is compared as it stands. The pointer leads
// into the list and is good only until the list is changed.
JsonObject* findCoupon(JsonArray& coupons, std::string_view code) {
  std::string c = normalizeCouponCode(code);
  if (c.empty()) return nullptr;
  for (auto& v : coupons)
    if (usable(v) && jsonString(v.get_object(), "id") == c) return &v.as_object();
  return nullptr;
}

}  // namespace

std::string normalizeCouponCode(std::string_view text) {
  std::string_view t = i18n::trimSpace(text);
  std::string out;
  std::size_t chars = 0, i = 0;
  // White space is only remembered here and written as one dash when another character follows, so
  // " ab  c " becomes "AB-C".
  bool blank = false;
  while (i < t.size() && chars < kCouponCodeMax) {
    std::size_t at = i;
    char32_t cp = i18n::nextCodePoint(t, i);
    if (i18n::isWhiteSpace(cp)) {
      blank = true;
      continue;
    }
    if (blank) {
      out += '-';
      blank = false;
      // The dash counts towards the 24 characters; when it is the last one that fits, the
      // character after it is dropped.
      if (++chars == kCouponCodeMax) break;
    }
    // Only a to z are raised to upper case. Other characters are copied with all their bytes, from
    // at up to i.
    if (cp >= U'a' && cp <= U'z')
      out += static_cast<char>(cp - U'a' + U'A');
    else
      out.append(t.substr(at, i - at));
    ++chars;
  }
  return out;
}

JsonArray loadCoupons(const JsonArray& stored) {
  JsonArray out;
  for (const auto& v : stored)
    if (usable(v)) out.push_back(v);
  return out;
}

const JsonObject* couponNamed(const JsonArray& coupons, std::string_view code) {
  // The cast only lets one search serve both kinds of caller: findCoupon changes nothing, and the
  // result is const again.
  return findCoupon(const_cast<JsonArray&>(coupons), code);
}

CouponInput parseCouponInput(const JsonObject& body) {
  CouponInput in;
  in.code = std::string(jsonString(body, "code"));
  in.kind = std::string(jsonString(body, "kind"));
  in.value = api::bodyAmount(body, "value");
  in.cap = api::bodyAmount(body, "cap");
  in.expires = std::string(jsonString(body, "expires"));
  in.note = api::bodyNote(body, "note");
  return in;
}

// The new record is built only after the last check has passed, which is what keeps the list
// untouched on failure.
std::string addCoupon(JsonArray& coupons, const CouponInput& input, std::string_view actor, std::string_view now) {
  std::string code = normalizeCouponCode(input.code);
  if (code.empty()) return i18n::t("crm.cpNeedCode");
  if (findCoupon(coupons, code)) return i18n::t("crm.cpDup");
  bool pct = input.kind == "pct";
  double value = accounting::money(input.value);
  // Tested after rounding, so a value that rounds to 0 is refused; written as a negation, it
  // refuses NaN too.
  if (!(value > 0)) return i18n::t("crm.cpNeedValue");
  if (pct && value > 100) return i18n::t("crm.cpBadPct");
  std::string expires;
  if (std::string_view typed = i18n::trimSpace(input.expires); !typed.empty()) {
    // Stored as zero-padded yyyy/mm/dd so that the text comparison with today holds.
    auto stored = i18n::toStoredDate(typed);
    if (!stored || !i18n::parseJalali(*stored)) return i18n::t("errors.badDate");
    expires = *stored;
  }
  JsonObject c{{"id", code}, {"kind", pct ? "pct" : "amount"}, {"v", accounting::moneyJson(value)}};
  double cap = accounting::money(input.cap);
  // A cap given with an amount coupon is dropped without a message.
  if (pct && cap > 0) c["cap"] = accounting::moneyJson(cap);
  if (!expires.empty()) c["expires"] = expires;
  c["active"] = true;
  if (std::string note = accounting::cutText(input.note, kCouponNoteMax); !note.empty()) c["note"] = note;
  c["createdAt"] = now;
  c["updatedAt"] = now;
  if (!actor.empty()) c["actor"] = actor;
  coupons.push_back(std::move(c));
  return {};
}

// The record is stamped with the new time even when it already had the state asked for. A record
// that lacks the field gets it here.
std::string setCouponActive(JsonArray& coupons, std::string_view code, bool active, std::string_view now) {
  JsonObject* c = findCoupon(coupons, code);
  if (!c) return i18n::t("crm.cpNotFound");
  (*c)["active"] = active;
  (*c)["updatedAt"] = now;
  return {};
}

std::string deleteCoupon(JsonArray& coupons, std::string_view code) {
  JsonObject* c = findCoupon(coupons, code);
  if (!c) return i18n::t("crm.cpNotFound");
  std::string id(jsonString(*c, "id"));
  // findCoupon gives the object, not its place in the list, so the place is searched again. The
  // test is the same one, so it stops at the same record and it is never the end.
  auto it = std::find_if(coupons.begin(), coupons.end(),
                         [&](const Json& v) { return usable(v) && jsonString(v.get_object(), "id") == id; });
  coupons.erase(it);
  return {};
}

std::string couponValidity(const JsonObject* coupon, std::string_view todayJalali) {
  if (!coupon || !usableKind(jsonString(*coupon, "kind"))) return i18n::t("crm.cpNotFound");
  const Json* active = coupon->if_contains("active");
  // A missing or non-boolean field counts as inactive.
  if (!active || !active->is_bool() || !active->get_bool()) return i18n::t("crm.cpInactive");
  // Older records may hold an unpadded date; padded, the texts compare as dates.
  std::string expires = i18n::normalizeDate(jsonString(*coupon, "expires"));
  if (!expires.empty() && expires < i18n::normalizeDate(todayJalali)) return i18n::t("crm.cpExpired");
  return {};
}

CouponResult applyCoupon(const JsonArray& coupons, std::string_view code, double base, std::string_view todayJalali) {
  CouponResult r;
  const JsonObject* c = couponNamed(coupons, code);
  // This must come before any use of c: a code that is not found gives null, which the check turns
  // into an error and an early return.
  r.error = couponValidity(c, todayJalali);
  if (!r.error.empty()) return r;
  double b = std::max(0.0, accounting::money(base));
  double v = accounting::moneyOf(*c, "v");
  // Example for pct: base 250 with v 10 gives 25, and a cap of 20 lowers it to 20. For an amount
  // of 20 on a base of 15 the clamp below gives 15.
  double d = jsonString(*c, "kind") == "pct" ? accounting::money(b * v / 100) : accounting::money(v);
  double cap = accounting::moneyOf(*c, "cap");
  if (cap > 0) d = std::min(d, cap);
  r.discount = std::clamp(d, 0.0, b);
  r.ok = true;
  // A copy, so the result stays usable when the list changes later.
  r.coupon = *c;
  return r;
}

void CouponTally::add(const JsonObject& t) { count(t, 1); }

void CouponTally::remove(const JsonObject& t) { count(t, -1); }

// Adding and removing share this path, so both apply the same filter. A removal must therefore be
// given the transaction as it was when added: one marked refunded since then would be passed over
// and its use would stay counted.
void CouponTally::count(const JsonObject& record, int sign) {
  auto t = records::readTransaction(record);
  if (!t.isOut() || t.refunded) return;
  std::string_view code = t.coupon;
  if (code.empty()) return;
  auto it = std::lower_bound(index_.begin(), index_.end(), code,
                             [](const auto& e, std::string_view c) { return e.first < c; });
  if (it == index_.end() || it->first != code) {
    if (sign < 0) return;
    // index_ is kept sorted by code for the binary search, while uses_ only grows at its end, so
    // stored positions stay valid. The size is taken before the push below and is the new entry's
    // position.
    it = index_.insert(it, {std::string(code), uses_.size()});
    uses_.push_back(CouponUse{std::string(code)});
  }
  CouponUse& u = uses_[it->second];
  u.uses += sign;
  u.sales = accounting::addMoney(u.sales, sign * t.money.amount);
  u.discount = accounting::addMoney(u.discount, sign * t.money.discount);
  // The emptied entry keeps its place, since index_ still points to it, and result() leaves it
  // out. Starting again from 0 also drops any rounding rest in the sums.
  if (u.uses <= 0) u = CouponUse{u.code};  // exactly as if never counted
}

std::vector<CouponUse> CouponTally::result() const {
  std::vector<CouponUse> out;
  for (const auto& u : uses_)
    if (u.uses > 0) out.push_back(u);
  sortCouponUses(out);
  return out;
}

void sortCouponUses(std::vector<CouponUse>& uses) {
  std::stable_sort(uses.begin(), uses.end(), [](const CouponUse& a, const CouponUse& b) {
    // Codes are distinct in a tally, so the last comparison settles every tie and the order does
    // not depend on the input.
    if (a.uses != b.uses) return a.uses > b.uses;
    if (a.sales != b.sales) return a.sales > b.sales;
    return a.code < b.code;
  });
}

std::vector<CouponUse> couponStats(const JsonArray& transactions) {
  CouponTally tally;
  for (const auto& v : transactions)
    if (v.is_object()) tally.add(v.get_object());
  return tally.result();
}

std::string randomCouponCode() { return randomCouponCode(store::secureRandom); }

std::string randomCouponCode(const std::function<std::uint32_t()>& random) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // 2^32 is not a multiple of 36: draws at or above the last whole multiple are
  // redrawn so that every character is equally likely.
  constexpr std::uint64_t range = std::uint64_t{1} << 32;
  // 2^32 leaves a remainder of 4 when divided by 36, so the limit is 4294967292 and only the four
  // highest draws are rejected.
  constexpr std::uint64_t limit = range - range % kAlphabet.size();
  std::string out = "VELDO-";
  // The prefix has 6 characters, so the loop adds 6 more. Nothing here checks for a code already
  // in use; addCoupon refuses a duplicate.
  while (out.size() < 12) {
    std::uint32_t r = random();
    if (r >= limit) continue;
    out += kAlphabet[r % 36];
  }
  return out;
}

}  // namespace veldo::crm
