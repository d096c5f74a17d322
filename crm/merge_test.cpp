/*
 * Checks the pairing of likely duplicates and the merge of two customers against small JSON lists
 * written inline. Pairs are compared as one ordered list, so their order is tested too. The merge
 * tests share a fixture that builds persons A, C and B with stamp cards and the same three history
 * records in each store of kPersonStores, plus short ways to fill a form. Each merge test builds
 * its own stores, so none depends on another.
 */
#include "crm/merge.hpp"

#include <gtest/gtest.h>

#include "core/i18n/messages.hpp"
#include "crm/person_stores.hpp"

namespace veldo::crm {
namespace {

JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }

// The result points into the array passed in, so that array must outlive it; null when nothing
// matches.
const JsonObject* find(const JsonArray& a, std::string_view field, std::string_view value) {
  for (const auto& v : a)
    if (v.is_object() && jsonString(v.get_object(), field) == value) return &v.get_object();
  return nullptr;
}

// Ali, Ali Rezaei and ali all reduce to 09123456789; the two later ones pair with Ali, the first
// holder, not with each other. By name, the padded ALI also reduces to ali and so pairs with Ali,
// and pairs report the names as stored, spaces included.
TEST(MergeCandidates, PairsPhonesAcrossFormatsThenNames) {
  auto pairs = mergeCandidates(list(R"([
    {"name":"Ali","phone":"0912 345-6789"},
    {"name":"Ali Rezaei","phone":"09123456789"},
    {"name":"ali","phone":"(0912) 345 6789"},
    {"name":"Sara","phone":"۰۹۳۵۱۱۱۲۲۲۲"},
    {"name":"Sara K","phone":"09351112222"},
    {"name":"No digits","phone":"none"},
    {"name":"Also none","phone":"n/a"},
    {"name":"  ALI  "},
    {"name":"علي"},
    {"name":"علی"}
  ])"));
  // MergePair has no equality operator, so pairs become tuples that EXPECT_EQ can compare.
  std::vector<std::tuple<std::string, std::string, std::string>> got;
  for (const auto& p : pairs) got.emplace_back(p.a, p.b, p.reason);
  std::vector<std::tuple<std::string, std::string, std::string>> want = {
      {"Ali", "Ali Rezaei", "phone"}, {"Ali", "ali", "phone"}, {"Sara", "Sara K", "phone"},
      {"Ali", "  ALI  ", "name"},     {"علي", "علی", "name"},
  };
  // ("Ali", "ali") is already listed by phone and is not repeated by name; phones
  // without any digit pair nobody; the Arabic yeh equals the Persian one once normalised.
  EXPECT_EQ(got, want);
}

class MergePersons : public ::testing::Test {
 protected:
  // The values tell the rules apart: region is only on the source and extra only on the target,
  // VIP differs in case, and C holds 101 between the merged 100 and 102, which shows where a fresh
  // number starts.
  MergeStores stores() {
    MergeStores s;
    s.persons = list(R"([
      {"name":"A","balance":300,"tags":["VIP"],"pointsRedeemed":4,"customerNo":100,"phone":"0911","region":"North"},
      {"name":"C","balance":0,"customerNo":101},
      {"name":"B","balance":-100,"tags":["wholesale","vip"],"noMsg":true,"pointsRedeemed":2,"customerNo":102,
       "note":"old","extra":"kept"}
    ])");
    s.stamps = list(R"([{"id":"A","name":"A","n":3},{"id":"B","name":"B","n":5},{"id":"C","name":"C","n":1}])");
    // Looping over kPersonStores puts a store added there under test without an edit here; the
    // padded " B " needs trimming to match.
    for (std::string_view store : kPersonStores)
      s.named[std::string(store)] = list(R"([{"id":"r1","person":"A"},{"id":"r2","person":" B "},
                                            {"id":"r3","person":"C"}])");
    return s;
  }
  // Spaces around phone and note show the trimming; the empty customer number asks for a fresh
  // one.
  static MergeForm form(std::string finalName = "B") {
    return {"A", "B", std::move(finalName), " 0912 ", "", "  new note ", "1370/02/03"};
  }
  static MergeForm names(std::string source, std::string target, std::string finalName, std::string no = "") {
    return {std::move(source), std::move(target), std::move(finalName), "", std::move(no), "", ""};
  }
};

