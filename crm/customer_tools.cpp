/*
 * Works out suggested tags and regions for customers and the order of a region's visits. The
 * public functions read persons through accounting::loadPersons and return new values; the arrays
 * passed in are not changed. autoProfileSuggestions finds each person's top item and hands the map
 * to autoProfileFromFavourites, which checks it against existing tags and looks for a region among
 * the leads. Tags, lead names and regions are matched as normalised text, while sorting uses
 * collation keys of the current language.
 */
#include "crm/customer_tools.hpp"

#include <algorithm>
#include <set>

#include "accounting/persons.hpp"
#include "core/i18n/collation.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"
#include "crm/merge.hpp"
#include "crm/purchases.hpp"

namespace veldo::crm {

namespace {

// Shorter digit strings are left out on both sides, so a fragment of a number cannot tie a person
// to a lead.
constexpr std::size_t kLeadPhoneMin = 8;

std::string collated(std::string_view s) { return i18n::collationKey(s, i18n::currentLang()); }

// Falls back to the raw bytes when the collation keys are equal, so different strings still get a
// fixed order, such as North before north.
bool byName(std::string_view a, std::string_view b) {
  std::string ka = collated(a), kb = collated(b);
  if (ka != kb) return ka < kb;
  return a < b;
}

bool hasTag(const JsonObject& person, std::string_view tag) {
  const Json* tags = person.if_contains("tags");
  if (!tags || !tags->is_array()) return false;
  std::string wanted = i18n::normalizeText(tag);
  for (const auto& t : tags->get_array())
    if (t.is_string() && i18n::normalizeText(t.get_string()) == wanted) return true;
  return false;
}

}  // namespace

std::vector<ProfileSuggestion> autoProfileFromFavourites(const JsonArray& stored,
                                                         const std::map<std::string, std::string, std::less<>>& topItem,
                                                         const JsonArray& leads) {
  // The first lead with a region for each normalised name and each phone.
  std::map<std::string, std::string> regionByName, regionByPhone;
  for (const auto& v : leads) {
    if (!v.is_object()) continue;
    const auto& l = v.get_object();
    std::string region(i18n::trimSpace(jsonString(l, "region")));
    if (region.empty()) continue;
    // emplace leaves an existing entry alone, which is what makes the first lead win. Empty names
    // are kept out so that a nameless person matches no lead.
    if (std::string n = i18n::normalizeText(jsonString(l, "name")); !n.empty()) regionByName.emplace(n, region);
    if (std::string d = phoneDigits(jsonString(l, "phone")); d.size() >= kLeadPhoneMin)
      regionByPhone.emplace(d, region);
  }
  std::vector<ProfileSuggestion> out;
  for (const auto& v : accounting::loadPersons(stored)) {
    const auto& p = v.get_object();
    ProfileSuggestion s{std::string(jsonString(p, "name")), {}, {}};
    if (auto it = topItem.find(i18n::trimSpace(s.person)); it != topItem.end() && !it->second.empty()) {
      // Cut before the comparison, so that the item is tested in the form it is suggested in;
      // otherwise a long item already added as a cut tag would be suggested again.
      std::string tag = accounting::cutText(it->second, accounting::kTagMax);
      if (!tag.empty() && !hasTag(p, tag)) s.tag = tag;
    }
    if (i18n::trimSpace(jsonString(p, "region")).empty()) {
      if (auto it = regionByName.find(i18n::normalizeText(s.person)); it != regionByName.end()) {
        s.region = it->second;
      } else if (std::string d = phoneDigits(jsonString(p, "phone")); d.size() >= kLeadPhoneMin) {
        if (auto ph = regionByPhone.find(d); ph != regionByPhone.end()) s.region = ph->second;
      }
    }
    if (!s.tag.empty() || !s.region.empty()) out.push_back(std::move(s));
  }
  // Sorted on collation keys made once per suggestion (a comparison would make two).
  struct Keyed {
    ProfileSuggestion s;
    std::string key;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(out.size());
  for (auto& s : out) {
    // The key is made before the move below, after which s.person can no longer be relied on.
    std::string k = collated(s.person);
    keyed.push_back({std::move(s), std::move(k)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    bool ta = !a.s.tag.empty(), tb = !b.s.tag.empty();
    if (ta != tb) return ta;
    if (a.key != b.key) return a.key < b.key;
    return a.s.person < b.s.person;
  });
  out.clear();
  for (auto& k : keyed) out.push_back(std::move(k.s));
  return out;
}

std::vector<ProfileSuggestion> autoProfileSuggestions(const JsonArray& persons, const JsonArray& transactions,
                                                      const JsonArray& products, const JsonArray& menuOrders,
                                                      const JsonArray& leads) {
  std::map<std::string, std::string, std::less<>> topItem;
  for (const auto& v : accounting::loadPersons(persons)) {
    std::string name(i18n::trimSpace(jsonString(v.get_object(), "name")));
    auto items = favouriteItems(name, transactions, products, menuOrders, 1);
    if (!items.empty()) topItem[name] = items.front().name;
  }
  return autoProfileFromFavourites(persons, topItem, leads);
}

std::vector<std::string> personRegions(const JsonArray& persons) {
  std::set<std::string> seen;
  for (const auto& v : accounting::loadPersons(persons))
    if (std::string r(i18n::trimSpace(jsonString(v.get_object(), "region"))); !r.empty()) seen.insert(r);
  std::vector<std::string> out(seen.begin(), seen.end());
  // The set removed exact repeats but left byte order, so the list is sorted again for the current
  // language.
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return byName(a, b); });
  return out;
}

JsonArray visitRouteOrder(std::string_view region, const std::vector<std::string>& savedNames,
                          const JsonArray& persons) {
  std::string wanted = i18n::normalizeText(region);
  JsonArray loaded = accounting::loadPersons(persons);
  // These pointers refer into loaded, which must stay alive and unchanged until the last copy into
  // out.
  std::vector<const JsonObject*> members;
  // Without this test an empty region would match the persons who have none.
  if (!wanted.empty())
    for (const auto& v : loaded)
      if (i18n::normalizeText(jsonString(v.get_object(), "region")) == wanted) members.push_back(&v.get_object());
  JsonArray out;
  std::vector<bool> placed(members.size(), false);
  for (const auto& saved : savedNames) {
    std::string n = i18n::normalizeText(saved);
    for (std::size_t i = 0; i < members.size(); ++i) {
      // One saved entry places at most one person. A second entry with the same name skips the one
      // already placed, and so takes the next person of that name or nobody.
      if (placed[i] || i18n::normalizeText(jsonString(*members[i], "name")) != n) continue;
      placed[i] = true;
      out.emplace_back(*members[i]);
      break;
    }
  }
  std::vector<const JsonObject*> rest;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (!placed[i]) rest.push_back(members[i]);
  std::stable_sort(rest.begin(), rest.end(), [](const JsonObject* a, const JsonObject* b) {
    return byName(jsonString(*a, "name"), jsonString(*b, "name"));
  });
  for (const auto* p : rest) out.emplace_back(*p);
  return out;
}

}  // namespace veldo::crm
