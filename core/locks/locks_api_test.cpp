/*
 * Runs the lock operations through the registry, gate included, and checks both their replies and
 * what they leave in the store, the session and the event hub. The fixture registers the program's
 * modules once per test and builds a context on a test store; restart() reopens that store with a
 * new context, which is how the tests tell stored state from session state. Tests prepare PINs,
 * locks and roles either through the operations or by writing the store directly, when they need a
 * state the operations would refuse or alter. Clock and write failures are set by hand, so waits
 * and disk errors need no real time or disk.
 */
#include "core/locks/locks_api.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/access.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/pin_digest.hpp"
#include "core/locks/session.hpp"
#include "core/store/test_support.hpp"
#include "host/wiring.hpp"

namespace veldo::locks {
namespace {

using store::testing::kTestMs;

// The program's operations behind the lock gate, on one context as the running program
// has; reopen() is a restart.
class LocksApiTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Few rounds keep the many PIN checks quick. The number shows up in the stored text, where a
    // later test looks for it, and TearDown has to set it back because it is not held by the
    // fixture.
    setPinIterationsForTest(1000);
    // Some tests compare whole English sentences, so the language must not depend on what ran
    // before.
    i18n::setCurrentLang(i18n::Lang::en);
    host::registerModules(registry_);
    // Stand-ins for the host's operation and for a feature's changing one.
    registry_.add("desktop.info", [](api::Context&, const JsonObject&) { return api::ok(); });
    // Leaves a key behind, so a test can see in the store, and not just in the reply, whether the
    // gate stopped it.
    registry_.add("test.write", [](api::Context& ctx, const JsonObject&) {
      ctx.store.writeJson("veldo:test", 1);
      return api::ok();
    });
    restart();
  }
  void TearDown() override {
    // The context was built on the store, so it goes before the base class takes the store down.
    ctx_.reset();
    setPinIterationsForTest(0);
    StoreTest::TearDown();
  }
  void restart() {
    // The old context goes before the store is reopened beneath it. The new one starts with a
    // fresh session, so an existing PIN locks and opened tabs and sections are forgotten; events_
    // and seen_ carry on.
    ctx_.reset();
    reopen();
    ctx_ = std::make_unique<api::Context>(api::Context{store(), events_});
  }
  // The call takes the same way as one from the page, through the gate. The reply is returned by
  // value, so a test must keep it in a variable before it holds references into it.
  JsonObject call(std::string_view name, const JsonObject& body = {}) {
    return registry_.call(*ctx_, name, body).as_object();
  }
  static bool ok(const JsonObject& reply) { return reply.at("ok").as_bool(); }
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }
  static std::string t(std::string_view key) { return i18n::t(key); }
  // A PIN stored as the security tab would, with the tab left closed as after a start.
  std::string givePin(std::string_view pin = "1111") {
    // Going past locks.setPin matters: that operation would leave the session's security tab open.
    // The returned text is the recovery code; on failure the test is marked failed and goes on
    // with an empty one.
    auto code = storePin(store(), pin);
    EXPECT_TRUE(code);
    return code.value_or("");
  }
  bool locked() { return call("locks.state").at("locked").as_bool(); }
  std::vector<std::string> lockEvents() {
    std::vector<std::string> out;
    for (const auto& e : events_.waitAfter(seen_, 0)) {
      // Moves past events of other names too, so the next call returns just the lock events that
      // came after this one.
      seen_ = e.seq;
      if (e.name == "lock") out.push_back(e.data);
    }
    return out;
  }

  api::Registry registry_;
  api::EventHub events_;
  std::unique_ptr<api::Context> ctx_;
  std::uint64_t seen_ = 0;
};

