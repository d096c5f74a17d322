/*
 * Pins how a record's text becomes a Transaction: a table of small texts covers missing keys,
 * wrong types, odd numbers, escapes and blanks, a second test covers texts that must be refused,
 * and a third reads one full sale. The table goes through parseTransaction and compares only the
 * fields in Expected; further fields are checked on the full sale. That test also runs
 * readTransaction on the same text and compares the note and the number of consumed entries.
 */
#include "core/records/transaction.hpp"

#include <gtest/gtest.h>

namespace veldo::records {
namespace {

// The fields most readers depend on, compared in one go.
struct Expected {
  // The cases fill this by position, so the order of the fields is part of each row: person
  // follows jalaliDate here, although Transaction keeps it under money.
  std::string id, kind, productId;
  double qty;
  std::string jalaliDate, person;
  double amount, cash;
};

struct Case {
  const char* name;
  const char* text;
  Expected want;
};

TEST(TransactionReader, ReadsRecordTexts) {
  // The escapes row has an escaped backslash before its last n, so the name must end in a
  // backslash and the letter n, not in a newline. The cash value 12345678901234567890 is above the
  // signed 64-bit maximum of about 9.22e18 and must still arrive as a positive double.
  const Case cases[] = {
      {"compact sale",
       R"({"id":"t1","productId":"p1","kind":"out","qty":2.5,"jalaliDate":"1403/01/05","amount":100,"accountId":"cash","person":"Sara","cash":40})",
       {"t1", "out", "p1", 2.5, "1403/01/05", "Sara", 100, 40}},
      {"missing fields read as empty and zero", R"({"id":"t2"})", {"t2", "", "", 0, "", "", 0, 0}},
      {"numbers as text read as no number",
       R"({"id":"t3","kind":"in","qty":"3.25","amount":"1e3","cash":"12"})",
       {"t3", "in", "", 0, "", "", 0, 0}},
      {"other values read as no number",
       R"({"id":"t4","qty":true,"amount":null,"cash":[1]})",
       {"t4", "", "", 0, "", "", 0, 0}},
      {"large and negative numbers",
       R"({"id":"t7","qty":-2,"amount":1e300,"cash":12345678901234567890})",
       {"t7", "", "", -2, "", "", 1e300, 12345678901234567890.0}},
      {"fields of the wrong type read as empty",
       R"({"id":7,"kind":["out"],"productId":{"x":1},"person":3})",
       {"", "", "", 0, "", "", 0, 0}},
      {"escapes in names",
       R"({"id":"t5","person":"Ali \"Q\" \u0633\u0627\u0631\u0627\\n","productId":"p\/1"})",
       {"t5", "", "p/1", 0, "", "Ali \"Q\" \xd8\xb3\xd8\xa7\xd8\xb1\xd8\xa7\\n", 0, 0}},
      {"blanks, newlines and another key order",
       "{\n  \"cash\" : 5 ,\n  \"qty\" :\t1 ,\n  \"kind\" : \"out\",\n  \"amount\": 5,\n  \"id\" : \"t6\"\n}",
       {"t6", "out", "", 1, "", "", 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = parseTransaction(c.text);
    // A refused text ends the test here, since the lines below dereference t.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->id, c.want.id);
    EXPECT_EQ(t->kind, c.want.kind);
    EXPECT_EQ(t->productId, c.want.productId);
    EXPECT_DOUBLE_EQ(t->qty, c.want.qty);
    EXPECT_EQ(t->jalaliDate, c.want.jalaliDate);
    EXPECT_EQ(t->money.person, c.want.person);
    EXPECT_DOUBLE_EQ(t->money.amount, c.want.amount);
    EXPECT_DOUBLE_EQ(t->money.cash, c.want.cash);
  }
}

TEST(TransactionReader, RefusesTextsThatAreNoObject) {
  // Three ways to be refused: incomplete JSON (the empty text, the cut-off object), a whole object
  // with more text after it, and valid JSON of another type, null included.
  for (const char* text : {"", "[]", "\"t1\"", "{\"id\":", "{\"id\":\"t1\"} x", "null"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseTransaction(text).has_value());
  }
}

TEST(TransactionReader, ReadsASaleWholeAndMatchesTheObjectReader) {
  // A record larger than the stack buffer, with every field a sale carries.
  std::string note(6000, 'n');
  // The unknown key future must not stop the reading. Of the five consumed entries, the one with
  // an empty productId, the one with its quantity as text and the bare string drop out, which
  // leaves milk and cup.
  std::string text =
      R"({"id":"t9","productId":"menu1","kind":"out","qty":1,"jalaliDate":"1403/02/01","description":")" + note +
      R"(","amount":95,"accountId":"a1","person":"Reza","cash":95,"invoiceNo":"1403-000007-KX","discount":10,)"
      R"("discountPct":10,"tax":5,"taxPct":5,"coupon":"SAVE5","consumed":[{"productId":"milk","qty":0.2},)"
      R"({"productId":"","qty":1},{"productId":"beans","qty":"1"},"junk",{"productId":"cup","qty":1}],)"
      R"("createdAt":"2024-04-20T10:00:00.000Z","updatedAt":"2024-04-21T10:00:00.000Z","edited":true,)"
      R"("editedAt":"2024-04-21T10:00:00.000Z","refunded":true,"actor":"cashier","future":{"a":1}})";
  auto t = parseTransaction(text);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->description, note);
  EXPECT_EQ(t->money.accountId, "a1");
  EXPECT_EQ(t->invoiceNo, "1403-000007-KX");
  EXPECT_DOUBLE_EQ(t->money.discount, 10);
  EXPECT_DOUBLE_EQ(t->money.discountPct, 10);
  EXPECT_DOUBLE_EQ(t->money.tax, 5);
  EXPECT_DOUBLE_EQ(t->money.taxPct, 5);
  EXPECT_EQ(t->coupon, "SAVE5");
  ASSERT_TRUE(t->hasConsumed);
  ASSERT_EQ(t->consumed.size(), 2u);  // the entries without a product or a quantity are left out
  EXPECT_EQ(t->consumed[0].productId, "milk");
  EXPECT_DOUBLE_EQ(t->consumed[0].qty, 0.2);
  EXPECT_EQ(t->consumed[1].productId, "cup");
  EXPECT_DOUBLE_EQ(t->consumed[1].qty, 1);
  EXPECT_EQ(t->createdAt, "2024-04-20T10:00:00.000Z");
  EXPECT_EQ(t->updatedAt, "2024-04-21T10:00:00.000Z");
  EXPECT_TRUE(t->edited);
  EXPECT_EQ(t->editedAt, "2024-04-21T10:00:00.000Z");
  EXPECT_TRUE(t->refunded);
  EXPECT_EQ(t->actor, "cashier");
  EXPECT_TRUE(t->isSale());

  // The parsed value is a temporary that ends with this statement; the Transaction holds its own
  // strings, so it can still be compared afterwards.
  auto same = readTransaction(parseJsonText(text)->get_object());
  EXPECT_EQ(same.description, t->description);
  EXPECT_EQ(same.consumed.size(), t->consumed.size());

  // No "consumed" list is told apart from an empty one.
  EXPECT_FALSE(parseTransaction(R"({"id":"t"})")->hasConsumed);
  EXPECT_TRUE(parseTransaction(R"({"id":"t","consumed":[]})")->hasConsumed);
}

}  // namespace
}  // namespace veldo::records
