/*
 * Runs the suggestion and visit-route functions on small JSON lists and compares plain names and
 * tuples with the expected rows. The language is set to English at the start of each test because
 * the sort order follows it. Near misses sit among the data, such as a short phone, a refunded
 * sale and regions that differ only in case.
 */
#include "crm/customer_tools.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"

namespace veldo::crm {
namespace {

JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }

std::vector<std::string> names(const JsonArray& persons) {
  std::vector<std::string> out;
  for (const auto& p : persons) out.emplace_back(jsonString(p.get_object(), "name"));
  return out;
}

TEST(AutoProfile, SuggestsTagsFromFavouritesAndRegionsFromLeads) {
  i18n::setCurrentLang(i18n::Lang::en);
  JsonArray persons = list(R"([
    {"name":"Zara"},
    {"name":"Yusef","tags":["كيك"]},
    {"name":"Mina","phone":"0912-111-2233"},
    {"name":"Omid","region":"East","phone":"09121112233"},
    {"name":"Short","phone":"1234567"},
    {"name":"Nobody"}
  ])");
  // The second name is longer than 24 characters; its first 24 are "A very long product name", the
  // tag expected for Zara.
  JsonArray products = list(R"([{"id":"p1","name":"کیک"},{"id":"p2","name":"A very long product name over 24"}])");
  JsonArray transactions = list(R"([
    {"kind":"out","person":"Zara","productId":"p2","amount":10},
    {"kind":"out","person":"Yusef","productId":"p1","amount":10},
    {"kind":"out","person":"Mina","productId":"p1","amount":10,"refunded":true}
  ])");
  // The first lead has no region and is passed over; "Zara " with West then wins over the later
  // South. Mina's 0912-111-2233 comes down to the same digits as Someone's phone, which gives
  // Centre.
  JsonArray leads = list(R"([
    {"name":"zara","region":""},
    {"name":"Zara ","region":"West"},
    {"name":"Zara","region":"South"},
    {"name":"Someone","phone":"09121112233","region":"Centre"},
    {"name":"Other","phone":"1234567","region":"Tiny"}
  ])");
  auto got = autoProfileSuggestions(persons, transactions, products, {}, leads);
  // Tuples bring the equality that ProfileSuggestion lacks, so whole rows compare at once.
  std::vector<std::tuple<std::string, std::string, std::string>> rows;
  for (const auto& s : got) rows.emplace_back(s.person, s.tag, s.region);
  // Yusef already carries the tag (Arabic kaf equals keheh once normalised); Omid has a
  // region; a refunded sale is no favourite; a phone under 8 digits matches nothing.
  std::vector<std::tuple<std::string, std::string, std::string>> want = {
      {"Zara", "A very long product name", "West"},
      {"Mina", "", "Centre"},
  };
  EXPECT_EQ(rows, want);
}

TEST(VisitRoute, SavedOrderFirstThenAlphabetical) {
  i18n::setCurrentLang(i18n::Lang::en);
  JsonArray persons = list(R"([
    {"name":"Dara","region":"North"},
    {"name":"Bita","region":" north "},
    {"name":"Cyrus","region":"North"},
    {"name":"Arash","region":"North"},
    {"name":"Elsewhere","region":"South"},
    {"name":"None"}
  ])");
  struct Case {
    std::string region;
    std::vector<std::string> saved;
    std::vector<std::string> want;
  };
  // In the second row Dara is placed, Gone matches nobody, the repeated Dara finds none left,
  // Cyrus follows, and Arash comes last as the rest.
  std::vector<Case> cases = {
      {"North", {}, {"Arash", "Cyrus", "Dara"}},  // normalizeText keeps case: " north " is elsewhere
      {"North", {"Dara", "Gone", "Dara", "Cyrus"}, {"Dara", "Cyrus", "Arash"}},
      {"north", {"Bita"}, {"Bita"}},
      {"West", {"Dara"}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(visitRouteOrder(c.region, c.saved, persons)), c.want) << c.region;
  // Regions equal but for case sort together, in byte order between themselves.
  EXPECT_EQ(personRegions(persons), (std::vector<std::string>{"North", "north", "South"}));
}

}  // namespace
}  // namespace veldo::crm