// Walks through a whole life of the lock: no PIN, locked at start, refused calls, unlocking, and
// locking again by a new page and by the button.
TEST_F(LocksApiTest, WhileLockedOnlyTheLockScreenAnswers) {
  EXPECT_FALSE(locked());  // no PIN: nothing locks
  EXPECT_TRUE(ok(call("locks.lock")));
  EXPECT_FALSE(locked());
  EXPECT_TRUE(ok(call("test.write")));
  // Takes away what the unlocked write left, so that the key's absence further down proves the
  // refused write did nothing.
  ASSERT_TRUE(store().removeKey("veldo:test"));

  givePin("1111");
  restart();  // a PIN exists at start: locked
  EXPECT_TRUE(locked());
  for (const char* name : {"app.boot", "i18n.catalog", "settings.get", "desktop.info", "shell.clock", "locks.state"})
    EXPECT_TRUE(ok(call(name))) << name;
  EXPECT_TRUE(ok(call("errors.log", JsonObject{{"source", "render"}, {"message", "x"}})));
  // The right PIN is sent along and still does not help: the gate answers before the operation
  // reads its body. Even locks.lock and locks.openSection are refused, as they are not on the open
  // list.
  for (const char* name : {"test.write", "prefs.get", "workspaces.list", "undo.run", "locks.lock", "locks.setPin",
                           "locks.clearPin", "locks.security.open", "locks.exitSeller", "locks.openSection"}) {
    auto reply = call(name, JsonObject{{"pin", "1111"}});
    EXPECT_FALSE(ok(reply)) << name;
    EXPECT_EQ(error(reply), t("pin.enter")) << name;
    EXPECT_EQ(reply.at("locked"), Json(true)) << name;
  }
  EXPECT_FALSE(store().has("veldo:test"));
  EXPECT_TRUE(hasPin(store()));

  EXPECT_EQ(error(call("locks.unlock", JsonObject{{"pin", "2222"}})), t("pin.wrong"));
  EXPECT_TRUE(locked());
  // The blanks around the PIN are dropped before it is compared.
  auto reply = call("locks.unlock", JsonObject{{"pin", " 1111 "}});
  ASSERT_TRUE(ok(reply)) << error(reply);
  EXPECT_EQ(reply.at("locked"), Json(false));
  EXPECT_TRUE(ok(call("test.write")));
  EXPECT_TRUE(ok(call("workspaces.list")));
  // One event for everything so far: locking without a PIN, starting locked, refused calls and the
  // wrong PIN announce nothing.
  EXPECT_EQ(lockEvents(), std::vector<std::string>{R"({"locked":false})"});

  // A new or reloaded page locks again; so does the lock button.
  EXPECT_TRUE(ok(call("app.boot")));
  EXPECT_TRUE(locked());
  EXPECT_FALSE(ok(call("test.write")));
  ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));
  EXPECT_EQ(call("locks.lock").at("locked"), Json(true));
  // In order: the lock by app.boot, the unlock, and the lock by locks.lock.
  EXPECT_EQ(lockEvents(),
            (std::vector<std::string>{R"({"locked":true})", R"({"locked":false})", R"({"locked":true})"}));
}

