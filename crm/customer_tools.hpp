#pragma once
// Two field-sales tools over the customer records: tag and region suggestions drawn from
// what customers buy and from the leads, and the order in which a region's customers are
// visited.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/json_text.hpp"

namespace veldo::crm {

struct ProfileSuggestion {
  std::string person;
  std::string tag;     // empty when no tag is suggested
  std::string region;  // empty when no region is suggested
};

// tag: the person's top favourite item cut to 24 characters, when none of the person's
// tags equals it after normalizeText. region: only for persons without one, from the
// first lead with a region whose normalised name equals the person's, else whose phone
// digits (8 at least) equal the person's. Persons with neither are left out; tag
// suggestions come first, then by name.
std::vector<ProfileSuggestion> autoProfileSuggestions(const JsonArray& persons, const JsonArray& transactions,
                                                      const JsonArray& products, const JsonArray& menuOrders,
                                                      const JsonArray& leads);
// The same with every customer's top favourite item already known (trimmed name → item),
// for callers that counted the purchases in one pass of their own.
std::vector<ProfileSuggestion> autoProfileFromFavourites(const JsonArray& persons,
                                                         const std::map<std::string, std::string, std::less<>>& topItem,
                                                         const JsonArray& leads);

// The distinct trimmed regions of the persons, in alphabetical order.
std::vector<std::string> personRegions(const JsonArray& persons);

// The persons whose region equals the region after normalizeText: first those of the
// saved names in their order (matched by normalised name; repeats and names no longer
// there dropped), then the rest alphabetically.
JsonArray visitRouteOrder(std::string_view region, const std::vector<std::string>& savedNames,
                          const JsonArray& persons);

}  // namespace veldo::crm
