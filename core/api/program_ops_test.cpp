// Every operation of the program, registered as the executable registers them, on a small
// workspace: what a changing operation leaves when its write fails, who may run the
// workspace operations, what a full disk answers, and how the undo stack meets a stock
// move and a reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "core/api/core_loop.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/store/base64.hpp"
#include "core/store/clock.hpp"
#include "core/store/keys.hpp"
#include "core/store/store.hpp"
#include "core/store/test_support.hpp"
#include "core/store/workspaces.hpp"
#include "core/undo/undo_stack.hpp"
#include "crm/club_digest.hpp"
#include "host/platform.hpp"
#include "host/platform_api.hpp"
#include "host/wiring.hpp"

namespace veldo::api {
namespace {

// Id of the second workspace, which fill() lists beside "main" and leaves without records. The
// switch, delete and move cases aim at it.
constexpr std::string_view kSecond = "w_second";

// The program on a fresh data folder with a small workspace: two products with stock and
// one below zero (with a photo), a cashbox and a bank, two persons (one without a number),
// a stock entry, a coupon, and a second workspace.
class Program {
 public:
  // The order matters: the figure keepers start on the still empty store so that they follow the
  // writes of fill(), and the operations are registered before a test can call one. mkdtemp
  // replaces the six X in place, which is why the pattern is a writable array and not a literal.
  Program() {
    char pattern[] = "/tmp/veldo-ops-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    std::string error;
    store_ = store::Store::open(dir_ + "/veldo.db", &error);
    EXPECT_TRUE(store_) << error;
    host::keepModuleFigures(*store_);
    i18n::setCurrentLang(i18n::Lang::en);
    host::registerPlatformApi(registry, platform_, nullptr, loop_);
    host::registerModules(registry);
    ctx = std::make_unique<Context>(Context{*store_, events_, nullptr});
    fill();
  }
  // The context refers to the store, so it goes first; then the store closes its file, and only
  // then is the folder holding that file removed.
  ~Program() {
    ctx.reset();
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  store::Store& store() { return *store_; }
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    Json reply = registry.call(*ctx, name, body);
    return reply.as_object();
  }
  // What a page could see of the data: every key but the error log, which a failure writes.
  std::vector<std::pair<std::string, std::string>> texts() {
    auto all = store().exportTexts();
    std::erase_if(all, [](const auto& kv) { return kv.first == "veldo:errors"; });
    return all;
  }
  std::string undoState() { return toJsonText(registry.call(*ctx, "undo.state", JsonObject{})); }
  // Takes the workspace by name, so the answer does not depend on which one is current. A missing
  // product and a product without a stock both give -1, which none of the expectations uses, so
  // neither can pass for a real figure.
  double stockOf(std::string_view workspace, std::string_view id) {
    auto r = store().getRecord(store::workspaceKey(workspace, "products"), id);
    return r ? jsonNumberOr(*r, "stock", -1) : -1;
  }
  // Counts the transactions whose description starts with "Transfer" by searching the stored text.
  // It relies on the text having no space after the colon. The comparison adds 0 or 1, and
  // returning true goes on to the next record.
  std::size_t movesIn(std::string_view workspace) {
    std::size_t n = 0;
    store().forEachRecordText(store::workspaceKey(workspace, "transactions"),
                              [&](std::string_view, std::string_view t) {
                                n += t.find("\"description\":\"Transfer") != std::string_view::npos;
                                return true;
                              });
    return n;
  }

  Registry registry;
  std::unique_ptr<Context> ctx;
  std::map<std::string, std::string> vars;  // what a case's preparation learned (a code)

 private:
  // Writes the workspace in one batch, so a fixture that cannot be saved shows at the single
  // commit. The table's bodies name these ids, persons and amounts directly: changing a value here
  // can turn a working body into a refused one.
  void fill() {
    auto key = [](std::string_view name) { return store::workspaceKey("main", name); };
    store::Batch b(store());
    b.writeJson("veldo:warehouses",
                JsonArray{JsonObject{{"id", "main"}, {"name", "Main"}, {"nameEn", "Main"}, {"createdAt", "x"}},
                          JsonObject{{"id", kSecond}, {"name", "Second"}, {"nameEn", "Second"}, {"createdAt", "x"}}});
    b.writeText("veldo:currentWarehouse", "main");
    // The stock of 10 agrees with the entry t1 below, which brings in 10. Later tests count from
    // it, for example 10 + 3 - 2 = 11 after an entry and a move.
    b.put(key("products"), JsonObject{{"id", "rice"},
                                      {"name", "Rice"},
                                      {"unit", "kg"},
                                      {"seller", "Golestan"},
                                      {"type", "Food"},
                                      {"stock", 10},
                                      {"buyPrice", 100},
                                      {"sellPrice", 150}});
    b.put(key("products"), JsonObject{{"id", "tea"},
                                      {"name", "Tea"},
                                      {"unit", "box"},
                                      {"seller", "Golestan"},
                                      {"type", "Drink"},
                                      {"stock", 20},
                                      {"buyPrice", 40},
                                      {"sellPrice", 60}});
    // The stock below zero gives health.fixStock something to repair. That operation finds the
    // product by name, seller, type and unit joined with bars, "Flour|Golestan|Food|kg", so a
    // change to one of the four must be made in the bodies too.
    b.put(key("products"), JsonObject{{"id", "flour"},
                                      {"name", "Flour"},
                                      {"unit", "kg"},
                                      {"seller", "Golestan"},
                                      {"type", "Food"},
                                      {"stock", -2},
                                      {"buyPrice", 10},
                                      {"sellPrice", 20}});
    // Gives the products.setPhoto case, which sends an empty photo, a stored one to take away.
    b.put(key("photos"), JsonObject{{"id", "rice"}, {"photo", "data:image/jpeg;base64,/9j/AAAA"}});
    b.put(key("transactions"), JsonObject{{"id", "t1"},
                                          {"productId", "rice"},
                                          {"kind", "in"},
                                          {"qty", 10},
                                          {"jalaliDate", "1402/12/11"},
                                          {"description", "first"}});
    b.put(key("accounts"), JsonObject{{"id", "cash"}, {"name", "Cash"}, {"balance", 1000}});
    b.put(key("accounts"), JsonObject{{"id", "bank"}, {"name", "Bank"}, {"balance", 0}});
    // Persons are written without an id; the bodies address them by name, so "Sara" and "Reza"
    // work as keys throughout the table.
    b.put(key("persons"), JsonObject{{"name", "Sara"},
                                     {"customerNo", 100},
                                     {"phone", "09120000000"},
                                     {"region", "North"},
                                     {"balance", 0}});
    // Without a customerNo, so that health.fixNos has a number to give. The merge case also uses
    // Reza as the source that goes into Sara.
    b.put(key("persons"), JsonObject{{"name", "Reza"}, {"phone", ""}, {"balance", 0}});
    // Starts active, so that the crm.couponActive case, which sends false, really changes the
    // record.
    b.put(key("coupons"), JsonObject{{"id", "SAVE5"}, {"kind", "amount"}, {"v", 5}, {"active", true}});
    EXPECT_TRUE(b.commit());
  }