TEST_F(MergePersons, ChecksRunInOrder) {
  // The messages compared below are English, so the language has to be set first.
  i18n::setCurrentLang(i18n::Lang::en);
  struct Case {
    MergeForm form;
    std::string code;
  };
  // Where a form breaks two rules, the expected code is that of the earlier check.
  std::vector<Case> cases = {
      {names("", "B", "B"), "need"},
      {names("A", "B", "  "), "need"},
      {names("A", "A", "A"), "same"},
      {names("A", "Gone", "A"), "missing"},
      {names("Gone", "B", "Nope"), "missing"},  // missing comes before the name check
      {names("A", "B", "C"), "dupName"},
      {names("A", "B", "B", "99"), "badNo"},
      {names("A", "B", "B", "100.5"), "badNo"},
      {names("A", "B", "B", "abc"), "badNo"},
      {names("A", "B", "C", "abc"), "dupName"},  // the name is checked before the number
      {names("A", "B", "B", "101"), "dupNo"},
      {names("A", "B", "B", "۱۰۱"), "dupNo"},
  };
  MergeStores s = stores();
  for (const auto& c : cases) {
    auto r = mergePersons(s, c.form, "T");
    EXPECT_EQ(r.error, c.code) << c.form.source << "/" << c.form.target << "/" << c.form.finalName << "/"
                               << c.form.customerNo;
  }
  EXPECT_EQ(mergeErrorText("dupName"), "This name already exists.");
  EXPECT_EQ(mergeErrorText("badNo"), "Invalid subscription number.");
  // The source's and target's own numbers are free to keep.
  EXPECT_EQ(mergePersons(s, names("A", "B", "B", "100"), "T").error, "");
  EXPECT_EQ(mergePersons(s, names("A", "B", "B", "102"), "T").error, "");
}

TEST_F(MergePersons, MergesIntoTheTargetAndMovesTheHistory) {
  auto r = mergePersons(stores(), form(), "2024-05-01T00:00:00.000Z");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.persons.size(), 2u);
  // C moves up to the front because the merged record is appended at the end.
  EXPECT_EQ(jsonString(r.persons.at(0).get_object(), "name"), "C");
  const JsonObject& b = r.persons.at(1).get_object();
  EXPECT_EQ(b.at("name"), Json("B"));
  // A's 300 plus B's -100.
  EXPECT_EQ(b.at("balance"), Json(200));
  // B's vip repeats A's VIP and is dropped.
  EXPECT_EQ(b.at("tags"), list(R"(["VIP","wholesale"])"));
  EXPECT_EQ(b.at("noMsg"), Json(true));
  EXPECT_EQ(b.at("pointsRedeemed"), Json(6));
  EXPECT_EQ(b.at("phone"), Json("0912"));
  EXPECT_EQ(b.at("note"), Json("new note"));
  EXPECT_EQ(b.at("birthDate"), Json("1370/02/03"));
  EXPECT_EQ(b.at("extra"), Json("kept"));
  EXPECT_FALSE(b.contains("region"));  // the target's fields, not the source's
  // None given: renumbering gives the next above the highest number left (C's 101).
  EXPECT_EQ(b.at("customerNo"), Json(102));
  EXPECT_EQ(b.at("updatedAt"), Json("2024-05-01T00:00:00.000Z"));

  // Every listed store, tasks included, renames A and B; C stays.
  ASSERT_EQ(r.renamed.size(), kPersonStores.size());
  EXPECT_TRUE(r.renamed.contains("tasks"));
  for (const auto& [store, records] : r.renamed) {
    ASSERT_EQ(records.size(), 2u) << store;
    for (const auto& v : records) {
      EXPECT_EQ(v.at("person"), Json("B")) << store;
      EXPECT_EQ(v.at("updatedAt"), Json("2024-05-01T00:00:00.000Z"));
    }
  }

  // One card under B with the larger count; A's card goes.
  ASSERT_EQ(r.stamps.size(), 2u);
  EXPECT_EQ(find(r.stamps, "name", "B")->at("n"), Json(5));
  EXPECT_EQ(find(r.stamps, "name", "C")->at("n"), Json(1));
  // B's old id is the merged card's id, so it is not among the removed.
  EXPECT_EQ(r.removedStamps, std::vector<std::string>{"A"});

  ASSERT_EQ(r.removedPersons.size(), 1u);
  EXPECT_EQ(r.removedPersons.at(0).at("name"), Json("A"));
}

TEST_F(MergePersons, ANewFinalNameReplacesBothRecordsAndCards) {
  MergeStores s = stores();
  s.stamps = list(R"([{"id":"A","name":"A","n":0},{"id":"B","name":"B","n":0}])");
  MergeForm f = form("AB Trading");
  f.phone = "";
  f.customerNo = "250";
  auto r = mergePersons(s, f, "T");
  ASSERT_EQ(r.error, "");
  const JsonObject& m = r.persons.back().get_object();
  EXPECT_EQ(m.at("name"), Json("AB Trading"));
  EXPECT_FALSE(m.contains("phone"));  // an empty field removes it
  EXPECT_EQ(m.at("customerNo"), Json(250));
  // Neither A nor B is the final name, so both old records are reported.
  EXPECT_EQ(r.removedPersons.size(), 2u);
  // No card has stamps: none is kept and both leave.
  EXPECT_TRUE(r.stamps.empty());
  EXPECT_EQ(r.removedStamps, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(r.renamed.at("leads").at(0).at("person"), Json("AB Trading"));
}

}  // namespace
}  // namespace veldo::crm
