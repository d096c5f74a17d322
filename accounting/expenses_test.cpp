/*
 * Tests expenses at two levels. The first fixture calls the rules directly on small JSON lists and
 * compares balances, records and error texts. The second sends named operations through a registry
 * to a test store, which also covers reading the body, access checks, undo steps and deletion
 * records. Both set the language to English, because typed dates and expected messages depend on
 * it.
 */
#include "accounting/expenses.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "accounting/expenses_api.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/locks/session.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/store/tombstones.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::accounting {
namespace {

// For literals that hold a valid JSON array: the parse result is dereferenced without a check.
JsonArray list(std::string_view text) { return parseJsonText(text)->as_array(); }
// Gives -1 both when the account is absent and when it has no balance, so -1 is not a usable
// expected balance in these tests.
double balanceOf(const JsonArray& accounts, std::string_view id) {
  for (const auto& a : accounts)
    if (jsonString(a.as_object(), "id") == id) return jsonNumberOr(a.as_object(), "balance", -1);
  return -1;
}

// GoogleTest builds a new fixture object for each test, so a test may change these lists freely
// without affecting the next.
class Expenses : public ::testing::Test {
 protected:
  // With English set, a typed 2024/03/01 is read as Gregorian and stored as 1402/12/11.
  void SetUp() override { i18n::setCurrentLang(i18n::Lang::en); }
  // Account A's 1000 is the balance after the 200 rent was paid, so giving the expense back brings
  // it to 1200.
  JsonArray accounts = list(R"([{"id":"A","name":"Cash","balance":1000},{"id":"B","name":"Bank","balance":500}])");
  JsonArray expenses = list(R"([{"id":"ex1","title":"Rent","amount":200,"accountId":"A","jalaliDate":"1402/12/01",
                                "description":"March","createdAt":"old"}])");
};

// What each operation does to the two accounts, starting from A 1000, B 500 and an
// expense of 200 paid from A.
TEST_F(Expenses, AccountEffects) {
  // A case holds an operation, the balances of A and B expected after it, and the number of
  // expenses left. The operation returns its error text.
  struct Case {
    const char* what;
    std::function<std::string(JsonArray&, JsonArray&)> run;
    double a, b;
    std::size_t count;
  };
  const Case cases[] = {
      {"add 99.995 from B (rounded to 100)",
       [](JsonArray& ac, JsonArray& ex) {
         // 99.995 is rounded to 100 before it is taken, so B goes from 500 to 400 and A keeps its
         // 1000. The spaces around the title are there to be trimmed.
         return addExpense(ac, ex, {" Bills ", 99.995, "B", "2024/03/01", ""}, "now");
       },
       1000, 400, 2},
      {"edit on the same account",
       [](JsonArray& ac, JsonArray& ex) {
         // The old amount comes back before the new one leaves: 1000 + 200 - 250 = 950.
         return editExpense(ac, ex, "ex1", {"Rent", 250, "A", "2024/03/01", ""}, "now");
       },
       950, 500, 1},
      {"edit moving 200 from A to B as 250",
       [](JsonArray& ac, JsonArray& ex) {
         // The refund goes to the old account and the charge to the new one: A gets 1000 + 200 =
         // 1200 and B 500 - 250 = 250.
         return editExpense(ac, ex, "ex1", {"Rent", 250, "B", "2024/03/01", ""}, "now");
       },
       1200, 250, 1},
      {"delete", [](JsonArray& ac, JsonArray& ex) { return deleteExpense(ac, ex, "ex1"); }, 1200, 500, 0},
  };
  for (const auto& c : cases) {
    // Each case works on new copies, so the results do not build on one another.
    JsonArray ac = accounts, ex = expenses;
    EXPECT_EQ(c.run(ac, ex), "") << c.what;
    EXPECT_EQ(balanceOf(ac, "A"), c.a) << c.what;
    EXPECT_EQ(balanceOf(ac, "B"), c.b) << c.what;
    EXPECT_EQ(ex.size(), c.count) << c.what;
  }
}