  std::string dir_;
  std::unique_ptr<store::Store> store_;
  host::HeadlessPlatform platform_;
  CoreLoop loop_;
  EventHub events_;
};

// The clock and the PIN cost are settings outside Program, so they are made here, before a test
// builds its first one.
class ProgramOps : public ::testing::Test {
 protected:
  void SetUp() override {
    // One fixed instant keeps today() and stored times equal between a snapshot and the comparison
    // after it, even when a run crosses midnight.
    clock::setForTest([] { return store::testing::kTestMs; });
    // Several cases set a PIN, and the table prepares them anew for the healthy run and for both
    // kinds of failure. One digest iteration keeps that quick.
    locks::setPinIterationsForTest(1);
  }
  // The override outlives the test object, so it is taken off before a test of another suite runs.
  void TearDown() override { clock::setForTest(nullptr); }
};

using Prepare = std::function<void(Program&)>;
using Body = std::function<JsonObject(Program&)>;

// One row of the table. `body` is a function and not a finished object because some bodies need an
// id, a job or a code that exists only once `prepare` has run on the same Program; callers must
// therefore run `prepare` first and build the body after it.
struct Changing {
  std::string name;
  Body body;
  Prepare prepare = {};  // runs on the healthy store first
};

// For bodies that are the same on whatever Program they run. The object is captured by copy, so
// the row owns it and can be used for several runs.
Body with(JsonObject body) {
  return [body](Program&) { return body; };
}
// Builds a preparation from operations called in order. The steps are held by value because the
// function runs long after the braces in the table are gone.
Prepare calls(std::vector<std::pair<std::string, JsonObject>> steps) {
  return [steps](Program& p) {
    for (const auto& [name, body] : steps) {
      JsonObject r = p.call(name, body);
      // ASSERT returns from this lambda only. The remaining steps are skipped, but the caller goes
      // on to run the operation, so the first failure printed is the one to look at.
      ASSERT_TRUE(r.at("ok").as_bool()) << name << ": " << jsonString(r, "error");
    }
  };
}

// The rows call this inside their lambdas, so the date is taken when the body or the preparation
// runs: after SetUp has fixed the clock and the Program's constructor has set the language.
std::string today() { return i18n::todayText(); }

// A priced sale of one unit of rice, paid in cash.
void putSale(Program& p) {
  // Writes just the transaction, past the operations: the batch itself takes nothing from rice's
  // stock and adds nothing to the cash balance. The refund and return cases find the sale by its
  // id, "s1".
  store::Batch b(p.store());
  b.put(store::workspaceKey("main", "transactions"), JsonObject{{"id", "s1"},
                                                                {"productId", "rice"},
                                                                {"kind", "out"},
                                                                {"qty", 1},
                                                                {"jalaliDate", "1402/12/11"},
                                                                {"amount", 150},
                                                                {"cash", 150},
                                                                {"accountId", "cash"}});
  ASSERT_TRUE(b.commit());
}

// The id of the first record of a store of the current workspace.
std::string firstId(Program& p, std::string_view name) {
  // storeKey picks the current workspace, so this must run before a switch. An empty list gives an
  // empty id; the operation then gets a body it cannot match, and the healthy run reports it.
  auto list = p.store().readList(store::storeKey(p.store(), name));
  return list.empty() ? std::string() : std::string(jsonString(list.front().as_object(), "id"));
}

// Adds a received cheque of 40 from Sara through the real operation, which chooses the id; the
// edit, settle and delete rows then look it up with firstId.
void addCheque(Program& p) {
  calls({{"accounting.addCheque",
          {{"kind", "received"}, {"person", "Sara"}, {"amount", 40}, {"dueDate", today()}, {"date", today()}}}})(p);
}

// Every operation that writes the store, with a body that succeeds on the small workspace.
std::vector<Changing> changingOperations() {
  // Shared by the rows that set a PIN, as their operation or as their preparation. The two fields
  // must match for the PIN to be confirmed.
  const JsonObject pin{{"pin", "1234"}, {"confirm", "1234"}};
  // A body here has to make its operation commit something. The failure test expects ok:false once
  // commits fail, and a body that changes nothing could still be answered with ok:true. Names must
  // be unique as well, since the listing test collects them into a set.
  return {
      {"accounting.addPerson", with({{"name", "Nima"}, {"phone", "09121111111"}})},
      {"accounting.setContact", with({{"name", "Sara"}, {"phone", "09122222222"}, {"note", "regular"}})},
      {"accounting.setPhone", with({{"name", "Sara"}, {"phone", "09123333333"}})},
      {"accounting.setBirthDate",
       [](Program&) {
         return JsonObject{{"name", "Sara"}, {"date", today()}};
       }},
      {"accounting.setReminder",
       [](Program&) {
         return JsonObject{{"name", "Sara"}, {"due", today()}, {"days", 3}};
       }},
      {"accounting.settle",
       [](Program&) {
         return JsonObject{{"person", "Sara"},
                           {"direction", "receive"},
                           {"amount", 50},
                           {"accountId", "cash"},
                           {"date", today()}};
       }},
      {"accounting.debt",
       [](Program&) {
         return JsonObject{{"person", "Sara"}, {"kind", "receivable"}, {"amount", 20}, {"date", today()}};
       }},
      {"accounting.createAccount", with({{"name", "Safe"}, {"opening", 0}})},
      {"accounting.deleteAccount", with({{"id", "bank"}})},
      {"accounting.adjustAccount", with({{"id", "cash"}, {"amount", 10}, {"mode", "deposit"}})},
      {"accounting.transfer", with({{"from", "cash"}, {"to", "bank"}, {"amount", 10}})},
      {"accounting.setCashCount",
       [](Program&) {
         return JsonObject{{"date", today()}, {"amount", 100}};
       }},
      {"accounting.addCheque",
       [](Program&) {
         return JsonObject{{"kind", "received"}, {"person", "Sara"}, {"amount", 40}, {"dueDate", today()},
                           {"date", today()}};
       }},
      {"accounting.editCheque",
       [](Program& p) {
         // Both the person and the amount differ from what addCheque wrote (Sara and 40), so the
         // edit is a real change.
         return JsonObject{{"id", firstId(p, "cheques")}, {"person", "Reza"}, {"amount", 45}, {"dueDate", today()},
                           {"date", today()}};
       },
       [](Program& p) { addCheque(p); }},
      {"accounting.settleCheque",
       [](Program& p) {
         return JsonObject{{"id", firstId(p, "cheques")}, {"action", "done"}, {"accountId", "cash"}};
       },
       [](Program& p) { addCheque(p); }},
      {"accounting.deleteCheque", [](Program& p) { return JsonObject{{"id", firstId(p, "cheques")}}; },
       [](Program& p) { addCheque(p); }},
      {"accounting.createPlan",
       [](Program&) {
         // 90 over 3 instalments is 30 each with no remainder, so the row does not depend on how a
         // rest would be shared out.
         return JsonObject{{"person", "Sara"}, {"kind", "receivable"}, {"total", 90},     {"count", 3},
                           {"intervalDays", 30}, {"startDate", today()}, {"mode", "cheque"}, {"date", today()}};
       }},
      {"accounting.collectInstallment",
       [](Program& p) {
         return JsonObject{{"id", firstId(p, "installs")}, {"accountId", "cash"}};
       },
       [](Program& p) {
         // The plan is made in "ledger" mode, where the createPlan row uses "cheque". Collecting
         // needs a record in "installs", and firstId takes the first one it finds there.
         calls({{"accounting.createPlan",
                 {{"person", "Sara"}, {"kind", "receivable"}, {"total", 90}, {"count", 3}, {"intervalDays", 30},
                  {"startDate", today()}, {"mode", "ledger"}, {"date", today()}}}})(p);
       }},
      {"accounting.saveView", with({{"name", "North"}, {"q", "Sa"}})},
      {"accounting.deleteView", with({{"name", "North"}}),
       calls({{"accounting.saveView", {{"name", "North"}, {"q", "Sa"}}}})},
      {"club.saveSettings", with({{"pointsPer", 1000}})},
      {"club.saveMember", with({{"name", "Sara"}, {"phone", "09124444444"}, {"customerNo", "100"}})},
      {"crm.stampAdd", with({{"name", "Sara"}})},
      {"crm.stampReset", with({{"name", "Sara"}}), calls({{"crm.stampAdd", {{"name", "Sara"}}}})},
      {"crm.stampReward", with({{"name", "Sara"}, {"sent", "copied"}}),
       [](Program& p) {
         // With the goal at 2, the two stamps of the loop below are enough to make the reward due.
         calls({{"crm.setStampGoal", {{"goal", 2}}}})(p);
         for (int i = 0; i < 2; ++i) calls({{"crm.stampAdd", {{"name", "Sara"}}}})(p);
       }},
      {"crm.setStampGoal", with({{"goal", 8}})},
      {"crm.couponAdd", with({{"code", "TEN"}, {"kind", "percent"}, {"value", 10}})},
      {"crm.couponActive", with({{"code", "SAVE5"}, {"active", false}})},
      {"crm.couponDelete", with({{"code", "SAVE5"}})},
      {"crm.merge", with({{"source", "Reza"}, {"target", "Sara"}, {"finalName", "Sara"}, {"customerNo", "100"}})},
      {"crm.applyProfile", with({{"person", "Reza"}, {"region", "South"}})},
      {"crm.saveVisitRoute", with({{"region", "North"}, {"alphabetical", true}})},
      {"errors.clear", with({}), calls({{"errors.log", {{"source", "render"}, {"message", "Error: x"}}}})},
      {"firstRun.acceptLegal", with({{"privacy", true}, {"terms", true}, {"cookies", true}})},
      {"health.fixNos", with({})},
      {"health.fixStock", with({{"key", "Flour|Golestan|Food|kg"}})},
      {"history.delete", with({{"id", "t1"}, {"from", "list"}})},
      {"history.edit",
       [](Program&) {
         // Changes the fixture's entry from 10 to 12, along with its date and description.
         return JsonObject{{"id", "t1"}, {"qty", 12}, {"jalaliDate", today()}, {"description", "fixed"}};
       }},
      {"history.refund", with({{"id", "s1"}}), putSale},
      {"history.returnToStock", with({{"id", "s1"}}), putSale},
      {"home.move", with({{"key", "today"}, {"dir", 1}})},
      {"home.setVisible", with({{"key", "today"}, {"visible", false}})},
      {"i18n.setCurrency", with({{"code", "USD"}})},
      {"i18n.setLang", with({{"lang", "en"}})},
      {"inventory.entry",
       [](Program&) {
         return JsonObject{{"productId", "rice"}, {"qty", "5"}, {"unit", "main"}, {"jalaliDate", today()}};
       }},
      {"inventory.sell",
       [](Program&) {
         // One unit at the retail price is 150, and the cash covers it in full, so nothing is left
         // owing and the body needs no person. The numbers are sent as text here, while stock.out
         // sends its quantity as a number.
         return JsonObject{{"productId", "rice"}, {"qty", "1"},      {"unit", "main"}, {"jalaliDate", today()},
                           {"price", "retail"},   {"amount", "150"}, {"cash", "150"}};
       }},
      {"inventory.updateBuy", with({{"productId", "rice"}, {"price", "110"}})},
      {"locks.clearPin", with({}), calls({{"locks.setPin", pin}})},
      {"locks.clearSectionPin", with({{"current", "5678"}}),
       calls({{"locks.setSectionPin", {{"pin", "5678"}, {"confirm", "5678"}}}})},
      {"locks.enterSeller", with({})},
      {"locks.exitSeller", with({}), calls({{"locks.enterSeller", {}}})},
      {"locks.newRecovery", with({}), calls({{"locks.setPin", pin}})},
      {"locks.recover",
       [](Program& p) {
         // The code is known only from the reply to locks.setPin, so the preparation leaves it in
         // vars for this body to pick up.
         return JsonObject{{"code", p.vars["recovery"]}};
       },
       [pin](Program& p) {
         p.vars["recovery"] = std::string(jsonString(p.call("locks.setPin", pin), "recoveryCode"));
       }},
      {"locks.setAutoLock", with({{"minutes", 5}})},
      {"locks.setLock", with({{"section", "accounting"}, {"on", true}}), calls({{"locks.setPin", pin}})},
      {"locks.setPin", with(pin)},
      {"locks.setSectionPin", with({{"pin", "5678"}, {"confirm", "5678"}})},
      {"modules.applyProfile", with({{"profile", "shop"}})},
      {"modules.setHidden", with({{"module", "hall"}, {"hidden", true}})},
      {"palette.remember", with({{"q", "rice"}})},
      {"prefs.set", with({{"key", "veldo:ui:menuCollapsed"}, {"value", true}})},
      {"products.create", with({{"name", "Salt"}, {"unit", "kg"}, {"type", "Food"}})},
      {"products.delete", with({{"id", "tea"}})},
      {"products.import", with({{"data", store::encodeBase64(std::string_view("name,unit,type\nSalt,kg,Food\n"))}})},
      {"products.importStep",
       [](Program& p) {
         // The job comes from the first call's reply, stored by the preparation below. Without it
         // this would read an empty text, as operator[] creates a missing entry.
         return JsonObject{{"job", p.vars["job"]}};
       },
       [](Program& p) {
         // A file longer than one part: the first call checks a part and leaves a job.
         std::string csv = "name,unit,type\n";
         // The counter keeps the 5001 names distinct. Stay just past one part when changing the
         // number: the table makes a single importStep call and needs that call to reach a commit.
         for (int i = 0; i < 5001; ++i) csv += "Salt " + std::to_string(i) + ",kg,Food\n";
         JsonObject r = p.call("products.import", {{"data", store::encodeBase64(csv)}});
         // If the whole file ever fits into one call, the row stops being about importStep, and
         // this line says so before an empty job is sent.
         ASSERT_FALSE(r.at("finished").as_bool());
         p.vars["job"] = std::string(jsonString(r, "job"));
       }},
      {"products.setPhoto", with({{"id", "rice"}, {"photo", ""}})},
      {"products.update",
       with({{"id", "rice"}, {"name", "Brown rice"}, {"unit", "kg"}, {"seller", "Golestan"}, {"type", "Food"}})},
      {"settings.update", with({{"theme", "light"}})},
      {"shop.save", with({{"name", "Corner shop"}, {"phone", "021-555"}})},
      {"stock.delete", with({{"id", "t1"}})},
      {"stock.edit",
       [](Program&) {
         return JsonObject{{"id", "t1"}, {"qty", 12}, {"jalaliDate", today()}, {"description", "fixed"}};
       }},
      {"stock.in",
       [](Program&) {
         return JsonObject{{"productId", "rice"}, {"qty", 2}, {"jalaliDate", today()}};
       }},
      {"stock.move",
       [](Program&) {
         // Both workspaces exist in the fixture, and 2 of the 10 units in stock are moved, so the
         // source stays above zero.
         return JsonObject{{"sourceId", "main"},
                           {"targetId", kSecond},
                           {"productId", "rice"},
                           {"qty", 2},
                           {"jalaliDate", today()}};
       }},
      {"stock.out",
       [](Program&) {
         return JsonObject{{"productId", "rice"}, {"qty", 1}, {"jalaliDate", today()}};
       }},
      {"tour.finish", with({{"shopName", "Corner shop"}})},
      {"tour.restart", with({}), calls({{"tour.finish", {{"shopName", "Corner shop"}}}})},
      {"undo.run", with({}),
       [](Program& p) {
         // On the healthy run the stack starts empty, where undo.run answers that there is nothing
         // to undo, so a step is pushed first. On the failing runs this is the second step, after
         // the one the test makes itself.
         calls({{"stock.in", {{"productId", "tea"}, {"qty", 1}, {"jalaliDate", today()}}}})(p);
       }},
      {"update.dismiss", with({{"version", "9.9.9"}})},
      {"workspaces.create", with({{"name", "Third"}})},
      {"workspaces.delete", with({{"id", kSecond}})},
      {"workspaces.switch", with({{"id", kSecond}})},
  };
}

// Operations that leave the store as it is: views, files made for the page, the session
// in memory (locks, opened sections), the desktop, the release check's network question,
// and the page's own error entries (the log is written past the batches: it never fails).
const std::set<std::string, std::less<>> kLeaveTheStore = {
    "accounting.accounts",
    "accounting.cashCounts",
    "accounting.chequeBanner",
    "accounting.cheques",
    "accounting.chequesCsv",
    "accounting.chequesDoc",
    "accounting.chequesPdf",
    "accounting.debtorsCsv",
    "accounting.debtorsDoc",
    "accounting.debtorsPdf",
    "accounting.names",
    "accounting.parties",
    "accounting.planProducts",
    "accounting.planSheet",
    "accounting.planSheetPdf",
    "accounting.plans",
    "accounting.plansCsv",
    "accounting.plansDoc",
    "accounting.plansPdf",
    "accounting.reminder",
    "accounting.transferQuestion",
    "app.boot",
    "club.csv",
    "club.member",
    "club.qr",
    "club.saleInfo",
    "club.tags",
    "club.view",
    "crm.autoProfile",
    "crm.couponCode",
    "crm.coupons",
    "crm.mergeCandidates",
    "crm.mergeCheck",
    "crm.stampMsg",
    "crm.stamps",
    "crm.visitRoute",
    "crm.visitRouteDoc",
    "csv.parse",
    "desktop.autostart.get",
    "desktop.autostart.set",
    "desktop.close",
    "desktop.info",
    "desktop.notify",
    "desktop.openExternal",
    "desktop.reveal",
    "desktop.update.check",
    "desktop.update.install",
    "errors.download",
    "errors.log",
    "errors.read",
    "firstRun.state",
    "health.check",
    "history.charts",
    "history.chartsDoc",
    "history.csv",
    "history.doc",
    "history.outflows",
    "history.pdf",
    "history.productReport",
    "history.productReportCsv",
    "history.productReportDoc",
    "history.productReportPdf",
    "history.turnoverCsv",
    "history.turnoverPdf",
    "history.view",
    "home.view",
    "i18n.catalog",
    "i18n.today",
    "inventory.companions",
    "inventory.csv",
    "inventory.drawer",
    "inventory.findPerson",
    "inventory.pdf",
    "inventory.price",
    "inventory.quote",
    "inventory.report",
    "inventory.saleInfo",
    "inventory.stockList",
    "inventory.view",
    "invoice.pdf",
    "invoice.receiptPdf",
    "invoice.view",
    "locks.closeSection",
    "locks.lock",
    "locks.openSection",
    "locks.security.close",
    "locks.security.open",
    "locks.state",
    "locks.unlock",
    "palette.recent",
    "palette.search",
    "prefs.get",
    "products.export",
    "products.get",
    "products.ingredients",
    "products.label",
    "products.labels",
    "products.lists",
    "products.photo",
    "products.recipePreview",
    "products.view",
    "settings.get",
    "shell.badges",
    "shell.clock",
    "shop.get",
    "stock.moveForm",
    "stock.restock",
    "stock.stats",
    "storage.health",
    "tour.state",
    "undo.state",
    "update.check",
    "update.state",
    "workspaces.list",
    "workspaces.overview",
};

// Views that keep what they derive while they answer (the parties list saves the
// customer numbers it gives); they answer whether that save lands or not.
// The plans view saves the instalments it repairs.
const std::set<std::string, std::less<>> kViewsThatSave = {"accounting.parties", "accounting.plans"};

TEST_F(ProgramOps, EveryOperationIsListedAsChangingOrLeavingTheStore) {
  // Only its registry is used: the names in both lists are compared with what the host and the
  // modules registered.
  Program p;
  std::set<std::string, std::less<>> changing;
  for (const auto& c : changingOperations()) {
    // insert reports false for a name already there, which catches a row entered twice.
    EXPECT_TRUE(changing.insert(c.name).second) << c.name << " twice";
    EXPECT_TRUE(p.registry.has(c.name)) << c.name << " is not registered";
    EXPECT_FALSE(kLeaveTheStore.contains(c.name)) << c.name << " in both lists";
  }
  for (const auto& name : kLeaveTheStore) EXPECT_TRUE(p.registry.has(name)) << name << " is not registered";
  // The write test skips the comparison for these views while looping over the other list, so a
  // name missing there would have no effect.
  for (const auto& name : kViewsThatSave) EXPECT_TRUE(kLeaveTheStore.contains(name)) << name;
  // A new operation must be put in one list, so none escapes the table below.
  for (const auto& name : p.registry.names())
    EXPECT_TRUE(changing.contains(name) || kLeaveTheStore.contains(name)) << name << " is in neither list";
}

// What the list of operations that leave the store says, checked: none of them, called on
// the small workspace, changes a text.
TEST_F(ProgramOps, TheOperationsListedAsLeavingTheStoreWriteNothing) {
  for (const auto& name : kLeaveTheStore) {
    // A fresh Program for each name, so that an operation that does write cannot spoil the
    // snapshot of the next.
    Program p;
    auto texts = p.texts();
    // One general body serves the whole list, and fields an operation does not know do no harm.
    // The reply is not checked, because some operations may refuse such a body; only the stored
    // texts count here.
    p.call(name, {{"id", "rice"}, {"productId", "rice"}, {"name", "Sara"}, {"q", "ri"}});
    if (kViewsThatSave.contains(name)) continue;
    // errors.log passes as well, although it writes, because texts() leaves the error log out.
    EXPECT_TRUE(p.texts() == texts) << name << " wrote";
  }
}

// Each changing operation succeeds on the healthy store; with every commit failing (the
// disk full, or any other refusal) it answers ok:false and leaves the data and the undo
// stack exactly as they were; a full disk is named in its reply.
TEST_F(ProgramOps, AFailedCommitChangesNothingAndLeavesNoUndoStep) {
  for (const auto& c : changingOperations()) {
    SCOPED_TRACE(c.name);
    {
      // Proves first that the body works. Without this run, a body refused for its own sake would
      // also answer ok:false below and look like a handled write failure.
      Program healthy;
      if (c.prepare) c.prepare(healthy);
      JsonObject r = healthy.call(c.name, c.body(healthy));
      EXPECT_TRUE(r.at("ok").as_bool()) << "the body must work: " << jsonString(r, "error");
    }
    // Both failures run on new Programs, as the marker that a full disk leaves would disturb the
    // other comparison.
    for (auto failure : {store::WriteFailure::Error, store::WriteFailure::Quota}) {
      const bool quota = failure == store::WriteFailure::Quota;
      SCOPED_TRACE(quota ? "disk full" : "refused");
      Program p;
      // One undoable change first, so that a stray step or a lost one shows in the state.
      ASSERT_TRUE(p.call("stock.in", {{"productId", "tea"}, {"qty", 1}, {"jalaliDate", today()}}).at("ok").as_bool());
      // Preparation and body come before the snapshot and before writes start to fail: they write
      // and look up records themselves, and their changes belong to the "before" state.
      if (c.prepare) c.prepare(p);
      JsonObject body = c.body(p);
      auto texts = p.texts();
      std::string state = p.undoState();
      // From here on commits are refused, so whatever differs in the texts afterwards was written
      // past the failed batch.
      p.store().failWritesForTest(failure);
      JsonObject r = p.call(c.name, body);
      EXPECT_FALSE(r.at("ok").as_bool());
      // For a plain refusal some message is enough; the exact wording is checked for the full disk
      // only.
      EXPECT_FALSE(std::string(jsonString(r, "error")).empty());
      auto after = p.texts();
      if (quota) {
        EXPECT_EQ(jsonString(r, "error"), i18n::t("storage.saveFailedQuota"));
        // The marker is the one trace a full disk may leave. It is stored although the data could
        // not be, so it is taken out before comparing.
        std::erase_if(after, [](const auto& kv) { return kv.first == store::kQuotaMarkerKey; });
      }
      EXPECT_TRUE(after == texts) << "the data changed";
      // The state holds the count, the counter and the last push time, so a step pushed and
      // dropped again would show too. workspaces.switch, which empties the stack when it succeeds,
      // must leave it alone when its commit fails.
      EXPECT_EQ(p.undoState(), state);
      // With writes allowed again, a push or a clearing that was only held back would surface in
      // the second look at the state.
      p.store().failWritesForTest(store::WriteFailure::None);
      EXPECT_EQ(p.undoState(), state) << "nothing waits for a later commit";
    }
  }
}

// A team viewer changes no workspace and repairs nothing.
TEST_F(ProgramOps, ViewersAreRefusedTheWorkspaceOperationsAndTheRepairs) {
  const std::vector<std::pair<std::string, JsonObject>> cases = {
      {"workspaces.create", {{"name", "Third"}}},
      {"workspaces.delete", {{"id", kSecond}}},
      {"workspaces.switch", {{"id", kSecond}}},
      {"health.fixStock", {{"key", "Flour|Golestan|Food|kg"}}},
      {"health.fixNos", {}},
  };
  for (const auto& [name, body] : cases) {
    Program p;
    // The role is written straight into the store, before the snapshot, so it is part of both
    // sides of the comparison.
    ASSERT_TRUE(p.store().writeJson(locks::kTeamRoleKey, "viewer"));
    auto texts = p.texts();
    JsonObject r = p.call(name, body);
    EXPECT_FALSE(r.at("ok").as_bool()) << name;
    EXPECT_EQ(jsonString(r, "error"), i18n::t("role.viewerBlock")) << name;
    // The repairs would have had work to do, with flour below zero and Reza without a number, so
    // unchanged texts mean the refusal came before the write.
    EXPECT_TRUE(p.texts() == texts) << name;
  }
}

// A full disk is named in the reply of whatever operation hit it, and the health the
// banner reads says so until a write lands again, however small the data.
TEST_F(ProgramOps, AFullDiskIsToldInTheReplyAndByTheHealthUntilAWriteLands) {
  // One Program serves the whole test, because the health flag has to be followed from the failure
  // to the first write that lands.
  Program p;
  // Writes from four different areas, to show that the message does not depend on the operation
  // that met the full disk.
  const std::vector<std::pair<std::string, JsonObject>> writes = {
      {"stock.in", {{"productId", "rice"}, {"qty", 1}, {"jalaliDate", today()}}},
      {"accounting.createAccount", {{"name", "Safe"}}},
      {"prefs.set", {{"key", "veldo:ui:menuCollapsed"}, {"value", true}}},
      {"workspaces.create", {{"name", "Third"}}},
  };
  p.store().failWritesForTest(store::WriteFailure::Quota);
  for (const auto& [name, body] : writes) {
    JsonObject r = p.call(name, body);
    EXPECT_FALSE(r.at("ok").as_bool()) << name;
    EXPECT_EQ(jsonString(r, "error"), i18n::t("storage.saveFailedQuota")) << name;
    // Besides the text for the user, the reply carries a fixed word that does not change with the
    // language.
    EXPECT_EQ(jsonString(r, "storage"), "quota") << name;
  }
  // A refusal that wrote nothing keeps its own message.
  JsonObject refused = p.call("stock.in", {{"productId", "nothing"}, {"qty", 1}, {"jalaliDate", today()}});
  // The disk still counts as full here. The product does not exist, so the operation refuses
  // before it tries to write, and the reply must not blame the storage.
  EXPECT_EQ(jsonString(refused, "error"), i18n::t("errors.pickProduct"));
  EXPECT_FALSE(refused.contains("storage"));

  auto health = p.call("storage.health").at("health").as_object();
  EXPECT_TRUE(health.at("quota").as_bool());
  // The two flags are separate: `quota` comes from the write that failed, and the fixture's data
  // is far too small to count as strained.
  EXPECT_FALSE(health.at("strained").as_bool());

  // Changes the kind of failure without letting a write land in between.
  p.store().failWritesForTest(store::WriteFailure::Error);
  JsonObject other = p.call("stock.in", {{"productId", "rice"}, {"qty", 1}, {"jalaliDate", today()}});
  EXPECT_NE(jsonString(other, "error"), i18n::t("storage.saveFailedQuota")) << "only a full disk is called one";

  p.store().failWritesForTest(store::WriteFailure::None);
  ASSERT_TRUE(p.call("stock.in", {{"productId", "rice"}, {"qty", 1}, {"jalaliDate", today()}}).at("ok").as_bool());
  // The entry just above was the first write to land, and that alone takes the flag back.
  EXPECT_FALSE(p.call("storage.health").at("health").at("quota").as_bool());
}

// No undo reaches back past a move between workspaces: the move clears the stack, so the
// units and the records of both sides stay as the move left them.
TEST_F(ProgramOps, AMoveBetweenWorkspacesCannotBeHalfUndone) {
  Program p;
  // Brings rice to 10 + 3 = 13 and leaves one step on the stack, which is the step the move has to
  // clear.
  auto in = p.call("stock.in", {{"productId", "rice"}, {"qty", 3}, {"jalaliDate", today()}});
  ASSERT_TRUE(in.at("ok").as_bool());
  ASSERT_EQ(p.ctx->undo->size(), 1u);
  JsonObject move =
      p.call("stock.move",
             {{"sourceId", "main"}, {"targetId", kSecond}, {"productId", "rice"}, {"qty", 2}, {"jalaliDate", today()}});
  ASSERT_TRUE(move.at("ok").as_bool()) << jsonString(move, "error");
  // 13 - 2 = 11 in the source. Each side also gets one record of the move, counted by movesIn.
  EXPECT_DOUBLE_EQ(p.stockOf("main", "rice"), 11);
  ASSERT_EQ(p.movesIn("main"), 1u);
  ASSERT_EQ(p.movesIn(kSecond), 1u);
  std::string moved;
  // The target held no products, so the first one found is the one the move made there. Its id is
  // read from the store and not assumed to be "rice"; returning false stops after it.
  p.store().forEachRecordText(store::workspaceKey(kSecond, "products"), [&](std::string_view id, std::string_view) {
    moved = std::string(id);
    return false;
  });
  EXPECT_DOUBLE_EQ(p.stockOf(kSecond, moved), 2);

  // Compared as a whole text: the counter and the last push time are back at 0 too, so the stack
  // is reset and not merely emptied.
  EXPECT_EQ(p.undoState(), R"({"ok":true,"count":0,"counter":0,"lastPushAt":0})");
  JsonObject undo = p.call("undo.run");
  EXPECT_EQ(jsonString(undo, "error"), i18n::t("undo.nothing"));
  // 11 + 2 = 13, the same total as before the move. Undoing the earlier entry now would have taken
  // 3 units from the source, although 2 of the 13 had already left.
  EXPECT_DOUBLE_EQ(p.stockOf("main", "rice") + p.stockOf(kSecond, moved), 13) << "no unit made or lost";
  EXPECT_EQ(p.movesIn("main"), 1u);
  EXPECT_EQ(p.movesIn(kSecond), 1u);

  // Changes after the move are undoable again, and their undo stops at the move.
  ASSERT_TRUE(p.call("stock.out", {{"productId", "rice"}, {"qty", 1}, {"jalaliDate", today()}}).at("ok").as_bool());
  EXPECT_TRUE(p.call("undo.run").at("ok").as_bool());
  // The sale took rice from 11 to 10 and its undo brings it back to 11, the figure the move left,
  // not to 10 + 3.
  EXPECT_DOUBLE_EQ(p.stockOf("main", "rice"), 11);
  EXPECT_EQ(p.movesIn("main"), 1u);
  // That sale was the only step pushed since the move, so a second undo finds an empty stack.
  EXPECT_EQ(jsonString(p.call("undo.run"), "error"), i18n::t("undo.nothing"));
}

// A page load and a workspace switch start with nothing to undo.
TEST_F(ProgramOps, AReloadOrASwitchEmptiesTheStack) {
  const std::vector<std::pair<std::string, JsonObject>> cases = {
      {"app.boot", {}},
      {"workspaces.switch", {{"id", kSecond}}},
      {"workspaces.delete", {{"id", kSecond}}},
  };
  for (const auto& [name, body] : cases) {
    // A new Program for each case, since deleting a workspace or switching to it changes what the
    // next case would start from.
    Program p;
    ASSERT_TRUE(p.call("stock.in", {{"productId", "rice"}, {"qty", 1}, {"jalaliDate", today()}}).at("ok").as_bool());
    ASSERT_EQ(p.ctx->undo->size(), 1u);
    ASSERT_TRUE(p.call(name, body).at("ok").as_bool()) << name;
    // The context keeps the stack in memory, so the same Program can look at it before and after
    // the call.
    EXPECT_EQ(p.ctx->undo->size(), 0u) << name;
    EXPECT_EQ(jsonString(p.call("undo.run"), "error"), i18n::t("undo.nothing")) << name;
    // 10 + 1 = 11 stays: emptying the stack forgets the steps and does not revert them. "main" is
    // named outright because after the switch it is no longer the current workspace.
    EXPECT_DOUBLE_EQ(p.stockOf("main", "rice"), 11) << name;
  }
}

// A toast's undo takes back its own change only while it is the newest.
TEST_F(ProgramOps, AnOlderToastsUndoIsRefused) {
  Program p;
  ASSERT_TRUE(p.call("stock.in", {{"productId", "rice"}, {"qty", 1}, {"jalaliDate", today()}}).at("ok").as_bool());
  // The push time identifies a change: a toast keeps it and sends it back as "at", and the undo
  // goes through only if it still belongs to the newest step.
  std::int64_t firstAt = p.ctx->undo->lastPushAt();
  ASSERT_TRUE(p.call("stock.out", {{"productId", "tea"}, {"qty", 1}, {"jalaliDate", today()}}).at("ok").as_bool());
  std::int64_t secondAt = p.ctx->undo->lastPushAt();
  // The test clock stands still, so the later stamp cannot come from time passing. Two changes
  // within one millisecond must still get different, rising stamps, or "at" could not tell them
  // apart.
  ASSERT_GT(secondAt, firstAt);

  JsonObject stale = p.call("undo.run", {{"at", firstAt}});
  EXPECT_EQ(jsonString(stale, "error"), i18n::t("undo.notNewest"));
  // The tea sale took 20 to 19. Running the newest step for the older toast would have put it back
  // to 20.
  EXPECT_DOUBLE_EQ(p.stockOf("main", "tea"), 19) << "the later sale stays";
  EXPECT_TRUE(p.call("undo.run", {{"at", secondAt}}).at("ok").as_bool());
  EXPECT_DOUBLE_EQ(p.stockOf("main", "tea"), 20);
  // The same stamp that was refused above is accepted once the tea sale is off the stack, and rice
  // goes from 11 back to 10.
  EXPECT_TRUE(p.call("undo.run", {{"at", firstAt}}).at("ok").as_bool()) << "now it is the newest";
  EXPECT_DOUBLE_EQ(p.stockOf("main", "rice"), 10);
}

}  // namespace
}  // namespace veldo::api

