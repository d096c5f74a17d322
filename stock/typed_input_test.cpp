// What operations do with what the page types: numbers and dates read by the one reader of
// each, bounds refused with a message and nothing written.
#include <gtest/gtest.h>

#include <string>

#include "accounting/accounting_api.hpp"
#include "core/api/body_fields.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/base_api/store_api.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/test_support.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/club_api.hpp"
#include "crm/club_digest.hpp"
#include "stock/inventory_api.hpp"
#include "stock/products_api.hpp"
#include "stock/stock_figures.hpp"
#include "stock/transactions_api.hpp"

namespace veldo::stock {
namespace {

// Runs the operations through a registry and a store, by name and JSON body, so that parsing,
// rules and writing are tested together. Each test starts from one product (20 boxes of Tea), one
// account (balance 1000) and one person with customer number 100, all in the workspace "main".
class TypedInput : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    crm::keepClubFigures(store());
    keepStockFigures(store());
    // The language decides how typed dates are read and which texts the replies carry. Under
    // English, dates such as 2024/09/26 in the tests are Gregorian.
    i18n::setCurrentLang(i18n::Lang::en);
    registerInventoryApi(registry_);
    registerTransactionsApi(registry_);
    registerProductsApi(registry_);
    accounting::registerAccountingApi(registry_);
    crm::registerClubApi(registry_);
    store::registerStoreApi(registry_);
    undo::registerUndoApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    store::Batch b(store());
    b.put(key("products"), JsonObject{{"id", "tea"},
                                      {"name", "Tea"},
                                      {"unit", "box"},
                                      {"seller", "Golestan"},
                                      {"type", "Drink"},
                                      {"stock", 20},
                                      {"buyPrice", 40},
                                      {"sellPrice", 60}});
    b.put(key("accounts"), JsonObject{{"id", "cash"}, {"name", "Cash"}, {"balance", 1000}});
    b.put(key("persons"), JsonObject{{"name", "Sara"}, {"balance", 0}, {"customerNo", 100}});
    ASSERT_TRUE(b.commit());
    // Doing that write here keeps it out of the before and after snapshots of the refusal test.
    call("products.view", {});  // the warehouse list is written on first use
  }
  // The context was built on the store, so it goes before the base class tears down.
  void TearDown() override {
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, const JsonObject& body) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

// Takes the body by value, so the shared body stays intact and each case made from it differs in a
// single field. An existing field is overwritten, a missing one is added.
JsonObject with(JsonObject body, std::string_view field, Json value) {
  body[field] = std::move(value);
  return body;
}

// Each case sends a body with a value out of bounds and expects the exact message, an unchanged
// store and an unchanged undo state.
TEST_F(TypedInput, OutOfBoundFieldsAreRefusedWithAMessageAndChangeNothing) {
  const std::string huge(10 * 1024 * 1024, 'x');
  // One character over the limit, the shortest name that must be refused.
  const std::string longName(api::kMaxNameChars + 1, 'n');
  const JsonObject entry{{"productId", "tea"}, {"qty", "2"}, {"unit", "main"}, {"jalaliDate", "2024/09/26"}};
  const JsonObject sale{{"productId", "tea"},         {"qty", "1"},     {"unit", "main"},
                        {"jalaliDate", "2024/09/26"}, {"amount", "60"}, {"accountId", "cash"}};
  // The member cases replace customerNo in this body. 12345678901234567890 is more than a signed
  // 64-bit integer holds, and must still come back as too large and not wrap round.
  const JsonObject member{{"name", "Sara"}, {"customerNo", "100"}};
  std::string amountTooLarge = api::tooLargeMessage("amount", api::kMaxAmount);
  // The same figure can fail in two ways. The JSON number 1e308 is read and then found too large,
  // while the text "1e308" is not a number at all, because typed text may not use an exponent; the
  // expected messages differ accordingly.
  struct Case {
    const char* op;
    JsonObject body;
    std::string error;
  } cases[] = {
      {"inventory.entry", with(entry, "qty", 1e308), api::tooLargeMessage("qty", api::kMaxQuantity)},
      {"inventory.entry", with(entry, "qty", "1e3"), api::notNumberMessage("qty", "1e3")},
      {"inventory.entry", with(entry, "money", JsonObject{{"amount", 1e308}}), amountTooLarge},
      {"inventory.entry", with(entry, "description", Json(huge)),
       api::tooLongMessage("description", api::kMaxNoteChars)},
      {"inventory.sell", with(sale, "amount", "1e308"), api::notNumberMessage("amount", "1e308")},
      {"inventory.sell", with(sale, "amount", "1000000000001"), amountTooLarge},
      {"inventory.sell", with(sale, "cash", "12a"), api::notNumberMessage("cash", "12a")},
      {"inventory.sell", with(sale, "jalaliDate", "0784/01/01"), i18n::t("errors.badDate")},
      {"inventory.sell", with(sale, "person", Json(longName)), api::tooLongMessage("person", api::kMaxNameChars)},
      {"stock.in", with(entry, "qty", "0x10"), api::notNumberMessage("qty", "0x10")},
      {"stock.out", with(entry, "jalaliDate", "1899/12/31"), i18n::t("errors.badDate")},
      {"inventory.updateBuy", JsonObject{{"productId", "tea"}, {"price", 1e308}},
       api::tooLargeMessage("price", api::kMaxAmount)},
      {"products.create", JsonObject{{"name", huge}, {"unit", "box"}, {"type", "Drink"}, {"sellPrice", "10"}},
       api::tooLongMessage("name", api::kMaxNameChars)},
      {"products.create", JsonObject{{"name", "Cocoa"}, {"unit", "box"}, {"type", "Drink"}, {"sellPrice", "1e308"}},
       api::notNumberMessage("sellPrice", "1e308")},
      {"accounting.addPerson", JsonObject{{"name", longName}}, api::tooLongMessage("name", api::kMaxNameChars)},
      {"accounting.addPerson", JsonObject{{"name", "Reza"}, {"note", huge}},
       api::tooLongMessage("note", api::kMaxNoteChars)},
      {"accounting.settle",
       JsonObject{{"person", "Sara"},
                  {"direction", "receive"},
                  {"amount", 1e308},
                  {"accountId", "cash"},
                  {"date", "2024/09/26"}},
       amountTooLarge},
      {"accounting.debt",
       JsonObject{{"person", "Sara"}, {"kind", "receivable"}, {"amount", "١٢a"}, {"date", "2024/09/26"}},
       api::notNumberMessage("amount", "١٢a")},
      {"accounting.createAccount", JsonObject{{"name", "Safe"}, {"opening", 1e13}},
       api::tooLargeMessage("opening", api::kMaxAmount)},
      {"accounting.adjustAccount", JsonObject{{"id", "cash"}, {"amount", 1e308}, {"mode", "deposit"}}, amountTooLarge},
      {"club.saveMember", with(member, "customerNo", "12345678901234567890"),
       api::tooLargeMessage("customerNo", 999999999999)},
      {"club.saveMember", with(member, "customerNo", "1e3"), i18n::t("club.badNo")},
      {"club.saveMember", with(member, "note", Json(huge)), api::tooLongMessage("note", api::kMaxNoteChars)},
      {"prefs.set", JsonObject{{"key", "veldo:ui:views"}, {"value", huge}}, i18n::t("input.prefTooLarge")},
  };
  // Taken once before the loop: no case may add an undo step, so one value serves them all.
  std::string undoBefore = toJsonText(call("undo.state", {}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // Taken anew for each case, so a stray write is blamed on the case that made it.
    auto before = store().exportTexts();
    JsonObject reply = call(c.op, c.body);
    EXPECT_FALSE(reply.at("ok").as_bool());
    EXPECT_EQ(jsonString(reply, "error"), c.error);
    // A plain comparison, since EXPECT_EQ would print both exports in full on a failure.
    EXPECT_TRUE(store().exportTexts() == before) << "the store changed";
    EXPECT_EQ(toJsonText(call("undo.state", {})), undoBefore);
  }
}

// Digits may be Latin, Arabic or Persian, each with its own separators: the Arabic quantity reads
// as 12.5, and the Latin amount and the Persian cash both read as 1234.5.
TEST_F(TypedInput, TypedNumbersInAnyDigitsAreTakenAsTheyRead) {
  JsonObject in =
      call("inventory.entry", JsonObject{{"productId", "tea"},
                                         {"qty", "١٢٫٥"},
                                         {"unit", "main"},
                                         {"jalaliDate", "2024/09/26"},
                                         {"money", JsonObject{{"amount", "1,234.5"}, {"cash", "۱٬۲۳۴٫۵"}}}});
  ASSERT_TRUE(in.at("ok").as_bool()) << jsonString(in, "error");
  // 20 in stock plus 12.5 entered is 32.5; the unit "main" adds the quantity one to one.
  EXPECT_DOUBLE_EQ(jsonNumberOr(*store().getRecord(key("products"), "tea"), "stock", 0), 32.5);
  // The amount is paid fully in cash, so the account goes from 1000 to -234.5: an entry may take
  // the balance below zero. No accountId is sent, and the cash account is still the one charged.
  EXPECT_DOUBLE_EQ(jsonNumberOr(*store().getRecord(key("accounts"), "cash"), "balance", 0), 1000 - 1234.5);
}

// The invoice number begins with the Jalali year of the sale's day, whichever calendar the
// page typed it in.
TEST_F(TypedInput, InvoiceYearIsTheJalaliYearOfTheTypedDate) {
  // The dates sit on both sides of the Jalali new year: 2025/03/21 is 1404/01/01, and the day
  // before it, in the Arabic row, still belongs to 1403.
  struct Case {
    i18n::Lang lang;
    const char* typed;
    const char* year;
  } cases[] = {
      {i18n::Lang::en, "2025/03/21", "1404-"},  // Gregorian, as the English picker writes it
      {i18n::Lang::en, "1404/01/02", "1404-"},  // the stored form typed on an English page
      {i18n::Lang::ar, "٢٠٢٥-٠٣-٢٠", "1403-"},
      {i18n::Lang::fa, "۱۴۰۴/۰۱/۰۳", "1404-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    i18n::setCurrentLang(c.lang);
    JsonObject reply = call("inventory.sell", JsonObject{{"productId", "tea"},
                                                         {"qty", "1"},
                                                         {"unit", "main"},
                                                         {"jalaliDate", c.typed},
                                                         {"amount", "60"},
                                                         {"accountId", "cash"}});
    ASSERT_TRUE(reply.at("ok").as_bool()) << jsonString(reply, "error");
    std::string invoiceNo(jsonString(reply, "invoiceNo"));
    EXPECT_TRUE(invoiceNo.starts_with(c.year)) << invoiceNo;
    // Only the length is compared: four digits, a dash, six digits, a dash and two characters make
    // 14. The counter and the suffix themselves are left open.
    EXPECT_EQ(invoiceNo.size(), std::string("1404-000001-AB").size()) << invoiceNo;
  }
  // The language outlives the fixture, so it is put back for tests that run later.
  i18n::setCurrentLang(i18n::Lang::en);
}

}  // namespace
}  // namespace veldo::stock
