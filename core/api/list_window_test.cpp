/*
 * Checks how a window is read from a request body, cut to the list and written back into a reply.
 * The table sends bodies through readWindow with its default limits, 100 rows and at most 500, and
 * compares the fields and the derived end. A separate test covers prefixed names, a list's own
 * fallback and the fields putWindow writes.
 */
#include "core/api/list_window.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace veldo::api {
namespace {

struct WindowCase {
  const char* body;
  std::size_t count;
  std::size_t offset, limit, end;
};

class WindowClamp : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowClamp, ReadsAndClamps) {
  const auto& c = GetParam();
  auto body = parseJsonText(c.body);
  // get_object below needs a parsed object, so a mistyped body stops the case here and is printed.
  ASSERT_TRUE(body && body->is_object()) << c.body;
  ListWindow w = readWindow(body->get_object(), c.count);
  EXPECT_EQ(w.offset, c.offset) << c.body;
  EXPECT_EQ(w.limit, c.limit) << c.body;
  EXPECT_EQ(w.end(), c.end) << c.body;
  EXPECT_EQ(w.count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowClamp,
    ::testing::Values(WindowCase{"{}", 1000, 0, 100, 100},                              // defaults
                      WindowCase{"{}", 30, 0, 100, 30},                                 // shorter list
                      WindowCase{R"({"offset":200,"limit":50})", 1000, 200, 50, 250},   // as asked
                      WindowCase{R"({"offset":980,"limit":50})", 1000, 980, 50, 1000},  // cut at the end
                      WindowCase{R"({"offset":5000})", 1000, 1000, 100, 1000},          // past the end: empty
                      WindowCase{R"({"limit":100000})", 1000, 0, 500, 500},             // most rows
                      WindowCase{R"({"limit":0})", 1000, 0, 1, 1},                      // at least one
                      WindowCase{R"({"offset":-5,"limit":-1})", 1000, 0, 100, 100},     // negatives ignored
                      WindowCase{R"({"offset":"x","limit":null})", 1000, 0, 100, 100},  // not numbers
                      WindowCase{R"({"offset":10.7,"limit":20.9})", 1000, 10, 20, 30},  // whole rows
                      WindowCase{R"({"offset":1e300,"limit":1e300})", 7, 7, 500, 7},    // huge
                      WindowCase{"{}", 0, 0, 100, 0}));                                 // empty list

TEST(ListWindow, PrefixedFieldsAndReply) {
  auto body = parseJsonText(R"({"offset":3,"debtorsOffset":40,"debtorsLimit":20})")->get_object();
  // The plain offset of 3 must be ignored under the prefix. Rows 40 to 59 are asked for, but the
  // list ends at 50.
  ListWindow w = readWindow(body, 50, 10, 500, "debtors");
  EXPECT_EQ(w.offset, 40u);
  EXPECT_EQ(w.limit, 20u);
  // Without the prefix the body names no limit, so the fallback of 10 applies and debtorsLimit is
  // not picked up.
  EXPECT_EQ(readWindow(body, 50, 10).limit, 10u);  // a list's own default
  JsonObject reply;
  putWindow(reply, w, "debtors");
  EXPECT_EQ(reply.at("debtorsOffset").as_int64(), 40);
  EXPECT_EQ(reply.at("debtorsLimit").as_int64(), 20);
  EXPECT_EQ(reply.at("debtorsCount").as_int64(), 50);
  // end() is min(40 + 20, 50) = 50, so 49 is the last row held.
  EXPECT_TRUE(w.holds(40) && w.holds(49) && !w.holds(39));
}

}  // namespace
}  // namespace veldo::api