TEST_F(LocksApiTest, NewPinRulesAndTheCheckOfWhatWasStored) {
  struct Case {
    const char* pin;
    const char* confirm;
    const char* error;  // nullptr: stored
  };
  // pin.short stands for a wrong form of other kinds too: five digits and a letter among four
  // characters get it as well. Only 1234 against 1235 has two well-formed halves and so reaches
  // the comparison.
  for (const Case& c :
       {Case{"123", "123", "pin.short"}, Case{"12345", "12345", "pin.short"}, Case{"12a4", "12a4", "pin.short"},
        Case{"1234", "1235", "pin.mismatch"}, Case{"", "", "pin.short"}}) {
    auto reply = call("locks.setPin", JsonObject{{"pin", c.pin}, {"confirm", c.confirm}});
    EXPECT_EQ(error(reply), t(c.error)) << c.pin;
  }
  EXPECT_FALSE(store().has(kPinKey));

  // Typed with Persian digits, confirmed with ASCII ones: the same PIN.
  auto reply = call("locks.setPin", JsonObject{{"pin", "۱۲۳۴"}, {"confirm", "1234"}});
  ASSERT_TRUE(ok(reply)) << error(reply);
  // Sixteen characters, which the recovery test relies on when it cuts a code into four groups of
  // four.
  EXPECT_EQ(jsonString(reply, "recoveryCode").size(), 16u);
  std::string first = readText(kPinKey);
  // rfind with position 0 can match at the very start alone, so the result 0 means "begins with".
  // The 1000 is the count given in SetUp.
  EXPECT_EQ(first.rfind("pbkdf2-sha256$1000$", 0), 0u);
  EXPECT_EQ(readText(kRecoveryKey).rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_FALSE(locked());  // setting a PIN does not lock the page that set it
  EXPECT_TRUE(call("locks.state").at("securityOpen").as_bool());

  // Accepted without opening the security tab, because the first locks.setPin left it open in this
  // session.
  ASSERT_TRUE(ok(call("locks.setPin", JsonObject{{"pin", "1234"}, {"confirm", "1234"}})));
  EXPECT_NE(readText(kPinKey), first);  // salted: the same PIN stores differently

  ASSERT_TRUE(ok(call("locks.lock")));
  // A longer and a shorter entry that share the PIN's first digits are both wrong. Two wrong
  // entries start no wait, so the right PIN is accepted straight after.
  EXPECT_EQ(error(call("locks.unlock", JsonObject{{"pin", "12345"}})), t("pin.wrong"));
  EXPECT_EQ(error(call("locks.unlock", JsonObject{{"pin", "123"}})), t("pin.wrong"));
  EXPECT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1234"}})));
}

// The key being present is not enough: hasPin looks at the form of the stored text, and a text it
// does not accept counts as no PIN at all.
TEST_F(LocksApiTest, AnOldUnsaltedDigestIsNoPin) {
  // A bare unsalted SHA-256 of a prefix and the PIN, as older installations kept it.
  unsigned char raw[SHA256_DIGEST_LENGTH];
  std::string_view typed = "qirum-lok:1234";
  SHA256(reinterpret_cast<const unsigned char*>(typed.data()), typed.size(), raw);
  std::string old;
  for (unsigned char c : raw) {
    // Two hex digits per byte, high half first: 0xAB gives index 10 and then 11, so "ab". The 32
    // bytes become 64 characters.
    old += "0123456789abcdef"[c >> 4];
    old += "0123456789abcdef"[c & 15];
  }
  // Both PINs get the same digest, so the app PIN and the sections PIN are shown to follow the
  // same rule.
  ASSERT_TRUE(store().writeText(kPinKey, old));
  ASSERT_TRUE(store().writeText(kSectionPinKey, old));
  restart();
  EXPECT_FALSE(hasPin(store()));
  EXPECT_FALSE(checkPin(store(), "1234"));
  EXPECT_FALSE(checkSectionPin(store(), "1234"));
  EXPECT_FALSE(locked());  // nothing could ever open it, so it locks nothing either
  EXPECT_FALSE(call("locks.state").at("hasSectionPin").as_bool());
}

TEST_F(LocksApiTest, RecoveryCodeIsReadLenientlyAndClearsThePin) {
  // Four ways of typing the same code: in lower case, with blanks and a line break around it, in
  // groups split by spaces, and in lower-case groups split by dashes. ABCDEFGH... in the last form
  // begins abcd-efgh.
  auto variant = [](std::string code, int form) {
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    switch (form) {
      case 0: return lower;
      case 1: return "  " + code + " \n";
      case 2: return code.substr(0, 4) + " " + code.substr(4, 4) + " " + code.substr(8, 4) + " " + code.substr(12);
      default: return lower.substr(0, 4) + "-" + lower.substr(4, 4) + "-" + lower.substr(8, 4) + "-" + lower.substr(12);
    }
  };
  // The code clears the PIN, so each round has to store a new one. A round adds a single wrong
  // entry, so four rounds stay below the fifth, which would start a wait.
  for (int form = 0; form < 4; ++form) {
    std::string code = givePin("1111");
    restart();
    ASSERT_TRUE(locked());
    std::string wrong = code;
    // Picks a letter that surely differs from the first one, so the code is wrong by exactly one
    // character.
    wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
    auto reply = call("locks.recover", JsonObject{{"code", wrong}});
    EXPECT_EQ(error(reply), t("pin.recoveryWrong"));
    EXPECT_TRUE(locked());

    reply = call("locks.recover", JsonObject{{"code", variant(code, form)}});
    ASSERT_TRUE(ok(reply)) << form << " " << error(reply);
    EXPECT_FALSE(locked());
    EXPECT_FALSE(store().has(kPinKey));
    EXPECT_FALSE(store().has(kRecoveryKey));
  }

  // A fresh code voids the old one.
  std::string old = givePin("1111");
  // The page is still unlocked from the last recovery, but the tab must be opened because a PIN
  // exists again.
  ASSERT_TRUE(ok(call("locks.security.open", JsonObject{{"pin", "1111"}})));
  auto renewed = call("locks.newRecovery");
  ASSERT_TRUE(ok(renewed));
  // Asks the check directly, past checkEntry, so the old code is shown to be void in itself and
  // not just refused by a wait.
  EXPECT_FALSE(checkRecoveryCode(store(), old));
  EXPECT_TRUE(checkRecoveryCode(store(), jsonString(renewed, "recoveryCode")));
}

// Follows the count through the different entry points: four wrong entries are free, the fifth
// costs one second, the sixth two, and a right one starts over.
TEST_F(LocksApiTest, WrongEntriesWaitLongerAndTheCountSurvivesARestart) {
  givePin("1111");
  ASSERT_TRUE(storeSectionPin(store(), "2222"));
  // The section has to be locked, or locks.openSection would not look at the PIN at all.
  ASSERT_TRUE(setLock(store(), "products", true));
  restart();
  // App PIN, recovery code, sections PIN and the security tab share the counter.
  const std::pair<const char*, JsonObject> wrongs[] = {
      {"locks.unlock", {{"pin", "0000"}}},
      {"locks.recover", {{"code", "0000000000000000"}}},
      {"locks.unlock", {{"pin", "0000"}}},
      {"locks.unlock", {{"pin", "2222"}}},  // the sections PIN does not open the app
  };
  for (const auto& [name, body] : wrongs) EXPECT_EQ(call(name, body).at("waitSeconds"), Json(0)) << name;
  ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));  // a right one resets
  // The app PIN is a wrong entry here because a sections PIN exists. These four and the one below
  // make five in a row, spread over two operations.
  for (int i = 0; i < 4; ++i) call("locks.openSection", JsonObject{{"section", "products"}, {"pin", "1111"}});
  auto fifth = call("locks.security.open", JsonObject{{"pin", "0000"}});
  EXPECT_EQ(error(fifth), t("pin.wrong"));
  EXPECT_EQ(fifth.at("waitSeconds"), Json(1));

  // During the wait even the right PIN is refused unchecked.
  auto waiting = call("locks.security.open", JsonObject{{"pin", "1111"}});
  EXPECT_EQ(error(waiting), "Too many wrong tries. Try again in 1 seconds.");
  EXPECT_EQ(call("locks.state").at("waitSeconds"), Json(1));
  // The first wait is over at exactly this moment, so the next entry is checked, found wrong and
  // counted as the sixth: the wait doubles to two seconds.
  setTime(kTestMs + 1000);
  EXPECT_EQ(call("locks.openSection", JsonObject{{"section", "products"}, {"pin", "9999"}}).at("waitSeconds"), Json(2));

  restart();  // the count and its time are stored
  ASSERT_TRUE(locked());
  // The right PIN is refused with the same two seconds left, so neither the count nor the time of
  // the last wrong entry was lost with the old session.
  EXPECT_EQ(call("locks.unlock", JsonObject{{"pin", "1111"}}).at("waitSeconds"), Json(2));
  EXPECT_TRUE(locked());
  // The sixth wrong entry fell at +1000 and its wait is 2000, so +3000 is the first moment at
  // which the PIN is checked again.
  setTime(kTestMs + 3000);
  ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));
  EXPECT_FALSE(store().has(kPinFailsKey));
  // Had the count only been paused, this would be the seventh wrong entry with a wait of its own;
  // 0 shows that it counts as the first.
  EXPECT_EQ(call("locks.security.open", JsonObject{{"pin", "0000"}}).at("waitSeconds"), Json(0));
}

