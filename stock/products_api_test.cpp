/*
 * Drives the products operations by name and JSON body, then checks both the reply and what the
 * store holds. Each test gets its own registry and context over the store of the base fixture;
 * import jobs, opened sections and undo entries last across the calls made on that context.
 * Requests go through call, error and message take the text out of a reply, and rows reads the
 * list back. Roles, locks and opened sections are set directly in the store or session, so a test
 * depends only on the operations it checks.
 */
#include "stock/products_api.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/locks/session.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/store/tombstones.hpp"
#include "core/undo/undo_api.hpp"

namespace veldo::stock {
namespace {

// Base64 takes 4 characters for each started group of 3 bytes, so 4 bytes need 8. EVP_EncodeBlock
// also writes a closing NUL, which lands on the string's own terminator and so is not counted in
// the size.
std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The returned length leaves out the NUL; empty input gives 0 and an empty string.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

class ProductsApi : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Several tests compare literal English texts such as "Min 2 kg", so the language is fixed
    // before anything runs. A test that switches it must switch it back.
    i18n::setCurrentLang(i18n::Lang::en);
    registerProductsApi(registry_);
    // Needed for undo.run and undo.state, which the tests use to count and take back changes.
    undo::registerUndoApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
  }
  void TearDown() override {
    ctx_.reset();  // its undo stack listens to the store
    StoreTest::TearDown();
  }
  // as_object throws when a reply is not an object, which fails the test at once. With no body
  // given this overload is the one chosen, and it sends an empty object.
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  // For bodies written as literal text. The text must be valid JSON, since the parse result is
  // dereferenced directly.
  JsonObject call(std::string_view name, std::string_view body) {
    return registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
  }
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }
  // A failed reply marks the test failed and prints its error, but the test goes on: ASSERT macros
  // cannot be used in a function that returns a value.
  static std::string message(const JsonObject& reply) {
    EXPECT_TRUE(reply.at("ok").as_bool()) << error(reply);
    return std::string(jsonString(reply, "message"));
  }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  JsonArray rows(std::string_view body = "{}") { return call("products.view", body).at("rows").as_array(); }

  api::Registry registry_;
  api::EventHub events_;
  // Declared after events_, which it is built over, so members destroyed in reverse order end it
  // first.
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(ProductsApi, CreateEditAndDeleteWriteEveryStoreTheyChange) {
  auto created = call("products.create", R"({"name":"Rice","unit":"kg","seller":"Golestan","type":"Food",
      "buyPrice":"100","sellPrice":"150","minStock":"2"})");
  EXPECT_EQ(message(created), i18n::t("products.created"));
  std::string id(jsonString(created, "id"));
  EXPECT_TRUE(created.contains("id"));
  // The create also extends the suggestion lists: the new unit goes after the four default ones,
  // while sellers and types start with the typed values.
  EXPECT_EQ(readText(key("lists")),
            R"({"units":["کیلوگرم","عدد","بسته","کارتن","kg"],"sellers":["Golestan"],"types":["Food"]})");

  auto view = call("products.view");
  EXPECT_EQ(view.at("count").as_int64(), 1);
  JsonObject row = view.at("rows").at(0).as_object();
  EXPECT_EQ(row.at("sellerUnit"), Json("Golestan (kg)"));
  EXPECT_EQ(row.at("minText"), Json("Min 2 kg"));
  EXPECT_EQ(row.at("priceText"),
            Json("Buy / Sell: " + i18n::formatMoneyCompact(100) + " / " + i18n::formatMoneyCompact(150)));

  // An edit: the identity changes, the stock stays.
  ASSERT_TRUE(store().writeJson(
      key("transactions"),
      parseJsonText(R"([{"id":"t1","productId":")" + id + R"("},{"id":"t2","productId":"other"}])")->as_array()));
  // The body also sends a stock of 50, which the update must not take; the record checked below
  // still holds 0.
  EXPECT_EQ(message(call("products.update", R"({"id":")" + id + R"(","name":"Brown rice","unit":"kg",
      "seller":"Golestan","type":"Food","stock":50})")),
            i18n::t("products.updated"));
  EXPECT_EQ(rows().at(0).at("name"), Json("Brown rice"));
  EXPECT_EQ(store().getRecord(key("products"), id)->at("stock"), Json(0));

  // The message names the product as last stored, so it shows the edited name.
  EXPECT_EQ(message(call("products.delete", R"({"id":")" + id + R"("})")), "«Brown rice» — deleted.");
  EXPECT_EQ(readText(key("products")), "[]");
  // Only t1 belonged to the deleted product; t2 points at another one and has to survive.
  EXPECT_EQ(readText(key("transactions")), R"([{"id":"t2","productId":"other"}])");
  JsonObject tombstones = store::readTombstones(store());
  EXPECT_TRUE(tombstones.contains(store::tombstoneKey("main", "products", id)));
  EXPECT_TRUE(tombstones.contains(store::tombstoneKey("main", "transactions", "t1")));
  // One queued deletion for the product and one for its transaction t1.
  EXPECT_EQ(store().readList(store::kDeletionOutboxKey).size(), 2u);
  EXPECT_TRUE(call("products.view").at("rows").as_array().empty());

  // Each change was undoable under its own label.
  EXPECT_EQ(message(call("undo.run")), i18n::t("undo.restored") + " " + i18n::t("undoOps.productDelete"));
  // One undo.run takes back the delete alone: the product returns under its edited name, not as
  // Rice.
  EXPECT_EQ(rows().at(0).at("name"), Json("Brown rice"));
}