TEST_F(Expenses, RecordFields) {
  std::string id;
  ASSERT_EQ(addExpense(accounts, expenses, {"  Bills  ", 10, "B", "2024/03/01", "  "}, "T1", &id), "");
  // The id is generated, so only its prefix is known. The actual id is then spliced into the
  // expected JSON, whose text comparison fixes the order of the fields as well as their values.
  EXPECT_TRUE(id.starts_with("ex"));
  // The new record is first, trimmed, dated in Jalali, without an empty description.
  EXPECT_EQ(toJsonText(expenses[0]), R"({"id":")" + id +
                                         R"(","title":"Bills","amount":10,"accountId":"B","jalaliDate":"1402/12/11",)"
                                         R"("updatedAt":"T1","createdAt":"T1"})");

  // Editing keeps the place, id and creation time, and drops a description cleared.
  ASSERT_EQ(editExpense(accounts, expenses, "ex1", {"Rent", 200, "A", "1402/12/05", ""}, "T2"), "");
  // Index 1, because the expense added above took the front of the list.
  const auto& edited = expenses[1].as_object();
  EXPECT_EQ(jsonString(edited, "id"), "ex1");
  EXPECT_EQ(jsonString(edited, "createdAt"), "old");
  // A date typed in Jalali form is kept as it is, even though the language is English.
  EXPECT_EQ(jsonString(edited, "jalaliDate"), "1402/12/05");
  // if_contains gives null only when the key is missing, so this shows that the description was
  // removed and not stored empty.
  EXPECT_EQ(edited.if_contains("description"), nullptr);
}

// The checks come in order and a failure leaves both lists as they were; an unknown id
// is reported before the fields are looked at.
TEST_F(Expenses, ChecksInOrderAndMissingRecord) {
  struct Case {
    ExpenseInput in;
    const char* error;
  };
  // Most rows are wrong in more than one field, and the expected error belongs to the first check
  // that fails: title, amount, date, account. An amount of 0.004 rounds to zero and is refused,
  // and 30 February is refused as a day that does not exist.
  const Case cases[] = {
      {{" ", 0, "none", "bad", ""}, "errors.needTitle"},
      {{"Rent", 0.004, "none", "bad", ""}, "errors.badAmount"},
      {{"Rent", -5, "A", "2024/03/01", ""}, "errors.badAmount"},
      {{"Rent", 10, "none", "2024/02/30", ""}, "errors.badDate"},
      {{"Rent", 10, "none", "", ""}, "errors.badDate"},
      {{"Rent", 10, "none", "2024/03/01", ""}, "errors.noAccount"},
  };
  // Compared after every call, so a rule that changed a list before failing would be caught.
  const JsonArray ac0 = accounts, ex0 = expenses;
  for (const auto& c : cases) {
    EXPECT_EQ(addExpense(accounts, expenses, c.in, "now"), i18n::t(c.error)) << c.error;
    EXPECT_EQ(editExpense(accounts, expenses, "ex1", c.in, "now"), i18n::t(c.error)) << c.error;
    EXPECT_EQ(accounts, ac0);
    EXPECT_EQ(expenses, ex0);
  }
  // Title, amount, date and account are all bad here too, yet the missing record is what gets
  // reported.
  EXPECT_EQ(editExpense(accounts, expenses, "nope", {" ", 0, "", "", ""}, "now"), i18n::t("errors.noRecord"));
  EXPECT_EQ(deleteExpense(accounts, expenses, "nope"), i18n::t("errors.noRecord"));
  // An empty id is treated as unknown.
  EXPECT_EQ(deleteExpense(accounts, expenses, ""), i18n::t("errors.noRecord"));
  EXPECT_EQ(accounts, ac0);
  EXPECT_EQ(expenses, ex0);
}

