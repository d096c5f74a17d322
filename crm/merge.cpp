/*
 * Proposes pairs of customers who look alike and works out what joining two of them leaves behind.
 * Both entry points read people through accounting::loadPersons; mergePersons then rebuilds the
 * full list from the stored records, so entries it does not recognise as either person pass
 * through. It leaves its input unchanged and returns the new lists, the renamed records and what
 * went. All checks come before the first result field is filled, so a failed merge returns only
 * its error code.
 */
#include "crm/merge.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "accounting/customer_numbers.hpp"
#include "accounting/money.hpp"
#include "accounting/persons.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/keys.hpp"
#include "crm/person_stores.hpp"

namespace veldo::crm {

namespace {

// std::tolower is undefined for negative values, hence the cast to unsigned char. It works byte by
// byte, and in the default C locale only A to Z change.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(std::string_view s) { return std::string(i18n::trimSpace(s)); }

void setOrRemove(JsonObject& o, std::string_view field, const std::string& value) {
  if (value.empty())
    o.erase(field);
  else
    o[field] = value;
}

bool flagOf(const JsonObject& o, std::string_view field) {
  const Json* v = o.if_contains(field);
  return v && v->is_bool() && v->get_bool();
}

// A missing or infinite value counts as 0, and so does one jsonNumber cannot read; 4.9 gives 4 and
// -3 gives 0.
double wholeOf(const JsonObject& o, std::string_view field) {
  const Json* v = o.if_contains(field);
  if (!v) return 0;
  auto n = jsonNumber(*v);
  if (!n || !std::isfinite(*n)) return 0;
  return std::max(0.0, std::floor(*n));
}

Json wholeJson(double v) {
  // Converting a double outside the int64 range is undefined, so larger values stay doubles; whole
  // values below 9e15 convert exactly.
  if (std::fabs(v) < 9e15) return Json(static_cast<std::int64_t>(v));
  return Json(v);
}

JsonArray mergedTags(const JsonObject& source, const JsonObject& target) {
  JsonArray out;
  std::set<std::string> seen;
  for (const JsonObject* p : {&source, &target}) {
    const Json* tags = p->if_contains("tags");
    if (!tags || !tags->is_array()) continue;
    for (const auto& t : tags->get_array()) {
      if (!t.is_string()) continue;
      std::string tag = trimmed(t.get_string());
      // The key decides what is a repeat, but the tag itself is kept, so the first spelling wins:
      // [VIP] then [wholesale, vip] gives VIP, wholesale.
      if (tag.empty() || !seen.insert(accounting::tagKey(tag)).second) continue;
      out.emplace_back(tag);
    }
  }
  return out;
}

// The typed customer number: nothing when empty; an error code when it is not a whole
// number of at least 100 or a third person holds it.
std::string checkCustomerNo(const JsonArray& persons, const MergeForm& form, std::string_view source,
                            std::string_view target, std::optional<double>& number) {
  accounting::TypedCustomerNo typed = accounting::readTypedCustomerNo(form.customerNo);
  if (!typed.number) return typed.error.empty() ? std::string() : std::string("badNo");
  double v = *typed.number;
  for (const auto& p : persons) {
    const auto& o = p.get_object();
    std::string_view n = jsonString(o, "name");
    // Both merging persons give up their records, so either one's number may be reused.
    if (n == source || n == target) continue;
    if (auto no = accounting::customerNoOf(o); no && *no == v) return "dupNo";
  }
  number = v;
  return {};
}

}  // namespace

std::string phoneDigits(std::string_view phone) {
  std::string latin = i18n::toLatinDigits(phone);
  std::string out;
  for (char c : latin)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

std::vector<MergePair> mergeCandidates(const JsonArray& stored) {
  JsonArray persons = accounting::loadPersons(stored);
  std::vector<MergePair> out;
  std::set<std::pair<std::string, std::string>> listed;
  auto pass = [&](std::string_view reason, auto keyOf) {
    // Started anew for each pass, while listed is shared by both, which keeps a pair found by
    // phone from returning by name.
    std::map<std::string, std::string> first;  // key → the first name holding it
    for (const auto& p : persons) {
      const auto& o = p.get_object();
      std::string name(jsonString(o, "name"));
      std::string k = keyOf(o);
      // Without this, all persons lacking a phone would pair with the first of them.
      if (k.empty()) continue;
      // emplace leaves an existing holder in place: X, Y and Z with one phone give X-Y and X-Z,
      // not Y-Z.
      auto [it, fresh] = first.emplace(k, name);
      if (fresh || it->second == name) continue;
      if (listed.insert({it->second, name}).second) out.push_back({it->second, name, std::string(reason)});
    }
  };
  pass("phone", [](const JsonObject& o) { return phoneDigits(jsonString(o, "phone")); });
  pass("name", [](const JsonObject& o) { return lower(i18n::normalizeText(jsonString(o, "name"))); });
  return out;
}

MergeResult mergePersons(const MergeStores& stores, const MergeForm& form, std::string_view now) {
  MergeResult r;
  std::string source = trimmed(form.source), target = trimmed(form.target), finalName = trimmed(form.finalName);
  if (source.empty() || target.empty() || finalName.empty()) {
    r.error = "need";
    return r;
  }
  if (source == target) {
    r.error = "same";
    return r;
  }
  JsonArray persons = accounting::loadPersons(stores.persons);
  // src and tgt point into persons, so that list must stay unchanged until the merged record is
  // built.
  const JsonObject* src = accounting::personNamed(persons, source);
  const JsonObject* tgt = accounting::personNamed(persons, target);
  if (!src || !tgt) {
    r.error = "missing";
    return r;
  }
  if (finalName != source && finalName != target && accounting::personNamed(persons, finalName)) {
    r.error = "dupName";
    return r;
  }
  std::optional<double> number;
  if (std::string e = checkCustomerNo(persons, form, source, target, number); !e.empty()) {
    r.error = e;
    return r;
  }

  // Fields not set below come from the target alone. Since this is a copy, a field that ends up
  // empty has to be erased, or the target's old value would stay.
  JsonObject merged = *tgt;
  merged["name"] = finalName;
  merged["balance"] = accounting::moneyJson(
      accounting::addMoney(accounting::moneyOf(*src, "balance"), accounting::moneyOf(*tgt, "balance")));
  JsonArray tags = mergedTags(*src, *tgt);
  if (tags.empty())
    merged.erase("tags");
  else
    merged["tags"] = std::move(tags);
  if (flagOf(*src, "noMsg") || flagOf(*tgt, "noMsg"))
    merged["noMsg"] = true;
  else
    merged.erase("noMsg");
  double points = wholeOf(*src, "pointsRedeemed") + wholeOf(*tgt, "pointsRedeemed");
  if (points > 0)
    merged["pointsRedeemed"] = wholeJson(points);
  else
    merged.erase("pointsRedeemed");
  setOrRemove(merged, "phone", accounting::cleanPhone(form.phone));
  setOrRemove(merged, "note", accounting::cutText(form.note, accounting::kNoteMax));
  setOrRemove(merged, "birthDate", trimmed(i18n::toLatinDigits(form.birthDate)));
  // Without a number the target's own is dropped as well, so that renumberCustomers can assign
  // one.
  if (number)
    merged["customerNo"] = wholeJson(*number);
  else
    merged.erase("customerNo");
  merged["updatedAt"] = std::string(now);

  // The persons: both old records out, the merged one last. A record that is not a
  // person (kept by the store as it came) stays where it was.
  JsonArray after;
  for (const auto& p : stores.persons) {
    if (p.is_object()) {
      std::string_view n = jsonString(p.get_object(), "name");
      if (p.get_object().contains("name") && p.get_object().at("name").is_string() && (n == source || n == target)) {
        // Only names that vanish are reported: A and B merged as B lists A alone.
        if (n != finalName) r.removedPersons.push_back(p.get_object());
        continue;
      }
    }
    after.push_back(p);
  }
  after.emplace_back(std::move(merged));
  r.persons = accounting::renumberCustomers(std::move(after));

  // The history.
  for (std::string_view storeName : kPersonStores) {
    auto it = stores.named.find(storeName);
    if (it == stores.named.end()) continue;
    JsonArray moved;
    for (const auto& v : it->second) {
      if (!v.is_object()) continue;
      std::string_view person = i18n::trimSpace(jsonString(v.get_object(), "person"));
      if (person != source && person != target) continue;
      JsonObject o = v.get_object();
      o["person"] = finalName;
      o["updatedAt"] = std::string(now);
      moved.emplace_back(std::move(o));
    }
    if (!moved.empty()) r.renamed.emplace(std::string(storeName), std::move(moved));
  }

  // The stamp cards: one under the final name with the larger count (a card already
  // under the final name counts too).
  auto isCard = [&](const Json& v) {
    if (!v.is_object()) return false;
    const Json* n = v.get_object().if_contains("name");
    if (!n || !n->is_string()) return false;
    std::string_view name = n->get_string();
    // When the final name is new, the checks have shown that no person holds it, so such a card is
    // a leftover.
    return name == source || name == target || name == finalName;
  };
  double best = 0;
  std::optional<JsonObject> base;
  std::vector<std::string> oldIds;
  for (const auto& v : stores.stamps) {
    if (!isCard(v)) continue;
    const auto& o = v.get_object();
    best = std::max(best, wholeOf(o, "n"));
    // The target's card replaces whichever was met first, so its other fields survive if it has
    // one.
    if (!base || jsonString(o, "name") == target) base = o;
    oldIds.push_back(store::idOf("stamps", o));
  }
  JsonArray cards;
  for (const auto& v : stores.stamps)
    if (!isCard(v)) cards.push_back(v);
  if (best > 0) {
    JsonObject card = base ? *base : JsonObject{};
    card["id"] = finalName;
    card["name"] = finalName;
    card["n"] = wholeJson(best);
    card["updatedAt"] = std::string(now);
    cards.emplace_back(std::move(card));
  }
  // The merged card reuses the final name as its id, so that id must not be reported as removed,
  // unless no card was kept.
  for (auto& id : oldIds)
    if (!(best > 0 && id == finalName)) r.removedStamps.push_back(std::move(id));
  r.stamps = std::move(cards);
  return r;
}

std::string mergeErrorText(std::string_view code) {
  if (code.empty()) return {};
  // The prefix is nine characters long, so index 9 is the code's first letter: need becomes
  // merge.errNeed.
  std::string key = "merge.err" + std::string(code);
  key[9] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[9])));
  return i18n::t(key);
}

}  // namespace veldo::crm