TEST_F(LocksApiTest, AFailingDiskDoesNotGiveFreeTries) {
  givePin("1111");
  restart();
  store().failWritesForTest(store::WriteFailure::Error);
  // None of these five counts can be written, yet the next entry has to wait, so the count must
  // also be held outside the disk.
  for (int i = 0; i < 5; ++i) call("locks.unlock", JsonObject{{"pin", "0000"}});
  EXPECT_EQ(error(call("locks.unlock", JsonObject{{"pin", "1111"}})), "Too many wrong tries. Try again in 1 seconds.");
  store().failWritesForTest(store::WriteFailure::None);
}

// The wait is 1000 ms doubled for each wrong entry after the fifth, capped at 900000, less the
// time gone by. Count 10 gives 32000, and after 31000 there are 1000 left. Count 14 gives 512000;
// count 15 would give 1024000 and is cut to 900000. Count 500 shows that the doubling does not
// overflow.
TEST(LockBackoff, WaitsDoubleFromTheFifthWrongEntryUpToFifteenMinutes) {
  struct Case {
    int count;
    std::int64_t sinceLastMs;
    std::int64_t waitMs;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{4, 0, 0}, Case{5, 0, 1000}, Case{5, 400, 600}, Case{5, 1000, 0}, Case{6, 0, 2000},
        Case{10, 31000, 1000}, Case{14, 0, 512000}, Case{15, 0, 900000}, Case{500, 0, 900000}, Case{500, 900000, 0},
        Case{6, -3600000, 2000}}) {  // a clock set back waits no longer than the wait
    // The last entry's time is arbitrary, as the result depends on the distance to it.
    PinFails f{c.count, 1'000'000'000};
    EXPECT_EQ(backoffWaitMs(f, f.lastAt + c.sinceLastMs), c.waitMs) << c.count << " +" << c.sinceLastMs;
  }
  // Rounded up, so a wait of 600 ms is shown as 1 second and 0 means that there is no wait.
  EXPECT_EQ(waitSecondsOf(600), 1);
  EXPECT_EQ(waitSecondsOf(2000), 2);
  EXPECT_EQ(waitSecondsOf(0), 0);
}

