/*
 * Drives the customer tools through the registry, as a page would, against a real test store. Each
 * test starts from the same three customers with their stamps, sales and other records, makes
 * calls with JSON bodies, and then looks at both the reply and the stored records. Refused calls
 * are followed by comparing the persons text with an earlier copy, which would reveal even a
 * partial write.
 */
#include "crm/tools_api.hpp"

#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/money.hpp"
#include "core/locks/locks.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/store/tombstones.hpp"
#include "core/undo/undo_api.hpp"
#include "crm/club_digest.hpp"

namespace veldo::crm {
namespace {

// Holds the registry, events and context that the calls share. The base class provides the store,
// so it is set up first and torn down last, and the context built on that store lives only in
// between.
class ToolsApi : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    crm::keepClubFigures(store());
    // Several tests compare literal English texts, so the language is fixed before anything is
    // called.
    i18n::setCurrentLang(i18n::Lang::en);
    registerToolsApi(registry_);
    undo::registerUndoApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    // Ali and Ali R have the same phone once the space and the dash are ignored, which makes them
    // the one duplicate pair. Sara already has six tags, so one more must be refused.
    write("persons", R"([
      {"name":"Ali","phone":"0912 345-6789","balance":300,"tags":["VIP"],"customerNo":100,"region":"North"},
      {"name":"Ali R","phone":"09123456789","balance":-100,"tags":["wholesale"],"customerNo":101},
      {"name":"Sara","balance":0,"customerNo":102,"region":"North","tags":["a","b","c","d","e","f"]}])");
    write("stamps", R"([{"id":"Ali","name":"Ali","n":2},{"id":"Ali R","name":"Ali R","n":6}])");
    write("products", R"([{"id":"tea","name":"Tea"}])");
    write("transactions", R"([
      {"id":"t1","kind":"out","person":"Ali","amount":500,"productId":"tea","jalaliDate":"1402/12/01"},
      {"id":"t2","kind":"out","person":"Sara","amount":500,"productId":"tea","jalaliDate":"1402/12/01"}])");
    write("payments", R"([{"id":"p1","person":"Ali R","amount":50}])");
    write("tasks", R"([{"id":"k1","person":"Ali","title":"Call"}])");
    write("memberships", R"([{"id":"m1","person":"Ali"}])");
  }
  void TearDown() override {
    // Released while the store it was built on still exists.
    ctx_.reset();
    StoreTest::TearDown();
  }
  // A failed assertion here ends only this helper, not the test that called it, though the test is
  // still marked as failed.
  void write(std::string_view store, std::string_view json) {
    ASSERT_TRUE(this->store().writeJson(key(store), *parseJsonText(json)));
  }
  // The body must be valid JSON, since the parse result is dereferenced unchecked, and the reply
  // must be an object.
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    return registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
  }
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  JsonArray list(std::string_view name) { return store().readList(key(name)); }
  std::string field(std::string_view storeName, std::string_view id, std::string_view f) {
    auto r = store().getRecord(key(storeName), id);
    // A marker for a missing record, so that it cannot be mistaken for a record whose field is
    // empty.
    return r ? std::string(jsonString(*r, f)) : std::string("(none)");
  }
  std::vector<std::string> names(std::string_view storeName) {
    std::vector<std::string> out;
    for (const auto& v : list(storeName)) out.emplace_back(jsonString(v.as_object(), "name"));
    return out;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

// A complete form that keeps the target's name and phone. The blank customer number is deliberate
// input: the merged customer then gets a new one.
constexpr std::string_view kMerge =
    R"({"source":"Ali","target":"Ali R","finalName":"Ali R","phone":"09123456789","customerNo":"","note":"",
        "birthDate":""})";

