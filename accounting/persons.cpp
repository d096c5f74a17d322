/*
 * Looks up, creates and edits persons in a JSON list owned by the caller; nothing here writes to
 * the store. Exact names go through personNamed, typed text through findPerson and
 * findPersonLoose. The setters share one shape: trim the name, check the typed values, and touch
 * the list last, so a refused edit leaves no half-made person behind. Pointers and references into
 * the list stop being valid when a person is appended, so fetch the record after any append.
 */
#include "accounting/persons.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "accounting/customer_numbers.hpp"
#include "accounting/money.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::accounting {

namespace {

std::string trimmed(std::string_view s) { return std::string(i18n::trimSpace(s)); }

// Sets a text field, or removes it when the text is empty.
void setOrRemove(JsonObject& o, std::string_view field, const std::string& value) {
  if (value.empty())
    o.erase(field);
  else
    o[field] = value;
}

// A person created here has no customerNo yet, unlike one made by addPerson or
// adjustPersonBalance.
JsonObject& personOrNew(JsonArray& persons, const std::string& name) {
  if (auto* p = personNamed(persons, name)) return *p;
  persons.push_back(JsonObject{{"name", name}, {"balance", 0}});
  return persons.back().as_object();
}

// Stores an integer instead of a floating-point JSON value. The fraction is cut off; the value
// must be finite and fit in 64 bits, since the cast is undefined otherwise.
Json wholeJson(double v) { return static_cast<std::int64_t>(v); }

std::string lowerAscii(std::string s) {
  // UTF-8 bytes above 0x7F are negative where char is signed, and std::tolower is undefined for
  // those, hence the cast to unsigned char.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool allAsciiDigits(std::string_view s) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A typed date checked and converted: nothing stored when it is empty, `errors.badDate`
// when invalid.
bool storedDate(std::string_view typed, std::string& out, std::string& error) {
  std::string t = trimmed(typed);
  if (t.empty()) {
    out.clear();
    return true;
  }
  if (!i18n::isValidInputDate(t)) {
    error = i18n::t("errors.badDate");
    return false;
  }
  // Dereferenced without a check: this relies on toStoredDate succeeding for any text
  // isValidInputDate accepts, so the order of the two calls matters.
  out = *i18n::toStoredDate(t);
  return true;
}

}  // namespace

std::string cutText(std::string_view text, std::size_t max) {
  std::string_view t = i18n::trimSpace(text);
  std::size_t units = 0, i = 0, end = 0;
  // `at` marks where the current character starts, so going over the limit drops that character
  // whole. With max 3, two letters and an emoji count 1, 2, 4, and the two letters are returned.
  while (i < t.size()) {
    std::size_t at = i;
    char32_t cp = i18n::nextCodePoint(t, i);
    units += cp >= 0x10000 ? 2 : 1;
    // Trimmed again because the cut may fall right after a space: "ab cd" with max 3 gives "ab ",
    // returned as "ab".
    if (units > max) return std::string(i18n::trimSpace(t.substr(0, at)));
    end = i;
  }
  return std::string(t.substr(0, end));
}

std::string cleanPhone(std::string_view phone) { return cutText(i18n::toLatinDigits(phone), kPhoneMax); }

JsonArray loadPersons(const JsonArray& stored) {
  JsonArray out;
  for (const auto& p : stored)
    if (p.is_object() && p.get_object().if_contains("name") && p.get_object().at("name").is_string()) out.push_back(p);
  return out;
}

JsonArray loadPersons(JsonArray&& stored) {
  JsonArray out;
  out.reserve(stored.size());
  for (auto& p : stored)
    if (p.is_object() && p.get_object().if_contains("name") && p.get_object().at("name").is_string())
      out.push_back(std::move(p));
  return out;
}

JsonObject* personNamed(JsonArray& persons, std::string_view name) {
  for (auto& p : persons)
    if (p.is_object() && jsonString(p.get_object(), "name") == name) return &p.get_object();
  return nullptr;
}

const JsonObject* personNamed(const JsonArray& persons, std::string_view name) {
  // The non-const overload only reads the list and its result turns const again on return, so one
  // search serves both.
  return personNamed(const_cast<JsonArray&>(persons), name);
}

// The name is compared and stored as given, without trimming; pass it trimmed, or a second person
// may be appended for the same party.
void adjustPersonBalance(JsonArray& persons, std::string_view name, double delta) {
  if (auto* p = personNamed(persons, name)) {
    (*p)["balance"] = moneyJson(addMoney(moneyOf(*p, "balance"), delta));
    return;
  }
  double no = nextCustomerNo(persons);
  persons.push_back(JsonObject{{"name", name}, {"balance", moneyJson(delta)}, {"customerNo", wholeJson(no)}});
}

const JsonObject* findPerson(const JsonArray& persons, std::string_view text) {
  std::string t = trimmed(text);
  if (t.empty()) return nullptr;
  // A number nobody holds falls through to the phone and name searches, so a phone typed as plain
  // digits is still found. Within each search the first match in list order wins.
  if (allAsciiDigits(t)) {
    double wanted = i18n::numberOfText(t);
    for (const auto& p : persons)
      if (p.is_object())
        if (auto no = customerNoOf(p.get_object()); no && *no == wanted) return &p.get_object();
  }
  for (const auto& p : persons)
    if (p.is_object() && i18n::trimSpace(jsonString(p.get_object(), "phone")) == t) return &p.get_object();
  std::string norm = i18n::normalizeText(t);
  for (const auto& p : persons)
    if (p.is_object() && i18n::normalizeText(jsonString(p.get_object(), "name")) == norm) return &p.get_object();
  return nullptr;
}

const JsonObject* findPersonLoose(const JsonArray& persons, std::string_view text) {
  // Tried first so that a complete name is found even when longer names contain it too.
  if (const auto* p = findPerson(persons, text)) return p;
  std::string norm = i18n::normalizeText(text);
  // Counts characters, not bytes: one Persian letter takes two bytes in UTF-8, so norm.size()
  // would let a single letter pass the minimum of 2.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < norm.size();) {
    i18n::nextCodePoint(norm, i);
    ++chars;
  }
  if (chars < 2) return nullptr;
  const JsonObject* found = nullptr;
  for (const auto& p : persons) {
    if (!p.is_object()) continue;
    if (i18n::normalizeText(jsonString(p.get_object(), "name")).find(norm) == std::string::npos) continue;
    // A second match makes the text ambiguous, so the search gives up instead of picking by list
    // order.
    if (found) return nullptr;
    found = &p.get_object();
  }
  return found;
}