// A PIN without its recovery code, or the reverse, must not be left behind when writing fails.
TEST_F(LocksApiTest, StoringAPinIsAllOrNothing) {
  store().failWritesForTest(store::WriteFailure::Error);
  auto reply = call("locks.setPin", JsonObject{{"pin", "1234"}, {"confirm", "1234"}});
  EXPECT_EQ(error(reply), t("common.error"));
  store().failWritesForTest(store::WriteFailure::None);
  EXPECT_FALSE(store().has(kPinKey));
  EXPECT_FALSE(store().has(kRecoveryKey));
  EXPECT_FALSE(locked());
  // The failed try left neither a PIN nor a lock, so the same request goes through once the disk
  // works again.
  EXPECT_TRUE(ok(call("locks.setPin", JsonObject{{"pin", "1234"}, {"confirm", "1234"}})));
}

TEST_F(LocksApiTest, SecurityOperationsNeedTheTabOpenedWithTheAppPin) {
  // No PIN: always open.
  EXPECT_TRUE(call("locks.state").at("securityOpen").as_bool());
  // The 5 stored here is compared further down, to show that the refused change to 9 was not
  // written.
  EXPECT_TRUE(ok(call("locks.setAutoLock", JsonObject{{"minutes", 5}})));

  givePin("1111");
  restart();
  ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));
  EXPECT_FALSE(call("locks.state").at("securityOpen").as_bool());
  // The bodies are well formed, so the closed tab is the one reason left to refuse them.
  // locks.exitSeller is not in the list because it asks for the PIN itself.
  const std::pair<const char*, JsonObject> guarded[] = {
      {"locks.setPin", {{"pin", "2222"}, {"confirm", "2222"}}},
      {"locks.clearPin", {}},
      {"locks.newRecovery", {}},
      {"locks.setAutoLock", {{"minutes", 9}}},
      {"locks.setLock", {{"section", "products"}, {"on", true}}},
      {"locks.setSectionPin", {{"pin", "3333"}, {"confirm", "3333"}}},
      {"locks.clearSectionPin", {}},
      {"locks.enterSeller", {}},
  };
  for (const auto& [name, body] : guarded) EXPECT_EQ(error(call(name, body)), t("pin.enter")) << name;
  EXPECT_TRUE(hasPin(store()));
  // The replies alone would not show a change made before the refusal, so the store is asked too.
  EXPECT_EQ(readAutoLockMinutes(store()), 5);
  EXPECT_EQ(localRole(store()), "admin");

  EXPECT_EQ(error(call("locks.security.open", JsonObject{{"pin", "2222"}})), t("pin.wrong"));
  ASSERT_TRUE(ok(call("locks.security.open", JsonObject{{"pin", "1111"}})));
  EXPECT_TRUE(ok(call("locks.setAutoLock", JsonObject{{"minutes", 9}})));
  ASSERT_TRUE(ok(call("locks.security.close")));
  EXPECT_EQ(error(call("locks.setAutoLock", JsonObject{{"minutes", 9}})), t("pin.enter"));

  // Locking closes the tab as well.
  ASSERT_TRUE(ok(call("locks.security.open", JsonObject{{"pin", "1111"}})));
  ASSERT_TRUE(ok(call("locks.lock")));
  // Unlocking uses the same PIN as the tab but does not open it: the tab's flag was dropped with
  // the lock and needs its own entry.
  ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));
  EXPECT_EQ(error(call("locks.clearPin")), t("pin.enter"));
}

TEST_F(LocksApiTest, AutoLockMinutesAreClampedAndAnnounced) {
  struct Case {
    Json minutes;
    double stored;
  };
  // 180 is the upper bound and 0 the lower; fractions are kept, and a text or null ends as 0. Keep
  // 180 as the last row, since the event checked after the loop is the one it sends.
  for (const Case& c :
       {Case{500, 180}, Case{0.5, 0.5}, Case{45, 45}, Case{-3, 0}, Case{"12", 0}, Case{nullptr, 0}, Case{180, 180}}) {
    auto reply = call("locks.setAutoLock", JsonObject{{"minutes", c.minutes}});
    ASSERT_TRUE(ok(reply)) << toJsonText(c.minutes);
    EXPECT_EQ(reply.at("autoLockMin"), Json(c.stored)) << toJsonText(c.minutes);
    // The stored text is the number as JavaScript writes it, so 45 and not 45.0.
    EXPECT_EQ(readText(kAutoLockKey), jsNumberText(c.stored)) << toJsonText(c.minutes);
  }
  auto events = events_.waitAfter(0, 0);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().name, "pref");
  EXPECT_EQ(events.back().data, R"({"key":"veldo:ui:autoLockMin","value":180})");
}