TEST_F(ToolsApi, MergeMovesTheHistoryLeavesTombstonesAndUndoBringsBothBack) {
  auto pairs = call("crm.mergeCandidates");
  ASSERT_EQ(pairs.at("pairs").as_array().size(), 1u);
  const auto& pair = pairs.at("pairs").as_array()[0].as_object();
  EXPECT_EQ(jsonString(pair.at("a").as_object(), "name"), "Ali");
  EXPECT_EQ(jsonString(pair.at("b").as_object(), "name"), "Ali R");
  EXPECT_EQ(jsonString(pair, "reasonText"), "Same phone");
  // Ali's 300 and Ali R's -100 add up to 200.
  EXPECT_EQ(jsonString(pair, "sumText"), i18n::formatMoney(200));

  // The dry run refuses a third person's name and writes nothing.
  std::string before = readText(key("persons"));
  EXPECT_EQ(error(call("crm.mergeCheck", R"({"source":"Ali","target":"Ali R","finalName":"Sara"})")),
            "This name already exists.");
  // The names are acceptable here, so the date is the only thing left to refuse. It is sent to
  // crm.merge itself, which must check again without relying on an earlier crm.mergeCheck.
  EXPECT_EQ(error(call("crm.merge", R"({"source":"Ali","target":"Ali R","finalName":"Ali R","birthDate":"x"})")),
            i18n::t("errors.badDate"));
  // Covers the refused check and the refused merge together.
  EXPECT_EQ(readText(key("persons")), before);
  EXPECT_TRUE(call("crm.mergeCheck", kMerge).at("ok").as_bool());

  auto done = call("crm.merge", kMerge);
  ASSERT_TRUE(done.at("ok").as_bool()) << error(done);
  EXPECT_EQ(jsonString(done, "message"), "Customers merged.");
  // The merged customer stands at the end, behind Sara, and the source is gone.
  EXPECT_EQ(names("persons"), (std::vector<std::string>{"Sara", "Ali R"}));
  auto merged = *store().getRecord(key("persons"), "Ali R");
  EXPECT_EQ(merged.at("balance").to_number<double>(), 200);
  // The numbers in use end at 102, so the next one is 103.
  EXPECT_EQ(merged.at("customerNo").to_number<double>(), 103);  // cleared, so a fresh one
  EXPECT_EQ(field("transactions", "t1", "person"), "Ali R");
  EXPECT_EQ(field("transactions", "t2", "person"), "Sara");
  EXPECT_EQ(field("payments", "p1", "person"), "Ali R");
  EXPECT_EQ(field("tasks", "k1", "person"), "Ali R");
  // The memberships record is the contrast to the three above: the merge does not rename it.
  EXPECT_EQ(field("memberships", "m1", "person"), "Ali");  // keeps its old name
  ASSERT_EQ(list("stamps").size(), 1u);
  // The cards held 2 and 6 stamps; the result is 6, not their sum of 8.
  EXPECT_EQ(list("stamps")[0].as_object().at("n").to_number<double>(), 6);

  JsonObject tombstones = store::readTombstones(store());
  EXPECT_TRUE(tombstones.contains(store::tombstoneKey("main", "persons", "Ali")));
  EXPECT_TRUE(tombstones.contains(store::tombstoneKey("main", "stamps", "Ali")));
  // The target's id lives on in the merged record, so a tombstone for it would mark a living
  // customer as deleted.
  EXPECT_FALSE(tombstones.contains(store::tombstoneKey("main", "persons", "Ali R")));
  // Only the source's phone is spelled with a space and a dash, so finding it shows that the full
  // old record was queued, not just its id.
  EXPECT_NE(readText(std::string(store::kDeletionOutboxKey)).find("0912 345-6789"), std::string::npos);

  auto undone = call("undo.run");
  ASSERT_TRUE(undone.at("ok").as_bool()) << error(undone);
  EXPECT_EQ(jsonString(undone, "message"), "Undone: Merge customers");
  // The order is compared too: undo must put Ali back in front, not append the record.
  EXPECT_EQ(names("persons"), (std::vector<std::string>{"Ali", "Ali R", "Sara"}));
  EXPECT_EQ(store().getRecord(key("persons"), "Ali")->at("balance").to_number<double>(), 300);
  EXPECT_EQ(field("transactions", "t1", "person"), "Ali");
  EXPECT_EQ(field("tasks", "k1", "person"), "Ali");
  EXPECT_EQ(list("stamps").size(), 2u);
  // A tombstone left behind would contradict the restored customer.
  EXPECT_FALSE(store::readTombstones(store()).contains(store::tombstoneKey("main", "persons", "Ali")));
}

