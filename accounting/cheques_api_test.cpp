/*
 * Calls the cheque and instalment operations by name through the registry, over a test store, and
 * checks what a user would meet: replies, English texts, row order, undo labels and refusals. The
 * fixture registers the operations, builds one context and keeps the id of the first account; its
 * helpers build request bodies with dates relative to today and read the stored lists back. Within
 * a test the calls share the store, the undo stack and the session, so each step depends on the
 * ones before it. Roles and locks are set directly in the store or session, and the next call has
 * to respect them.
 */
#include <gtest/gtest.h>

#include "accounting/accounting_api.hpp"
#include "accounting/cheque_figures.hpp"
#include "accounting/cheques_api.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/locks/session.hpp"
#include "core/store/keys.hpp"
#include "core/store/test_support.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::accounting {
namespace {

// The context holds the undo stack and the session, so a fresh one in every SetUp keeps labels and
// opened sections from leaking into the next test.
class ChequesApi : public store::testing::StoreTest {
 protected:
  // The language is fixed first because many expectations are literal English texts. The account
  // list is read through the API, and at(0) throws if it is empty, so a test never runs without an
  // account to settle into.
  void SetUp() override {
    StoreTest::SetUp();
    i18n::setCurrentLang(i18n::Lang::en);
    registerAccountingApi(registry_);
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
    today_ = i18n::todayJalali();
    auto accounts = call("accounting.accounts");
    cash_ = std::string(jsonString(accounts.at("accounts").as_array().at(0).as_object(), "id"));
  }
  // The context is built from the store, so it has to go before the base class takes the store
  // down.
  void TearDown() override {
    ctx_.reset();
    StoreTest::TearDown();
  }
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  static std::string error(const JsonObject& r) { return std::string(jsonString(r, "error")); }
  // New records stand at the front of these lists: at(0) is the latest cheque or plan and back()
  // the oldest, which several tests rely on.
  JsonArray read(std::string_view s) { return store().readList(store::storeKey(store(), s)); }
  std::string day(int offset) { return *i18n::addDays(today_, offset); }
  // The due date is an offset from today_, so the expected order and overdue flags hold on
  // whatever day the test runs; a negative dueIn is overdue.
  JsonObject cheque(std::string kind, double amount, int dueIn, int remind = 0) {
    return {{"kind", kind},         {"person", "Ali"}, {"amount", amount}, {"dueDate", day(dueIn)},
            {"remindDays", remind}, {"date", today_},  {"bank", "Melli"}};
  }
  // Three instalments of 300, due 40 and 10 days ago and 20 days from now (-40, then +30 twice).
  // That gives both overdue and future rows in one plan.
  JsonObject plan(std::string mode) {
    return {{"person", "Ali"},       {"kind", "receivable"}, {"total", 900}, {"count", 3},    {"intervalDays", 30},
            {"startDate", day(-40)}, {"markup", 0},          {"mode", mode}, {"date", today_}};
  }
  // A positive balance means the party owes us. A party missing from the list reads as 0, just
  // like one whose account is even.
  double balance(std::string_view name) {
    for (const auto& p : read("persons"))
      if (jsonString(p.as_object(), "name") == name) return jsonNumberOr(p.as_object(), "balance", 0);
    return 0;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
  std::string today_, cash_;
};

TEST_F(ChequesApi, ListOrderRowsAndUndoLabels) {
  ASSERT_TRUE(call("accounting.addCheque", cheque("received", 500, 10, 3)).at("ok").as_bool());
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.chequeAdd"));
  ASSERT_TRUE(call("accounting.addCheque", cheque("issued", 200, 2)).at("ok").as_bool());
  ASSERT_TRUE(call("accounting.addCheque", cheque("received", 70, -5)).at("ok").as_bool());
  // A received cheque lowers what the party owes and an issued one raises it: -500 + 200 - 70 =
  // -370.
  EXPECT_EQ(balance("Ali"), -370);
  // Asks for the list anew at each call, so the order can be compared before and after a change of
  // status.
  auto ids = [&] {
    std::vector<std::string> out;
    auto view = call("accounting.cheques");
    for (const auto& r : view.at("rows").as_array()) out.emplace_back(jsonString(r.as_object(), "id"));
    return out;
  };
  // From here on before[0] is the received 70, before[1] the issued 200 and before[2] the received
  // 500; the rest of the test picks cheques by these positions.
  auto before = ids();  // due −5, 2, 10
  ASSERT_EQ(before.size(), 3u);
  auto bounced = call("accounting.settleCheque", {{"id", before[0]}, {"action", "bounced"}});
  EXPECT_EQ(jsonString(bounced, "message"), i18n::t("accounting.chBouncedOk"));
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.chequeBounce"));
  auto settled = call("accounting.settleCheque", {{"id", before[1]}, {"action", "done"}, {"accountId", cash_}});
  EXPECT_EQ(jsonString(settled, "message"), i18n::t("accounting.chSettled"));
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.chequeSettle"));
  // Pending, then bounced, then settled.
  EXPECT_EQ(ids(), (std::vector<std::string>{before[2], before[0], before[1]}));
  // The window skips one row and takes one, so it holds the bounced cheque alone, while count
  // still gives the whole list of 3.
  auto window = call("accounting.cheques", {{"offset", 1}, {"limit", 1}});
  ASSERT_EQ(window.at("rows").as_array().size(), 1u);
  EXPECT_EQ(jsonString(window.at("rows").as_array().at(0).as_object(), "id"), before[0]);
  EXPECT_EQ(jsonNumberOr(window, "count", 0), 3);

  auto view = call("accounting.cheques");
  EXPECT_EQ(jsonString(view, "countText"), "3");
  // These row references point into view, which therefore must stay alive and unassigned until the
  // last check on them.
  const auto& pending = view.at("rows").as_array().at(0).as_object();
  EXPECT_EQ(jsonString(pending, "remindText"), "(Reminder 3 days before)");
  EXPECT_EQ(jsonString(pending, "settleLabel"), i18n::t("accounting.chClear"));
  EXPECT_EQ(jsonString(pending, "tone"), "warning");
  EXPECT_EQ(jsonString(pending, "dueField"), jsonString(pending, "due"));
  EXPECT_TRUE(pending.at("canDelete").as_bool());
  // A bounced cheque can no longer be edited but can still be settled, and its button then offers
  // recovery instead of clearing.
  const auto& bouncedRow = view.at("rows").as_array().at(1).as_object();
  EXPECT_EQ(jsonString(bouncedRow, "settleLabel"), i18n::t("accounting.chRecover"));
  EXPECT_FALSE(bouncedRow.at("canEdit").as_bool());
  EXPECT_TRUE(bouncedRow.at("canSettle").as_bool());
  const auto& done = view.at("rows").as_array().at(2).as_object();
  EXPECT_EQ(jsonString(done, "statusText"), i18n::t("accounting.chDone"));
  EXPECT_EQ(jsonString(done, "via").substr(0, 4), "via ");
  EXPECT_FALSE(done.at("canSettle").as_bool());

  // A recovery reads "Collected after bounce", never "Bounced".
  ASSERT_TRUE(call("accounting.settleCheque", {{"id", before[0]}, {"action", "done"}, {"accountId", cash_}})
                  .at("ok")
                  .as_bool());
  // Without this flag the loop would pass silently if the recovered cheque had dropped out of the
  // list.
  bool found = false;
  auto after = call("accounting.cheques");
  for (const auto& r : after.at("rows").as_array())
    if (jsonString(r.as_object(), "id") == before[0]) {
      found = true;
      EXPECT_EQ(jsonString(r.as_object(), "statusText"), "Collected after bounce");
      EXPECT_EQ(jsonString(r.as_object(), "tone"), "success");
    }
  EXPECT_TRUE(found);

  // The body gives no kind: the cheque stays received, so its effect leaves Ali and Sara gets
  // -600.
  auto edited = call("accounting.editCheque",
                     {{"id", before[2]}, {"person", "Sara"}, {"amount", 600}, {"dueDate", day(20)}, {"date", today_}});
  ASSERT_TRUE(edited.at("ok").as_bool()) << error(edited);
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.chequeEdit"));
  EXPECT_EQ(balance("Sara"), -600);
  auto deleted = call("accounting.deleteCheque", {{"id", before[2]}});
  EXPECT_EQ(jsonString(deleted, "message"), i18n::t("accounting.chDeleted"));
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.chequeDelete"));
  // Deleting a pending cheque takes its effect back, from -600 to 0. The other two remain, and a
  // settled one refuses deletion.
  EXPECT_EQ(balance("Sara"), 0);
  EXPECT_EQ(read("cheques").size(), 2u);
  EXPECT_EQ(error(call("accounting.deleteCheque", {{"id", before[1]}})), i18n::t("errors.chequeDone"));
}

TEST_F(ChequesApi, BannerReadsOnlyPendingChequesAndFollowsTheRules) {
  // Without kept figures the pending ones are selected in SQL; with them, read from the
  // figures. Both must give what the rule gives over the whole list.
  auto same = [&](const char* what) {
    // The rule applied to the full stored list is the reference. Ids are compared by position, so
    // the order must agree too, not just the set.
    auto all = nearDueCheques(read("cheques"), today_);
    auto got = nearDueChequesOf(store(), today_);
    ASSERT_EQ(got.size(), all.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].id, all[i].id) << what;
  };
  ASSERT_TRUE(call("accounting.addCheque", cheque("received", 10, -3)).at("ok").as_bool());
  same("selected in SQL");
  // From this call on the store keeps figures, so nearDueChequesOf takes its other path. The
  // cheque added before it must appear in the rebuilt figures.
  ASSERT_TRUE(keepChequeFigures(store()));
  same("rebuilt figures");
  // Each of these is due yesterday and would be near due if it stayed in the figures after
  // clearing.
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(call("accounting.addCheque", cheque("received", 10, -1)).at("ok").as_bool());
    auto id = std::string(jsonString(read("cheques").at(0).as_object(), "id"));
    ASSERT_TRUE(
        call("accounting.settleCheque", {{"id", id}, {"action", "done"}, {"accountId", cash_}}).at("ok").as_bool());
  }
  // The oldest cheque is the one due three days ago, still pending and so deletable; it was
  // counted when the figures were rebuilt.
  ASSERT_TRUE(call("accounting.deleteCheque", {{"id", jsonString(read("cheques").back().as_object(), "id")}})
                  .at("ok")
                  .as_bool());
  ASSERT_TRUE(call("accounting.addCheque", cheque("received", 10, -2)).at("ok").as_bool());
  ASSERT_TRUE(call("accounting.addCheque", cheque("issued", 10, 0)).at("ok").as_bool());
  ASSERT_TRUE(call("accounting.addCheque", cheque("issued", 10, 5, 3)).at("ok").as_bool());
  ASSERT_TRUE(call("accounting.addCheque", cheque("issued", 10, 1)).at("ok").as_bool());
  // Takes back the last registration, the cheque due tomorrow, so the figures must also follow a
  // change that comes from undo.
  ASSERT_TRUE(ctx_->undo->undo().ok);
  same("kept through clearing, deletion and undo");
  auto banner = call("accounting.chequeBanner");
  // Listed are the cheque 2 days overdue and the one due today. The one due in 5 days with a 3-day
  // reminder is not yet near. The default of -1 keeps a missing field from passing as a count.
  EXPECT_EQ(jsonNumberOr(banner, "count", -1), 2);
  EXPECT_EQ(jsonNumberOr(banner, "overdue", -1), 1);
  EXPECT_EQ(jsonString(banner, "text"), "2 cheques are near due. (1 overdue)");
  EXPECT_EQ(nearDueChequesOf(store(), today_).front().daysLeft, -2);
  i18n::setCurrentLang(i18n::Lang::fa);
  // A Persian digit takes two bytes in UTF-8, so the first two bytes are exactly the digit 2.
  EXPECT_EQ(jsonString(call("accounting.chequeBanner"), "text").substr(0, 2), "۲");