// What a section shows, the one question every gated view asks.
TEST_F(LocksApiTest, SectionGateDecisions) {
  struct Case {
    const char* name;
    bool appPin;
    bool sectionsPin;
    bool locked;
    bool openAtFirst;
    const char* opensWith;  // the PIN that opens it; nullptr when it is open already
    const char* doesNotOpen;
  };
  for (const Case& c : {
           Case{"not locked", true, true, false, true, nullptr, nullptr},
           Case{"locked without PINs", false, false, true, true, nullptr, nullptr},
           Case{"locked with the app PIN", true, false, true, false, "1111", "2222"},
           Case{"locked with the sections PIN only", false, true, true, false, "2222", "1111"},
           Case{"with a sections PIN the app PIN does not open it", true, true, true, false, "2222", "1111"},
       }) {
    SCOPED_TRACE(c.name);
    // The rows share one store, so the PINs of the row before must go. The count of wrong entries
    // goes too, or the wrong PINs of several rows would add up.
    store().removeKey(kPinKey);
    store().removeKey(kSectionPinKey);
    store().removeKey(kPinFailsKey);
    if (c.appPin) givePin("1111");
    if (c.sectionsPin) {
      ASSERT_TRUE(storeSectionPin(store(), "2222"));
    }
    // Calls setLock directly, because locks.setLock refuses to lock while there is no PIN and one
    // row needs exactly that state.
    ASSERT_TRUE(setLock(store(), "inventory", c.locked));
    restart();
    // With the sections PIN alone the app itself is not locked, so there is nothing to unlock.
    if (c.appPin) {
      ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));
    }

    EXPECT_EQ(sectionOpen(*ctx_, "inventory"), c.openAtFirst);
    // refuseSection must agree with sectionOpen: it returns a refusal exactly when the section is
    // closed.
    EXPECT_EQ(refuseSection(*ctx_, "inventory").has_value(), !c.openAtFirst);
    if (c.doesNotOpen) {
      auto reply = call("locks.openSection", JsonObject{{"section", "inventory"}, {"pin", c.doesNotOpen}});
      EXPECT_EQ(error(reply), t("pin.wrong"));
      EXPECT_FALSE(sectionOpen(*ctx_, "inventory"));
    }
    if (c.opensWith) {
      auto reply = call("locks.openSection", JsonObject{{"section", "inventory"}, {"pin", c.opensWith}});
      ASSERT_TRUE(ok(reply)) << error(reply);
      EXPECT_EQ(reply.at("open"), Json(true));
      EXPECT_TRUE(sectionOpen(*ctx_, "inventory"));
      // Leaving the view closes it again; so does a new page.
      ASSERT_TRUE(ok(call("locks.closeSection", JsonObject{{"section", "inventory"}})));
      EXPECT_FALSE(sectionOpen(*ctx_, "inventory"));
      ASSERT_TRUE(ok(call("locks.openSection", JsonObject{{"section", "inventory"}, {"pin", c.opensWith}})));
      // Starting the page forgets the opened sections. Where an app PIN exists it locks the
      // program as well, so the unlock below shows that unlocking does not bring the section back.
      call("app.boot");
      if (c.appPin) {
        ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));
      }
      EXPECT_FALSE(sectionOpen(*ctx_, "inventory"));
    }
  }
  // With a sections PIN, it does not unlock the app.
  ASSERT_TRUE(ok(call("locks.lock")));
  // Uses the state of the last row, in which both PINs exist. Reordering the rows so that another
  // one ends the loop would break this.
  EXPECT_EQ(error(call("locks.unlock", JsonObject{{"pin", "2222"}})), t("pin.wrong"));
}

TEST_F(LocksApiTest, ALockedPageClosesItsTabs) {
  givePin("1111");
  // Written as raw text to get entries the operations would not produce: a value that is not true
  // or false and a name that is no section.
  ASSERT_TRUE(store().writeText(kLocksKey, R"({"accounting":true,"cheques":true,"staff":"yes","future":true})"));
  restart();
  ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));
  EXPECT_EQ(toJsonText(call("locks.state").at("locks")), R"({"accounting":true,"cheques":true})");

  // persons has no lock of its own; it is closed by accounting, which holds it. The refusal names
  // accounting, as that is the section to open.
  auto refused = refuseSection(*ctx_, "persons");
  ASSERT_TRUE(refused);
  EXPECT_EQ(toJsonText(*refused), toJsonText(JsonObject{{"ok", false},
                                                        {"error", t("locks.sectionLocked")},
                                                        {"sectionLocked", true},
                                                        {"section", "accounting"}}));
  ASSERT_TRUE(ok(call("locks.openSection", JsonObject{{"section", "accounting"}, {"pin", "1111"}})));
  EXPECT_TRUE(sectionOpen(*ctx_, "persons"));
  EXPECT_FALSE(sectionOpen(*ctx_, "cheques"));  // locked itself as well
  EXPECT_TRUE(sectionOpen(*ctx_, "staff"));     // "yes" is no lock
  EXPECT_TRUE(sectionOpen(*ctx_, "somewhere"));

  // Removing the app PIN keeps the locks stored; they close nothing without a PIN.
  ASSERT_TRUE(clearPin(store()));
  restart();
  EXPECT_TRUE(sectionOpen(*ctx_, "cheques"));
  EXPECT_TRUE(isLocked(store(), "cheques"));
  // The stored text is unchanged to the letter, so the entries that mean nothing here were not
  // dropped either.
  EXPECT_EQ(readText(kLocksKey), R"({"accounting":true,"cheques":true,"staff":"yes","future":true})");
}