std::string addPerson(JsonArray& persons, std::string_view name, std::string_view phone, std::string_view note,
                      double* customerNo) {
  std::string n = trimmed(name);
  if (n.empty()) return i18n::t("errors.needPerson");
  if (personNamed(persons, n)) return i18n::t("accounting.addPersonDup");
  // Worked out before the append, from the persons already in the list.
  double no = nextCustomerNo(persons);
  JsonObject person{{"name", n}, {"balance", 0}, {"customerNo", wholeJson(no)}};
  setOrRemove(person, "phone", cleanPhone(phone));
  setOrRemove(person, "note", cutText(note, kNoteMax));
  persons.push_back(std::move(person));
  if (customerNo) *customerNo = no;
  return {};
}

std::string setPersonContact(JsonArray& persons, std::string_view name, std::string_view phone, std::string_view note) {
  std::string n = trimmed(name);
  if (n.empty()) return i18n::t("errors.needPerson");
  JsonObject& p = personOrNew(persons, n);
  setOrRemove(p, "phone", cleanPhone(phone));
  setOrRemove(p, "note", cutText(note, kNoteMax));
  return {};
}

std::string setPersonPhone(JsonArray& persons, std::string_view name, std::string_view phone) {
  std::string n = trimmed(name);
  if (n.empty()) return i18n::t("errors.needPerson");
  setOrRemove(personOrNew(persons, n), "phone", cleanPhone(phone));
  return {};
}

void ensurePersonPhone(JsonArray& persons, std::string_view name, std::string_view phone) {
  std::string n = trimmed(name);
  std::string ph = cleanPhone(phone);
  // The cleaned phone is tested, so one made of spaces neither changes a person nor creates one.
  if (n.empty() || ph.empty()) return;
  if (auto* p = personNamed(persons, n)) {
    // A phone already stored wins over the one passed in.
    if (i18n::trimSpace(jsonString(*p, "phone")).empty()) (*p)["phone"] = ph;
    return;
  }
  double no = nextCustomerNo(persons);
  persons.push_back(JsonObject{{"name", n}, {"balance", 0}, {"phone", ph}, {"customerNo", wholeJson(no)}});
}