  // Sellers and a closed section see no banner; a viewer sees it and changes nothing.
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "viewer"));
  EXPECT_EQ(jsonNumberOr(call("accounting.chequeBanner"), "count", -1), 2);
  EXPECT_EQ(error(call("accounting.addCheque", cheque("received", 1, 1))), i18n::t("role.viewerBlock"));
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "seller"));
  // The banner answers a seller with a count of 0, where the list and the changes answer with an
  // error.
  EXPECT_EQ(jsonNumberOr(call("accounting.chequeBanner"), "count", -1), 0);
  EXPECT_EQ(error(call("accounting.cheques")), i18n::t("role.locked"));
  EXPECT_EQ(error(call("accounting.addCheque", cheque("received", 1, 1))), i18n::t("role.locked"));
  EXPECT_EQ(error(call("accounting.createPlan")), i18n::t("role.locked"));
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "member"));
  // A single iteration keeps the PIN digest quick. It is set outside the fixture, so the test sets
  // it back to 0 at its end.
  locks::setPinIterationsForTest(1);
  ASSERT_TRUE(locks::storeSectionPin(store(), "1234"));
  ASSERT_TRUE(locks::setLock(store(), "cheques", true));
  EXPECT_EQ(jsonNumberOr(call("accounting.chequeBanner"), "count", -1), 0);
  locks::setPinIterationsForTest(0);
}