TEST_F(LocksApiTest, SettingLocksAndTheSectionsPin) {
  // Without a third argument an empty PIN is sent, which counts as a wrong entry as soon as a
  // sections PIN exists.
  auto setLockOp = [&](const char* section, bool on, const char* pin = "") {
    return call("locks.setLock", JsonObject{{"section", section}, {"on", on}, {"pin", pin}});
  };
  EXPECT_EQ(error(setLockOp("inventory", true)), t("locks.needPin"));
  // Turning a lock off is allowed with no PIN at all, unlike turning it on.
  EXPECT_TRUE(ok(setLockOp("inventory", false)));
  EXPECT_EQ(error(setLockOp("hall", true)), t("errors.badRequest"));
  EXPECT_EQ(error(call("locks.setLock", JsonObject{{"section", "inventory"}, {"on", "yes"}})), t("errors.badRequest"));

  // A sections PIN alone is enough to lock; then every change needs it.
  ASSERT_TRUE(ok(call("locks.setSectionPin", JsonObject{{"pin", "2222"}, {"confirm", "2222"}})));
  EXPECT_EQ(error(setLockOp("inventory", true)), t("pin.wrong"));
  auto reply = setLockOp("inventory", true, "2222");
  ASSERT_TRUE(ok(reply)) << error(reply);
  EXPECT_EQ(toJsonText(reply.at("locks")), R"({"inventory":true})");
  EXPECT_EQ(error(setLockOp("inventory", false, "1111")), t("pin.wrong"));
  EXPECT_TRUE(isLocked(store(), "inventory"));

  // Changing or removing the sections PIN needs the current one.
  EXPECT_EQ(error(call("locks.setSectionPin", JsonObject{{"pin", "3333"}, {"confirm", "3333"}})), t("pin.wrong"));
  // The current PIN is right here; the refusal is about the new one, which is judged first.
  EXPECT_EQ(error(call("locks.setSectionPin", JsonObject{{"current", "2222"}, {"pin", "33"}, {"confirm", "33"}})),
            t("pin.short"));
  ASSERT_TRUE(ok(call("locks.setSectionPin", JsonObject{{"current", "2222"}, {"pin", "3333"}, {"confirm", "3333"}})));
  EXPECT_EQ(error(call("locks.clearSectionPin", JsonObject{{"current", ""}})), t("pin.wrong"));
  // The PIN replaced above is no longer accepted. A right entry follows before five wrong ones add
  // up, so no wait gets in the way.
  EXPECT_EQ(error(call("locks.clearSectionPin", JsonObject{{"current", "2222"}})), t("pin.wrong"));
  ASSERT_TRUE(ok(call("locks.clearSectionPin", JsonObject{{"current", "3333"}})));
  EXPECT_FALSE(store().has(kSectionPinKey));
  // Removing the PIN leaves the lock stored. It closes nothing for now but takes effect again with
  // the next PIN.
  EXPECT_TRUE(isLocked(store(), "inventory"));
}

TEST_F(LocksApiTest, LocalAndTeamRoles) {
  struct Case {
    const char* local;  // nullptr: absent
    const char* team;
    bool seller;
    bool viewer;
  };
  // The inner quotes belong to the stored JSON. A bare seller is not JSON and so makes no seller,
  // and unknown roles such as boss give no restriction. Either role can make a seller, while
  // viewer comes from the team role; the last row has both at once.
  for (const Case& c : {Case{nullptr, nullptr, false, false}, Case{"\"seller\"", nullptr, true, false},
                        Case{"\"admin\"", "\"seller\"", true, false}, Case{"\"boss\"", "\"member\"", false, false},
                        Case{"seller", nullptr, false, false},  // not JSON: admin
                        Case{nullptr, "\"viewer\"", false, true}, Case{"\"seller\"", "\"viewer\"", true, true}}) {
    // Both keys are removed first, since a null in the row means that the key is absent and not
    // that it keeps the earlier row's value.
    store().removeKey(kRoleKey);
    store().removeKey(kTeamRoleKey);
    if (c.local) store().writeText(kRoleKey, c.local);
    if (c.team) store().writeText(kTeamRoleKey, c.team);
    std::string label = std::string(c.local ? c.local : "-") + "/" + (c.team ? c.team : "-");
    EXPECT_EQ(isSeller(store()), c.seller) << label;
    EXPECT_EQ(isViewer(store()), c.viewer) << label;
    auto state = call("locks.state");
    EXPECT_EQ(state.at("seller"), Json(c.seller)) << label;
    EXPECT_EQ(state.at("viewer"), Json(c.viewer)) << label;
    EXPECT_EQ(refuseViewer(*ctx_).has_value(), c.viewer) << label;
  }
}