// An expense whose account was deleted since can still be edited onto another account or
// deleted: only the accounts that exist move.
TEST_F(Expenses, GoneAccountIsLeftAlone) {
  // The account named here is not in the fixture's list, so the 40 has nowhere to be refunded.
  JsonArray ex = list(R"([{"id":"ex9","title":"Old","amount":40,"accountId":"gone","jalaliDate":"1402/12/01"}])");
  ASSERT_EQ(editExpense(accounts, ex, "ex9", {"Old", 40, "B", "2024/03/01", ""}, "now"), "");
  EXPECT_EQ(balanceOf(accounts, "A"), 1000);
  // Only the charge is applied: 500 - 40 = 460. A stays at 1000, which shows the refund was not
  // sent to some other account.
  EXPECT_EQ(balanceOf(accounts, "B"), 460);
}

// Runs the operations by their registered names and looks at both the reply and what was left in
// the store.
class ExpensesApi : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerExpensesApi(registry_);
    // Created after the base SetUp, since it needs the store, and reset in TearDown before the
    // base takes the store down.
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    // Only accounts are written, so the first add starts with no expenses stored.
    ASSERT_TRUE(store().writeJson(key("accounts"), list(R"([{"id":"A","name":"Cash","balance":1000},
                                                            {"id":"B","name":"Bank","balance":0}])")));
  }
  void TearDown() override {
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, std::string_view body = "{}") {
    return registry_.call(*ctx_, name, *parseJsonText(body)).as_object();
  }
  static std::string error(const JsonObject& r) { return std::string(jsonString(r, "error")); }
  // The operations work on the current workspace, which in these tests is main; with another name
  // the checks would read different lists.
  std::string key(std::string_view name) { return store::workspaceKey("main", name); }
  JsonArray read(std::string_view name) { return store().readList(key(name)); }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
};

TEST_F(ExpensesApi, AddEditDeleteWriteWithTheirUndoSteps) {
  // The amount is sent as text here and as a number in the edit below, and both forms are
  // accepted.
  auto added = call("accounting.addExpense",
                    R"({"title":"Rent","amount":"200","accountId":"A","date":"2024/03/01","description":"March"})");
  ASSERT_TRUE(added.at("ok").as_bool()) << error(added);
  EXPECT_EQ(jsonString(added, "message"), i18n::t("accounting.expOk"));
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.expenseAdd"));
  // 1000 - 200.
  EXPECT_EQ(jsonNumberOr(read("accounts")[0].as_object(), "balance", -1), 800);

  auto view = call("accounting.expenses");
  ASSERT_TRUE(view.at("ok").as_bool()) << error(view);
  // The count covers the stored list, not just the rows in the window.
  EXPECT_EQ(jsonNumberOr(view, "count", -1), 1);
  EXPECT_EQ(view.at("accounts").as_array().size(), 2u);
  const auto& row = view.at("rows").as_array()[0].as_object();
  std::string id(jsonString(row, "id"));
  EXPECT_EQ(jsonString(row, "accountName"), "Cash");
  EXPECT_EQ(jsonString(row, "dateField"), "2024/03/01");  // what the English date field holds
  EXPECT_EQ(jsonString(row, "description"), "March");

  auto edited = call("accounting.editExpense",
                     R"({"id":")" + id + R"(","title":"Rent","amount":250,"accountId":"B","date":"2024/03/01"})");
  ASSERT_TRUE(edited.at("ok").as_bool()) << error(edited);
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.expenseAdd"));
  // The edit moves the expense from A to B: A gets its 200 back and returns to 1000.
  EXPECT_EQ(jsonNumberOr(read("accounts")[0].as_object(), "balance", -1), 1000);
  // B had 0, so paying 250 leaves -250; an expense may take an account below zero.
  EXPECT_EQ(jsonNumberOr(read("accounts")[1].as_object(), "balance", -1), -250);

  auto deleted = call("accounting.deleteExpense", R"({"id":")" + id + R"("})");
  ASSERT_TRUE(deleted.at("ok").as_bool()) << error(deleted);
  EXPECT_EQ(jsonString(deleted, "message"), i18n::t("accounting.expDeleted"));
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.expenseDelete"));
  EXPECT_TRUE(read("expenses").empty());
  // Deleting refunds the 250, which brings B back to 0.
  EXPECT_EQ(jsonNumberOr(read("accounts")[1].as_object(), "balance", -1), 0);
  // A deletion leaves two traces beside the missing record: a tombstone keyed by workspace, list
  // and id, and one outbox entry carrying the id.
  EXPECT_TRUE(store::readTombstones(store()).contains(store::tombstoneKey("main", "expenses", id)));
  auto outbox = store().readJson(store::kDeletionOutboxKey);
  ASSERT_TRUE(outbox.is_array() && outbox.as_array().size() == 1);
  EXPECT_EQ(jsonString(outbox.as_array()[0].as_object(), "id"), id);

  // Deleting it again tells the page and writes nothing.
  auto pushes = ctx_->undo->pushCount();
  EXPECT_EQ(error(call("accounting.deleteExpense", R"({"id":")" + id + R"("})")), i18n::t("errors.noRecord"));
  // An unchanged push count shows that the failed deletion stopped before the step that records
  // undo.
  EXPECT_EQ(ctx_->undo->pushCount(), pushes);
}

