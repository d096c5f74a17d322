/*
 * Checks the numbering rules on small JSON lists: which persons keep their number, which get a new
 * one and where the new ones start. Renumbering is tested through a table of input and expected
 * output, the reading functions through single calls. readTypedCustomerNo is not exercised here.
 */
#include "accounting/customer_numbers.hpp"

#include <gtest/gtest.h>

namespace veldo::accounting {
namespace {

// For well-formed arrays only: the parse result is used without a check of its own.
JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }

// In the mixed case the highest number is 130, the whole part of 130.9, as the text "120" does not
// count. The fresh numbers therefore run 131, 132 and 133 for a, b and d, while c and e keep 130
// and 120.
TEST(CustomerNumbers, RenumberingKeepsFirstHoldersAndMovesTheRestAboveTheHighest) {
  struct Case {
    const char* name;
    const char* persons;
    const char* numbered;
  } cases[] = {
      {"empty store", "[]", "[]"},
      {"first numbers start at 100", R"([{"name":"a"},{"name":"b"}])",
       R"([{"name":"a","customerNo":100},{"name":"b","customerNo":101}])"},
      {"a later repeat moves, the first holder keeps it",
       R"([{"name":"a","customerNo":105},{"name":"b","customerNo":105},{"name":"c","customerNo":101}])",
       R"([{"name":"a","customerNo":105},{"name":"b","customerNo":106},{"name":"c","customerNo":101}])"},
      {"below 100, texts and non-finite values get fresh numbers; fractions keep their whole part",
       R"([{"name":"a","customerNo":42},{"name":"b","customerNo":"120"},{"name":"c","customerNo":130.9},)"
       R"({"name":"d","customerNo":null},{"name":"e","customerNo":120.0}])",
       R"([{"name":"a","customerNo":131},{"name":"b","customerNo":132},{"name":"c","customerNo":130},)"
       R"({"name":"d","customerNo":133},{"name":"e","customerNo":120}])"},
      // The highest number counts even when its holder is a repeat that moves.
      {"a repeated highest number", R"([{"name":"a","customerNo":200},{"name":"b","customerNo":200.5},{"name":"c"}])",
       R"([{"name":"a","customerNo":200},{"name":"b","customerNo":201},{"name":"c","customerNo":202}])"},
      {"other elements and fields are kept", R"([7,{"name":"a","balance":-3,"customerNo":-150}])",
       R"([7,{"name":"a","balance":-3,"customerNo":100}])"},
  };
  // Comparing the written text also checks the form of the numbers, so 120.0 has to come out as
  // 120. The case name is printed on a failure.
  for (const auto& c : cases) EXPECT_EQ(toJsonText(renumberCustomers(list(c.persons))), c.numbered) << c.name;
}

TEST(CustomerNumbers, NextNumberAndWhoHoldsOne) {
  EXPECT_EQ(nextCustomerNo(list("[]")), 100);
  // 99.9 is cut to 99, which does not exceed the starting value of 99, so the answer stays 100.
  EXPECT_EQ(nextCustomerNo(list(R"([{"customerNo":12},{"customerNo":99.9}])")), 100);
  // 150.7 counts as 150 and gives 151; the text "900" and the empty object are passed over.
  EXPECT_EQ(nextCustomerNo(list(R"([{"customerNo":150.7},{"customerNo":"900"},{}])")), 151);

  // 99.99 is the edge case: its fraction is cut, not rounded, so it stays below 100.
  auto persons = list(R"([{"customerNo":100},{"customerNo":99.99},{"customerNo":"150"},{}])");
  std::vector<bool> holds;
  for (const auto& p : persons) holds.push_back(hasCustomerNo(p.as_object()));
  EXPECT_EQ(holds, (std::vector<bool>{true, false, false, false}));
}

}  // namespace
}  // namespace veldo::accounting