TEST_F(LocksApiTest, SellerModeEntryAndExit) {
  givePin("1111");
  restart();
  ASSERT_TRUE(ok(call("locks.unlock", JsonObject{{"pin", "1111"}})));
  ASSERT_TRUE(ok(call("locks.security.open", JsonObject{{"pin", "1111"}})));
  ASSERT_TRUE(ok(call("locks.enterSeller")));
  EXPECT_EQ(readText(kRoleKey), R"("seller")");
  EXPECT_TRUE(isSeller(store()));
  // The tab was open just before, so this shows that entering seller mode closed it.
  EXPECT_EQ(error(call("locks.setPin", JsonObject{{"pin", "2222"}, {"confirm", "2222"}})), t("pin.enter"));

  EXPECT_EQ(error(call("locks.exitSeller", JsonObject{{"pin", "2222"}})), t("pin.wrong"));
  // A missing PIN is treated like a wrong one, not like a request without a PIN.
  EXPECT_EQ(error(call("locks.exitSeller")), t("pin.wrong"));
  auto reply = call("locks.exitSeller", JsonObject{{"pin", "1111"}});
  ASSERT_TRUE(ok(reply));
  EXPECT_EQ(reply.at("seller"), Json(false));
  EXPECT_EQ(readText(kRoleKey), R"("admin")");

  // A team seller stays one: leaving changes nothing.
  ASSERT_TRUE(store().writeJson(kTeamRoleKey, "seller"));
  // The local role goes back to admin, but the team role still makes a seller, so the reply says
  // true while the state's role says admin.
  reply = call("locks.exitSeller", JsonObject{{"pin", "1111"}});
  ASSERT_TRUE(ok(reply));
  EXPECT_EQ(reply.at("seller"), Json(true));
  EXPECT_EQ(call("locks.state").at("role"), Json("admin"));
  EXPECT_TRUE(isSeller(store()));

  // A team viewer changes nothing, not even here.
  ASSERT_TRUE(store().writeJson(kTeamRoleKey, "viewer"));
  // Opens the tab so that the viewer's role is the one reason left to refuse. Opening it is itself
  // allowed to a viewer.
  ASSERT_TRUE(ok(call("locks.security.open", JsonObject{{"pin", "1111"}})));
  for (const char* name : {"locks.enterSeller", "locks.exitSeller", "locks.setPin", "locks.clearPin"})
    EXPECT_EQ(error(call(name, JsonObject{{"pin", "1111"}, {"confirm", "1111"}})), t("role.viewerBlock")) << name;
  EXPECT_EQ(localRole(store()), "admin");
  EXPECT_TRUE(hasPin(store()));
}

TEST_F(LocksApiTest, StateDescribesTheSectionsTree) {
  auto state = call("locks.state");
  ASSERT_TRUE(ok(state));
  // A reference into state, which therefore has to live to the end of the test.
  const JsonArray& tree = state.at("sections").as_array();
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].at("key"), Json("accounting"));
  EXPECT_EQ(tree[0].at("label"), Json(t("menu.accounting")));
  std::vector<std::string> tabs;
  for (const auto& tab : tree[0].at("children").as_array()) {
    tabs.emplace_back(tab.at("key").as_string());
    // A label that still begins with accounting. would be a message key with no translation found
    // for it.
    EXPECT_FALSE(std::string(tab.at("label").as_string()).starts_with("accounting.")) << tab.at("label");
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"persons", "accounts", "expenses", "cheques", "installs", "staff"}));
  EXPECT_EQ(tree[1].at("key"), Json("inventory"));
  EXPECT_TRUE(tree[2].at("children").as_array().empty());
  // From here on, the values of an empty store: no locks, the local role admin, no team role, no
  // automatic locking and no wait.
  EXPECT_EQ(toJsonText(state.at("locks")), "{}");
  EXPECT_EQ(state.at("role"), Json("admin"));
  EXPECT_EQ(state.at("teamRole"), Json(""));
  EXPECT_EQ(state.at("autoLockMin"), Json(0.0));
  EXPECT_EQ(state.at("waitSeconds"), Json(0));
}

}  // namespace
}  // namespace veldo::locks