TEST_F(ExpensesApi, RefusesViewersSellersAndTheLockedSection) {
  const std::string add = R"({"title":"Rent","amount":10,"accountId":"A","date":"2024/03/01"})";
  // The role is switched by writing its stored value; the next call already follows it, with the
  // same context.
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "viewer"));
  EXPECT_EQ(error(call("accounting.addExpense", add)), i18n::t("role.viewerBlock"));
  EXPECT_TRUE(call("accounting.expenses").at("ok").as_bool());  // viewers read

  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "seller"));
  // Reads are listed beside a change because a seller is refused both, unlike the viewer above.
  // The same body serves them all, since refusal comes before it is looked at.
  for (const char* op : {"accounting.expenses", "accounting.addExpense", "accounting.expensesPdf"})
    EXPECT_EQ(error(call(op, add)), i18n::t("role.locked")) << op;

  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "member"));
  // One iteration keeps the PIN digest quick. The setting is not tied to this fixture's store, so
  // it is set to 0 again before the test ends.
  locks::setPinIterationsForTest(1);
  ASSERT_TRUE(locks::storeSectionPin(store(), "1234"));
  ASSERT_TRUE(locks::setLock(store(), "expenses", true));
  for (const char* op : {"accounting.expenses", "accounting.addExpense", "accounting.deleteExpense"})
    EXPECT_EQ(error(call(op, add)), i18n::t("locks.sectionLocked")) << op;
  // Marks the section as opened for this session directly, without going through PIN entry; the
  // section itself stays locked in the store.
  locks::session(*ctx_).openedSections.insert("expenses");
  EXPECT_TRUE(call("accounting.addExpense", add).at("ok").as_bool());
  locks::setPinIterationsForTest(0);
  // Only the last add was stored, so the ones refused for the viewer, the seller and the locked
  // section wrote nothing.
  EXPECT_EQ(read("expenses").size(), 1u);
}

TEST_F(ExpensesApi, ViewIsWindowed) {
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(call("accounting.addExpense",
                     R"({"title":"E)" + std::to_string(i) + R"(","amount":1,"accountId":"A","date":"2024/03/01"})")
                    .at("ok")
                    .as_bool());
  // Skips one and takes one, so the middle of the three is expected. Additions go to the front of
  // the list, which is why the order is reversed.
  auto view = call("accounting.expenses", R"({"offset":1,"limit":1})");
  ASSERT_EQ(view.at("rows").as_array().size(), 1u);
  EXPECT_EQ(jsonString(view.at("rows").as_array()[0].as_object(), "title"), "E1");  // newest first: E2, E1, E0
  EXPECT_EQ(jsonNumberOr(view, "count", -1), 3);
  EXPECT_FALSE(jsonString(view, "windowText").empty());
}

}  // namespace
}  // namespace veldo::accounting