TEST_F(ChequesApi, SectionsLockTheirOperations) {
  locks::setPinIterationsForTest(1);
  ASSERT_TRUE(locks::storeSectionPin(store(), "1234"));
  ASSERT_TRUE(locks::setLock(store(), "cheques", true));
  ASSERT_TRUE(locks::setLock(store(), "installs", true));
  for (const char* op :
       {"accounting.cheques", "accounting.addCheque", "accounting.editCheque", "accounting.settleCheque",
        "accounting.deleteCheque", "accounting.chequesCsv", "accounting.chequesDoc", "accounting.chequesPdf",
        "accounting.plans", "accounting.createPlan", "accounting.collectInstallment", "accounting.planSheet",
        "accounting.planSheetPdf", "accounting.plansCsv", "accounting.plansDoc", "accounting.plansPdf",
        "accounting.planProducts"}) {
    // The body is empty, so getting the lock error shows that the lock is checked before the
    // fields are.
    auto reply = call(op);
    EXPECT_EQ(error(reply), i18n::t("locks.sectionLocked")) << op;
  }
  // Opening one section in the session leaves the other closed: cheques can be added while the
  // plans still refuse.
  locks::session(*ctx_).openedSections.insert("cheques");
  EXPECT_TRUE(call("accounting.addCheque", cheque("received", 5, 1)).at("ok").as_bool());
  EXPECT_EQ(error(call("accounting.plans")), i18n::t("locks.sectionLocked"));
  locks::setPinIterationsForTest(0);
}