// The shipped unit suggestions are offered in the interface language; the stored list
// keeps its texts, and a unit the user typed is offered as typed, once.
TEST_F(ProductsApi, DefaultUnitSuggestionsShowInTheInterfaceLanguage) {
  store::Batch b(store());
  b.writeJson(store::workspaceKey("main", "lists"), *parseJsonText(R"({"units":["کیلوگرم","عدد","kilogram","لیتر"]})"));
  ASSERT_TRUE(b.commit());
  // Asks again on each use, because the reply depends on the language set at that moment.
  auto units = [&] {
    std::vector<std::string> out;
    JsonObject lists = call("products.lists");
    for (const auto& u : lists.at("units").as_array()) out.emplace_back(u.as_string());
    return out;
  };
  // Four stored units give three: the first shows as "kilogram" in English and merges with the
  // typed "kilogram", the second becomes "piece", and the last has no translation and stays.
  EXPECT_EQ(units(), (std::vector<std::string>{"kilogram", "piece", "لیتر"}));
  i18n::setCurrentLang(i18n::Lang::fa);
  // In Persian the default unit and the typed "kilogram" are different texts, so all four are
  // offered.
  EXPECT_EQ(units(), (std::vector<std::string>{"کیلوگرم", "عدد", "kilogram", "لیتر"}));
  i18n::setCurrentLang(i18n::Lang::en);
  // Translation happens in the reply only; the stored text is untouched.
  EXPECT_NE(readText(store::workspaceKey("main", "lists")).find("کیلوگرم"), std::string::npos);
}

TEST_F(ProductsApi, TheViewIsSearchedSortedAndSliced) {
  for (const char* name : {"Cherry", "apple", "Banana", "Date"})
    ASSERT_TRUE(call("products.create", R"({"name":")" + std::string(name) + R"(","unit":"kg","type":"Fruit"})")
                    .at("ok")
                    .as_bool());
  // The search drops Cherry, and sorting without regard to case gives apple, Banana, Date. Offset
  // 1 with limit 2 then leaves Banana and Date.
  auto view = call("products.view", R"({"q":"a","sort":"name","offset":1,"limit":2})");
  // total counts the products before the search; count is taken after the search but before the
  // window is cut.
  EXPECT_EQ(view.at("total").as_int64(), 4);
  EXPECT_EQ(view.at("count").as_int64(), 3);  // apple, Banana, Date
  ASSERT_EQ(view.at("rows").as_array().size(), 2u);
  EXPECT_EQ(view.at("rows").at(0).at("name"), Json("Banana"));
  EXPECT_EQ(view.at("rows").at(1).at("name"), Json("Date"));

  // The export applies the same kind of search: "an" is found in Banana but not in apple.
  auto exported = call("products.export", R"({"q":"an"})");
  EXPECT_EQ(exported.at("fileName"), Json("veldo-products.csv"));
  EXPECT_NE(std::string(jsonString(exported, "text")).find("Banana"), std::string::npos);
  EXPECT_EQ(std::string(jsonString(exported, "text")).find("apple"), std::string::npos);
}