namespace veldo::api {
namespace {
namespace digits {

// A Latin digit, or the Latin percent sign where Persian writes "٪".
bool hasLatinDigit(std::string_view s) {
  // Looking at single bytes is enough in UTF-8: the bytes of a Persian digit or of "٪" all lie
  // above the ASCII range, so they cannot match '0' to '9' or '%'.
  return std::any_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '%'; });
}

// A key whose text is drawn as it comes: the formatted forms ("…Text"), dates, labels and
// headings. Stored values, ids, codes, phones and names the user typed are not.
bool shownKey(std::string_view key) {
  static const std::set<std::string, std::less<>> shown = {"date",      "lastActivity", "lastPurchase", "birthDate",
                                                           "settleDue", "label",        "title",        "heading",
                                                           "sub",       "hint",         "badge"};
  // The length check keeps out a key that is just "Text": something must stand before the ending.
  // std::less<> lets the set be searched with a string_view without making a string.
  return (key.size() > 4 && key.ends_with("Text")) || shown.contains(key);
}

// Walks a reply to its leaves and notes the shown texts that contain a Latin digit. `key` is the
// nearest object key, and `path` grows on the way down, so a failure names the exact place, in the
// form view.field[2].other.
void collect(const Json& v, std::string_view key, std::string path, std::vector<std::string>& found) {
  if (v.is_object()) {
    // A child is judged by its own key; the key of the object around it no longer counts.
    for (const auto& [k, child] : v.as_object()) collect(child, k, path + "." + std::string(k), found);
  } else if (v.is_array()) {
    // Array elements have no key of their own and inherit the array's, so the strings in a "label"
    // array are checked as labels.
    for (std::size_t i = 0; i < v.as_array().size(); ++i)
      collect(v.as_array()[i], key, path + "[" + std::to_string(i) + "]", found);
  } else if (v.is_string() && shownKey(key) && hasLatinDigit(v.get_string()) &&
             path.find(".week.days[") == std::string::npos) {  // the week's days carry their stored date
    found.push_back(path + " = " + std::string(v.get_string()));
  }
}

}  // namespace digits