TEST_F(ChequesApi, PlansViewRepairsAndCollects) {
  ASSERT_TRUE(call("accounting.createPlan", plan("cheque")).at("ok").as_bool());
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.settle"));
  ASSERT_TRUE(call("accounting.createPlan", plan("ledger")).at("ok").as_bool());
  // Only the ledger plan counts here. In the cheque plan the 900 owed and the three received
  // cheques of 300 cancel out.
  EXPECT_EQ(balance("Ali"), 900);
  // The first cheque is cleared behind the plan's back (as a team device would, by sync):
  // the view puts its instalment right and saves it, with no undo step.
  auto cheques = read("cheques");
  auto first = cheques.at(0).as_object();
  first["status"] = "done";
  first["accountId"] = cash_;
  // Writing the record through a batch bypasses the settle operation, so neither the instalment
  // nor the undo stack learns of the change.
  store::Batch batch(store());
  batch.put(store::storeKey(store(), "cheques"), first);
  ASSERT_TRUE(batch.commit());
  auto labels = ctx_->undo->labels().size();
  auto view = call("accounting.plans");
  ASSERT_TRUE(view.at("ok").as_bool());
  EXPECT_EQ(ctx_->undo->labels().size(), labels);
  EXPECT_EQ(jsonString(view, "countText"), "2");
  // The ledger plan was created last and so comes first. Both references point into view, which is
  // not assigned again below.
  const auto& ledger = view.at("plans").as_array().at(0).as_object();
  const auto& byCheque = view.at("plans").as_array().at(1).as_object();
  EXPECT_EQ(jsonString(byCheque, "perText"), "Each 300 × 3");
  const auto& chequeRows = byCheque.at("installs").as_array();
  EXPECT_EQ(jsonString(chequeRows.at(0).as_object(), "statusText"), i18n::t("accounting.insDone"));
  EXPECT_EQ(jsonString(chequeRows.at(1).as_object(), "statusText"), i18n::t("accounting.chPending"));
  // An instalment with a cheque is collected by clearing that cheque, never directly, even when it
  // is pending.
  EXPECT_FALSE(chequeRows.at(1).as_object().at("canCollect").as_bool());
  bool repaired = false;
  // Reads the stored list instead of the reply, to show that the repair was saved and not merely
  // displayed.
  for (const auto& i : read("installs"))
    if (jsonString(i.as_object(), "chequeId") == jsonString(first, "id"))
      repaired = jsonString(i.as_object(), "status") == "done";
  EXPECT_TRUE(repaired);
  const auto& rows = ledger.at("installs").as_array();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows.at(0).as_object().at("overdue").as_bool());   // due 40 days ago
  EXPECT_FALSE(rows.at(2).as_object().at("overdue").as_bool());  // due in 20 days
  ASSERT_TRUE(rows.at(0).as_object().at("canCollect").as_bool());

  std::string id(jsonString(rows.at(0).as_object(), "id"));
  auto collected = call("accounting.collectInstallment", {{"id", id}, {"accountId", cash_}});
  EXPECT_EQ(jsonString(collected, "message"), i18n::t("accounting.insSettleOk"));
  EXPECT_EQ(ctx_->undo->labels().back(), i18n::t("undoOps.settle"));
  // One of three instalments of 300 is paid: 900 - 300 = 600. The request has no date, and the
  // payment gets today's.
  EXPECT_EQ(balance("Ali"), 600);
  auto payment = read("payments").at(0).as_object();
  EXPECT_EQ(jsonString(payment, "jalaliDate"), today_);
  EXPECT_EQ(jsonString(payment, "description"), "Installment 1 of 3");
  EXPECT_EQ(error(call("accounting.collectInstallment", {{"id", id}, {"accountId", cash_}})),
            i18n::t("errors.noRecord"));

  auto sheet = call("accounting.planSheet", {{"id", jsonString(ledger, "id")}});
  ASSERT_TRUE(sheet.at("ok").as_bool()) << error(sheet);
  EXPECT_EQ(error(call("accounting.planSheet", {{"id", "ins_x"}})), i18n::t("errors.noRecord"));
  auto csv = call("accounting.plansCsv");
  ASSERT_TRUE(csv.at("ok").as_bool());
  EXPECT_NE(jsonString(csv, "text").find("Ali"), std::string::npos);

  // A plan's pending cheque cannot be deleted; nor does a viewer change anything.
  std::string pendingCheque(jsonString(read("cheques").at(1).as_object(), "id"));
  EXPECT_EQ(error(call("accounting.deleteCheque", {{"id", pendingCheque}})), i18n::t("accounting.chPlanLocked"));
  ASSERT_TRUE(store().writeJson(locks::kTeamRoleKey, "viewer"));
  // The same plan body goes to all five operations, whatever fields they need, because a viewer
  // must be refused before the body matters.
  for (const char* op : {"accounting.createPlan", "accounting.collectInstallment", "accounting.settleCheque",
                         "accounting.editCheque", "accounting.deleteCheque"})
    EXPECT_EQ(error(call(op, plan("ledger"))), i18n::t("role.viewerBlock")) << op;
  EXPECT_TRUE(call("accounting.plans").at("ok").as_bool());
}

}  // namespace
}  // namespace veldo::accounting