TEST_F(ProductsApi, ImportAddsRowsInOneUndoableWrite) {
  auto reply = call("products.import", JsonObject{{"data", base64("name,unit,type\nRice,kg,Food\nRice,kg,Food\n")}});
  // The header line is not counted. The second Rice repeats the first within the same file, so it
  // is skipped although neither was stored yet.
  EXPECT_EQ(message(reply), "1 products added, 1 rows skipped.");
  EXPECT_EQ(call("undo.state").at("count").to_number<std::int64_t>(), 1);
  EXPECT_EQ(rows().size(), 1u);

  // Nothing new: no undo entry, still the counts.
  reply = call("products.import", JsonObject{{"data", base64("Rice,kg,,Food\n")}});
  EXPECT_EQ(message(reply), "0 products added, 1 rows skipped.");
  EXPECT_EQ(call("undo.state").at("count").to_number<std::int64_t>(), 1);

  // A file of line breaks alone has no rows, so it gets the empty reply instead of zero counts.
  reply = call("products.import", JsonObject{{"data", base64("\r\n\r\n")}});
  EXPECT_EQ(error(reply), i18n::t("common.empty"));
  EXPECT_TRUE(reply.at("empty").as_bool());
  // Data that is not base64 fails with the general error, apart from the empty file's.
  EXPECT_EQ(error(call("products.import", R"({"data":"%%"})")), i18n::t("common.error"));
}

TEST_F(ProductsApi, ALargeImportIsCheckedInPartsAndWrittenOnceAtTheEnd) {
  std::string csv = "name,unit,type\n";
  for (int i = 0; i < 12'000; ++i) csv += "P" + std::to_string(i) + ",kg,Food\n";
  // Makes 12,001 rows, the header not counted, so the check takes two full parts of 5,000 and a
  // last one of 2,001.
  csv += "P7,kg,Food\n";  // a duplicate of an earlier row
  auto reply = call("products.import", JsonObject{{"data", base64(csv)}});
  ASSERT_TRUE(reply.at("ok").as_bool()) << error(reply);
  EXPECT_FALSE(reply.at("finished").as_bool());
  // The import call checks the first part itself; importStep is for the parts after it.
  EXPECT_EQ(reply.at("done"), Json(5000));
  EXPECT_EQ(reply.at("total"), Json(12001));
  EXPECT_EQ(jsonString(reply, "progressText"), "Importing… 5,000 of 12,001 rows checked");
  std::string job(jsonString(reply, "job"));
  EXPECT_FALSE(store().has(key("products")));  // nothing is written before the end

  // Between two parts another screen adds a product the file also holds: the check starts
  // over on the stored products, so it is not added twice.
  ASSERT_TRUE(call("products.create", R"({"name":"P11000","unit":"kg","type":"Food"})").at("ok").as_bool());
  reply = call("products.importStep", JsonObject{{"job", job}});
  // Still 5,000 and not 10,000, as the create in between made the check start again from the first
  // row.
  EXPECT_EQ(reply.at("done"), Json(5000));
  reply = call("products.importStep", JsonObject{{"job", job}});
  EXPECT_EQ(reply.at("done"), Json(10000));
  EXPECT_EQ(error(call("products.importStep", JsonObject{{"job", "imp_other"}})), i18n::t("products.importGone"));
  // The job is the running program's: another program on this store, or on another
  // store, does not see it.
  api::Context second{store(), events_};
  EXPECT_EQ(error(registry_.call(second, "products.importStep", JsonObject{{"job", job}}).as_object()),
            i18n::t("products.importGone"));
  // A second database file in the test's own directory, so the job is looked up from a different
  // store.
  auto otherStore = store::Store::open(dir_ + "/other.db");
  ASSERT_TRUE(otherStore);
  api::Context other{*otherStore, events_};
  EXPECT_EQ(error(registry_.call(other, "products.importStep", JsonObject{{"job", job}}).as_object()),
            i18n::t("products.importGone"));
  // The refused calls above did not use up or move the job; it goes on from 10,000 and finishes.
  reply = call("products.importStep", JsonObject{{"job", job}});
  EXPECT_TRUE(reply.at("finished").as_bool());
  // Of 12,001 rows two are skipped: P11000, now stored by the create, and the repeated P7.
  EXPECT_EQ(message(reply), "11,999 products added, 2 rows skipped.");
  // The 11,999 imported products plus the one created between the parts.
  EXPECT_EQ(store().recordCount(key("products")), 12'000u);
  EXPECT_EQ(call("undo.state").at("count").to_number<std::int64_t>(), 2);  // the create, then the import
  // The job is over.
  EXPECT_EQ(error(call("products.importStep", JsonObject{{"job", job}})), i18n::t("products.importGone"));
}

TEST_F(ProductsApi, SellersSeeNoBuyingSideAndChangeNothing) {
  ASSERT_TRUE(call("products.create", R"({"name":"Rice","unit":"kg","type":"Food","buyPrice":"123","sellPrice":"150",
      "wsPrice":"140"})")
                  .at("ok")
                  .as_bool());
  std::string id(jsonString(rows().at(0).as_object(), "id"));
  // Switches to seller mode only after the product exists, since a seller could not create it.
  ASSERT_TRUE(locks::writeLocalRole(store(), true));

  JsonObject row = rows().at(0).as_object();
  // A seller's price text is the sale price alone, without the "Buy / Sell" form.
  EXPECT_EQ(row.at("priceText"), Json(i18n::formatMoneyCompact(150)));
  // No field shows the buying price; the id is left out since a random id may hold the same digits.
  JsonObject shown = row;
  shown.erase("id");
  EXPECT_EQ(toJsonText(shown).find("123"), std::string::npos) << toJsonText(shown);
  EXPECT_TRUE(call("products.view").at("seller").as_bool());
  // The label carries the sale price only, and stays available.
  EXPECT_TRUE(call("products.label", R"({"id":")" + id + R"("})").at("ok").as_bool());

  std::string refused = i18n::t("role.locked");
  // One body serves all the operations. It has no data for the import, yet the answer is still the
  // role's, so the refusal comes before the body is judged.
  for (const char* op :
       {"products.get", "products.export", "products.recipePreview", "products.ingredients", "products.create",
        "products.update", "products.delete", "products.setPhoto", "products.import"})
    EXPECT_EQ(error(call(op, R"({"id":")" + id + R"(","name":"X","unit":"kg","type":"T","photo":""})")), refused) << op;
  EXPECT_EQ(rows().at(0).at("name"), Json("Rice"));

  // A team viewer is refused first, whatever the local role.
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "viewer"));
  EXPECT_EQ(error(call("products.create", R"({"name":"X","unit":"kg","type":"T"})")), i18n::t("role.viewerBlock"));
  EXPECT_EQ(error(call("products.delete", R"({"id":")" + id + R"("})")), i18n::t("role.viewerBlock"));
}