// In Persian every date, count and amount a view sends for display is in Persian digits:
// the parties' last activity and birthdays, the club's last purchases, the coupons'
// expiry and percentages, the drawer's dates and the counters beside headings.
TEST_F(ProgramOps, PersianViewsSendNoLatinDigitsForDisplay) {
  Program p;
  // These records add a birthday, an expiry and a percentage to the views. They are entered with
  // Latin digits, so a view that passed the stored text through unchanged would be caught.
  ASSERT_TRUE(p.call("accounting.setBirthDate", {{"name", "Sara"}, {"date", "1370/05/12"}}).at("ok").as_bool());
  ASSERT_TRUE(p.call("crm.couponAdd", {{"code", "OFF15"}, {"kind", "pct"}, {"value", "15"}, {"expires", "1420/01/01"}})
                  .at("ok")
                  .as_bool());
  // Must come after the Program is built, because its constructor sets English.
  i18n::setCurrentLang(i18n::Lang::fa);
  const std::vector<std::pair<std::string, JsonObject>> views = {
      {"accounting.parties", {}},
      {"accounting.accounts", {}},
      {"club.view", {}},
      {"club.member", {{"name", "Sara"}}},
      {"crm.coupons", {}},
      {"crm.stamps", {}},
      {"home.view", {}},
      {"inventory.view", {}},
      {"history.view", {}},
      {"history.outflows", {}},
      {"inventory.stockList", {}},
      {"inventory.drawer", {{"productId", "rice"}}},
      {"products.view", {}},
      {"stock.stats", {}},
      {"history.charts", {}},
      {"history.productReport", {{"productId", "rice"}}},
      {"history.productReport", {{"productId", "rice"}, {"which", "accounting"}}},
  };
  for (const auto& [name, body] : views) {
    JsonObject reply = p.call(name, body);
    // A refused view has next to nothing to show and would pass the digit check, so it has to
    // succeed first.
    EXPECT_TRUE(reply.at("ok").as_bool()) << name << ": " << jsonString(reply, "error");
    std::vector<std::string> found;
    // The reply itself has no key, so the walk starts with an empty one, which does not count as
    // shown; the view's name opens the path.
    digits::collect(reply, "", name, found);
    // Reported one by one without stopping, so a single run lists the offending texts of all the
    // views.
    for (const auto& f : found) ADD_FAILURE() << f;
  }
  // The language is shared by the whole process. No ASSERT stands between the switch to Persian
  // and this line, so a failed check cannot leave later tests in Persian.
  i18n::setCurrentLang(i18n::Lang::en);
}

}  // namespace
}  // namespace veldo::api
