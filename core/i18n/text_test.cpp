#include "core/i18n/text.hpp"

#include <gtest/gtest.h>

namespace veldo::i18n {
namespace {

TEST(Text, NormalizeTextUnifiesLetterVariantsAndBlanks) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"علي", "علی"},                          // Arabic yeh
      {"كتاب", "کتاب"},                        // Arabic kaf
      {"أإآٱب", "ااااب"},                      // alef forms
      {"مدرسة", "مدرسه"},                      // teh marbuta
      {"کتاب\u200cها", "کتابها"},              // zero-width non-joiner
      {"  a \t\n b\u00a0\u2003c  ", "a b c"},  // runs of white space, Unicode blanks, trimmed
      {"ABC abc", "ABC abc"},                  // no case folding
      {"", ""},
      {" \u200c ", ""},
      {"x\xff y\xa0z", "x\xff y\xa0z"},  // damaged bytes pass through (a lone 0xA0 is no blank)
  };
  for (const auto& c : cases) EXPECT_EQ(normalizeText(c.in), c.out) << c.in;
}

TEST(Text, MatchesSearchIsTolerantSubstringMatching) {
  EXPECT_TRUE(matchesSearch("علي رضایی", "علی"));
  EXPECT_TRUE(matchesSearch("کتابها", "کتاب\u200cها"));
  EXPECT_TRUE(matchesSearch("كتاب\u200cها", "کتابها"));
  EXPECT_TRUE(matchesSearch("Green   Tea", "n T"));
  EXPECT_TRUE(matchesSearch("anything", "  "));
  EXPECT_TRUE(matchesSearch("", ""));
  EXPECT_FALSE(matchesSearch("", "a"));
  EXPECT_FALSE(matchesSearch("چای سبز", "قهوه"));
}

TEST(Text, SearchFoldsCaseAndLeavesOtherScriptsAlone) {
  struct Case {
    const char *haystack, *needle;
    bool found;
  } cases[] = {
      {"Green tea", "green", true},
      {"green tea", "GREEN TEA", true},
      {"GrEeN   TeA", "green tea", true},
      {"Café CRÈME", "café crème", true},
      {"ŁÓDŹ", "łódź", true},
      {"Ünlü", "ÜNLÜ", true},
      {"Чай ЗЕЛЁНЫЙ", "чай", true},
      {"ΑΘΗΝΑ", "αθηνα", true},
      {"چای سبز", "چای", true},  // Persian has no case: unchanged
      {"چاي سبز", "چای", true},  // Arabic yeh still folds
      {"كيك", "کیک", true},      // Arabic kaf and yeh
      {"Green tea", "greene", false},
      {"×", "÷", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matchesSearch(c.haystack, c.needle), c.found) << c.haystack << " / " << c.needle;
  EXPECT_EQ(searchText("  Green\u200cTEA  "), "greentea");
  EXPECT_EQ(searchText("x\xff Y"), "x\xff y");         // damaged bytes pass through
  EXPECT_EQ(normalizeText("Green Tea"), "Green Tea");  // the normal form keeps the case
}

}  // namespace
}  // namespace veldo::i18n
