#include "stock/product_key.hpp"

#include <gtest/gtest.h>

namespace veldo::stock {
namespace {

JsonObject product(std::string_view text) { return parseJsonText(text)->as_object(); }

TEST(ProductKey, TrimsEachPartAndKeepsCaseAndInnerSpaces) {
  struct Case {
    const char* record;
    const char* key;
  } cases[] = {
      {R"({"name":" Milk ","seller":"Dairy Co","type":"drink","unit":"box"})", "Milk|Dairy Co|drink|box"},
      {R"({"name":"milk","seller":"Dairy  Co","type":"drink","unit":"box"})", "milk|Dairy  Co|drink|box"},
      // Persian text with a no-break space around it; missing or non-text parts are empty.
      {"{\"name\":\"\xC2\xA0شیر\",\"unit\":\"عدد\",\"type\":7}", "شیر|||عدد"},
      {"{}", "|||"},
  };
  for (const auto& c : cases) EXPECT_EQ(productKey(product(c.record)), c.key) << c.record;
}

}  // namespace
}  // namespace veldo::stock
