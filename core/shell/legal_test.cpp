/*
 * Tests the strict reading of a legal record, first on bare JSON and then through the store, where
 * refused answers and a failed write must both leave nothing accepted.
 */
#include "core/shell/legal.hpp"

#include <gtest/gtest.h>

#include "core/store/test_support.hpp"

namespace veldo::shell {
namespace {

using store::testing::obj;

TEST(LegalRecord, AcceptedOnlyWhenAllThreeAreExactlyTrue) {
  // Each false case breaks one condition: a missing key, a false value, text or a number in place
  // of true, or a record that is not an object.
  struct Case {
    std::string_view text;
    bool accepted;
  } cases[] = {
      {R"({"privacy":true,"terms":true,"cookies":true,"at":"2024-03-01T08:15:30.123Z"})", true},
      {R"({"privacy":true,"terms":true,"cookies":true})", true},
      {R"({"privacy":true,"terms":true})", false},
      {R"({"privacy":true,"terms":true,"cookies":false})", false},
      {R"({"privacy":true,"terms":"true","cookies":true})", false},
      {R"({"privacy":1,"terms":true,"cookies":true})", false},
      {R"([true,true,true])", false},
      {R"(true)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLegalAccepted(*parseJsonText(c.text)), c.accepted) << c.text;
}

class LegalStoreTest : public store::testing::StoreTest {};

TEST_F(LegalStoreTest, AcceptingWritesTheRecordOnlyForThreeTrueAnswers) {
  EXPECT_EQ(acceptLegal(store(), obj(R"({"privacy":true,"terms":true,"cookies":"yes"})")), AcceptLegal::NeedAll);
  // A refusal must not leave even a partial record behind, so the key itself has to be absent.
  EXPECT_FALSE(store().has(kLegalKey));
  EXPECT_FALSE(firstRunState(store()).legalAccepted);

  EXPECT_EQ(acceptLegal(store(), obj(R"({"privacy":true,"terms":true,"cookies":true})")), AcceptLegal::Accepted);
  // The whole text is compared, so key order and the time format count too; the time matches
  // because the test clock is fixed.
  EXPECT_EQ(readText(kLegalKey), R"({"privacy":true,"terms":true,"cookies":true,"at":"2024-03-01T08:15:30.123Z"})");
  EXPECT_TRUE(firstRunState(store()).legalAccepted);
}

TEST_F(LegalStoreTest, FailedWriteIsReported) {
  store().failWritesForTest(store::WriteFailure::Error);
  EXPECT_EQ(acceptLegal(store(), obj(R"({"privacy":true,"terms":true,"cookies":true})")), AcceptLegal::WriteFailed);
  EXPECT_FALSE(legalAccepted(store()));
}

}  // namespace
}  // namespace veldo::shell