TEST_F(ToolsApi, ViewersAndSellersChangeNothing) {
  // The role is written to the store under the same context, so the calls must look it up each
  // time.
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, Json("viewer")));
  std::string before = readText(key("persons"));
  EXPECT_EQ(error(call("crm.merge", kMerge)), i18n::t("role.viewerBlock"));
  EXPECT_EQ(error(call("crm.applyProfile", R"({"person":"Ali","region":"South"})")), i18n::t("role.viewerBlock"));
  EXPECT_EQ(readText(key("persons")), before);
  // A viewer may still read, and the reply tells the page so.
  EXPECT_TRUE(call("crm.mergeCandidates").at("readOnly").as_bool());
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, Json("seller")));
  // A seller is refused even the read, with a different message from the viewer's.
  EXPECT_EQ(error(call("crm.autoProfile")), i18n::t("role.locked"));
}

TEST_F(ToolsApi, ApplyingAProfileRefusesASeventhTag) {
  auto view = call("crm.autoProfile");
  const auto& rows = view.at("rows").as_array();
  ASSERT_EQ(rows.size(), 2u);  // Ali and Sara bought tea; Ali R bought nothing
  EXPECT_EQ(jsonString(rows[1].as_object(), "tagText"), "Suggested tag: Tea");

  std::string before = readText(key("persons"));
  // Tag and region are sent together, so a refusal of the tag can show whether the region slipped
  // in.
  EXPECT_EQ(error(call("crm.applyProfile", R"({"person":"Sara","tag":"Tea","region":"South"})")),
            "No more than 6 tags.");
  EXPECT_EQ(readText(key("persons")), before);  // the region did not go in either

  auto ok = call("crm.applyProfile", R"({"person":"Ali R","tag":"Tea","region":"South"})");
  ASSERT_TRUE(ok.at("ok").as_bool()) << error(ok);
  auto p = *store().getRecord(key("persons"), "Ali R");
  // The new tag follows the old one, which must survive.
  EXPECT_EQ(p.at("tags"), parseJsonText(R"(["wholesale","Tea"])")->as_array());
  EXPECT_EQ(jsonString(p, "region"), "South");
  // An applied suggestion the page hides is not counted again.
  auto hidden = call("crm.autoProfile", R"({"hidden":[{"person":"Ali","tag":"Tea","region":""}]})");
  // Two suggestions were there at first, for Ali and Sara. Hiding Ali's leaves one; the empty
  // region is part of the match.
  EXPECT_EQ(hidden.at("count").to_number<double>(), 1);
}

TEST_F(ToolsApi, VisitRouteKeepsTheSavedOrderAndPrintsIt) {
  auto view = call("crm.visitRoute");
  // No region was asked for and North is the only one, so it is chosen.
  EXPECT_EQ(jsonString(view, "region"), "North");
  ASSERT_EQ(view.at("rows").as_array().size(), 2u);
  // Nothing has been saved yet, so Ali comes before Sara alphabetically.
  EXPECT_EQ(jsonString(view.at("rows").as_array()[0].as_object(), "name"), "Ali");
  EXPECT_EQ(jsonString(view.at("rows").as_array()[1].as_object(), "phoneText"), "No phone number");

  auto saved = call("crm.saveVisitRoute", R"({"region":"North","names":["Sara","Gone","Ali"]})");
  ASSERT_TRUE(saved.at("ok").as_bool()) << error(saved);
  EXPECT_EQ(jsonString(saved.at("rows").as_array()[0].as_object(), "name"), "Sara");
  // Gone is no customer and must not reach the stored preference.
  EXPECT_EQ(store().readJson(kVisitRouteKey), *parseJsonText(R"({"North":["Sara","Ali"]})"));

  auto doc = call("crm.visitRouteDoc", R"({"region":"North"})").at("doc").as_object();
  EXPECT_EQ(jsonString(doc, "subtitle"), "Region visit route — North");
  const auto& table = doc.at("blocks").as_array()[0].as_object();
  // Column 0 holds the row number, so names are in column 1, in the heading and the rows alike.
  EXPECT_EQ(table.at("head").as_array()[1], Json("Party name"));
  EXPECT_EQ(table.at("rows").as_array()[0].as_array()[1], Json("Sara"));

  // The earlier saved order put Sara first, so Ali in front shows that it was replaced.
  auto alpha = call("crm.saveVisitRoute", R"({"region":"North","alphabetical":true})");
  EXPECT_EQ(jsonString(alpha.at("rows").as_array()[0].as_object(), "name"), "Ali");
}

}  // namespace
}  // namespace veldo::crm
