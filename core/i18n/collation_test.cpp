#include "core/i18n/collation.hpp"

#include <gtest/gtest.h>

namespace veldo::i18n {
namespace {

TEST(Collation, FollowsTheLanguagesAlphabet) {
  struct Case {
    const char* before;
    const char* after;
    Lang lang;
  } cases[] = {
      {"بادام", "پسته", Lang::fa},                                 // پ after ب, not at its Unicode place
      {"کره", "گردو", Lang::fa},                                   // گ after ک
      {"زیره", "ژله", Lang::fa},   {"apple", "Banana", Lang::en},  // without case
      {"Zebra", "آب", Lang::en},                                   // English puts Latin first
      {"آب", "Zebra", Lang::fa},                                   // Persian puts its own script first
      {"a 1", "a 2", Lang::en},
  };
  for (const auto& c : cases)
    EXPECT_LT(collationKey(c.before, c.lang), collationKey(c.after, c.lang)) << c.before << " < " << c.after;
  EXPECT_EQ(collationKey("Tea", Lang::en), collationKey("tea", Lang::en));
}

}  // namespace
}  // namespace veldo::i18n