std::string setPersonBirthDate(JsonArray& persons, std::string_view name, std::string_view date) {
  std::string n = trimmed(name);
  if (n.empty()) return i18n::t("errors.needPerson");
  std::string stored, error;
  // Checked before personOrNew, which would otherwise append a person for a date that is then
  // refused.
  if (!storedDate(date, stored, error)) return error;
  setOrRemove(personOrNew(persons, n), "birthDate", stored);
  return {};
}

std::string setSettleReminder(JsonArray& persons, std::string_view name, std::string_view due, double remindDays) {
  std::string n = trimmed(name);
  if (n.empty()) return i18n::t("errors.needPerson");
  std::string stored, error;
  if (!storedDate(due, stored, error)) return error;
  JsonObject& p = personOrNew(persons, n);
  if (stored.empty()) {
    p.erase("settleDue");
    p.erase("settleRemind");
    return {};
  }
  // 2.9 becomes 2, -3 becomes 0, and NaN or infinity becomes 0, which keeps the integer cast in
  // wholeJson defined.
  double days = std::isfinite(remindDays) ? std::max(0.0, std::trunc(remindDays)) : 0;
  p["settleDue"] = stored;
  p["settleRemind"] = wholeJson(days);
  return {};
}

std::string setPersonRegion(JsonArray& persons, std::string_view name, std::string_view region) {
  auto* p = personNamed(persons, trimmed(name));
  if (!p) return i18n::t("errors.needPerson");
  setOrRemove(*p, "region", cutText(region, kRegionMax));
  return {};
}

std::string setPersonTags(JsonArray& persons, std::string_view name, const std::vector<std::string>& tags) {
  auto* p = personNamed(persons, trimmed(name));
  if (!p) return i18n::t("errors.needPerson");
  JsonArray kept;
  std::set<std::string> seen;
  for (const auto& tag : tags) {
    std::string t = cutText(tag, kTagMax);
    // The first spelling is kept: "VIP" followed by "vip" leaves "VIP". Tags are cut before they
    // are compared, so two that differ only past the limit count as repeats.
    if (t.empty() || !seen.insert(tagKey(t)).second) continue;
    kept.push_back(Json(t));
  }
  // Tested after repeats are dropped: seven typed tags with one repeat leave six and pass.
  if (kept.size() > kTagsMax) return i18n::t("club.tagMax");
  if (kept.empty())
    p->erase("tags");
  else
    (*p)["tags"] = std::move(kept);
  return {};
}

std::string updateClubMember(JsonArray& persons, std::string_view name, const MemberFields& fields) {
  std::string n = trimmed(name);
  if (n.empty()) return i18n::t("errors.needPerson");
  std::string birth, error;
  if (!storedDate(fields.birthDate, birth, error)) return error;
  std::optional<double> number;
  TypedCustomerNo typedNo = readTypedCustomerNo(fields.customerNo);
  if (!typedNo.error.empty()) return typedNo.error;
  if (typedNo.number) {
    double v = *typedNo.number;
    // The member's own record is skipped, so saving the form with its number unchanged is no
    // duplicate.
    for (const auto& other : persons)
      if (other.is_object() && jsonString(other.get_object(), "name") != n)
        if (auto no = customerNoOf(other.get_object()); no && *no == v) return i18n::t("club.dupNo");
    number = v;
  }
  JsonObject& p = personOrNew(persons, n);
  setOrRemove(p, "phone", cleanPhone(fields.phone));
  setOrRemove(p, "note", cutText(fields.note, kNoteMax));
  setOrRemove(p, "birthDate", birth);
  setOrRemove(p, "region", cutText(fields.region, kRegionMax));
  if (fields.noMsg)
    p["noMsg"] = true;
  else
    p.erase("noMsg");
  // With no number typed the stored one stays, unlike the text fields above, where empty removes.
  if (number) p["customerNo"] = wholeJson(*number);
  return {};
}

std::string tagKey(std::string_view tag) { return lowerAscii(std::string(tag)); }

}  // namespace veldo::accounting