TEST_F(ProductsApi, ALockedSectionAnswersNothingUntilOpened) {
  // A single iteration keeps the PIN digest quick, and must be set before the PIN is stored. The
  // setting is not tied to this store, so the test sets it again at the end.
  locks::setPinIterationsForTest(1);
  ASSERT_TRUE(locks::storeSectionPin(store(), "1234"));
  ASSERT_TRUE(locks::setLock(store(), "products", true));
  // Reads are refused as well as changes, and with the lock's error even though the body names no
  // id.
  for (const char* op : {"products.view", "products.lists", "products.photo", "products.label", "products.create"}) {
    auto reply = call(op, R"({"name":"X","unit":"kg","type":"T"})");
    EXPECT_EQ(error(reply), i18n::t("locks.sectionLocked")) << op;
    EXPECT_TRUE(reply.at("sectionLocked").as_bool()) << op;
  }
  // Opens the section in the session of this context, without entering the PIN; the lock itself
  // stays in the store.
  locks::session(*ctx_).openedSections.insert("products");
  EXPECT_TRUE(call("products.create", R"({"name":"X","unit":"kg","type":"T"})").at("ok").as_bool());
  EXPECT_EQ(rows().size(), 1u);
  locks::setPinIterationsForTest(0);
}

TEST_F(ProductsApi, ARefusedPhotoStoresNothing) {
  // A PNG data URL, a JPEG data URL and plain text must all be turned down with the same error.
  for (const char* photo : {"data:image/png;base64,AAAA", "data:image/jpeg;base64,/9j/AAAA", "x"}) {
    auto reply =
        call("products.create", JsonObject{{"name", "Rice"}, {"unit", "kg"}, {"type", "Food"}, {"photo", photo}});
    EXPECT_EQ(error(reply), i18n::t("products.invalidPhoto")) << photo;
  }
  // The product is not created without its photo either: the refusal comes before the first write
  // and before an undo entry.
  EXPECT_FALSE(store().has(key("products")));
  EXPECT_FALSE(store().has(key("photos")));
  EXPECT_EQ(call("undo.state").at("count").to_number<std::int64_t>(), 0);
}

}  // namespace
}  // namespace veldo::stock
