/*
 * These tests call the operations by name through a registry, the way requests reach them, then
 * check both the JSON reply and what ended up in the log. The fixture registers the operations
 * before each test and builds a new context over the test store for each call. Badge totals are
 * checked by giving menuBadges a list of sources directly, because the program's own list is
 * empty.
 */
#include "core/shell/shell_api.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/shell/menu_badges.hpp"
#include "core/store/test_support.hpp"

namespace veldo::shell {
namespace {

class ShellApiTest : public store::testing::StoreTest {
 protected:
  void SetUp() override {
    // This override replaces the base version, so the store fixture's own preparation has to be
    // called explicitly, before anything else.
    StoreTest::SetUp();
    registerShellApi(registry_);
  }
  // The body must be valid JSON, since the parse result is dereferenced unchecked, and the reply
  // must be an object, or as_object throws and the test fails.
  JsonObject call(std::string_view name, std::string_view body) {
    api::Context ctx{store(), events_};
    return registry_.call(ctx, name, *parseJsonText(body)).as_object();
  }
  // Returns a copy because callers pass a temporary reply, which a view would outlive.
  static std::string error(const JsonObject& reply) { return std::string(jsonString(reply, "error")); }

  api::Registry registry_;
  api::EventHub events_;
};

TEST_F(ShellApiTest, PageRenderFailuresAreLogged) {
  auto reply = call("errors.log", R"({"source":"render","message":"TypeError: x is undefined","stack":"at A\nat B"})");
  EXPECT_TRUE(reply.at("ok").as_bool());
  EXPECT_EQ(logged("render"), std::vector<std::string>{"TypeError: x is undefined"});
  auto entry = store::readErrorLog(store()).at(0).as_object();
  // Line breaks in a stack are stored as " | ", which keeps the stack on one line.
  EXPECT_EQ(jsonString(entry, "stack"), "at A | at B");

  EXPECT_TRUE(call("errors.log", R"({"source":"render","message":"Error: no stack"})").at("ok").as_bool());
  EXPECT_EQ(logged("render").size(), 2u);
}

// The value after "token=" is replaced in the logged entry, while the rest of the message stays
// readable: "console.warn token=abc" becomes "console.warn token=[redacted]".
TEST_F(ShellApiTest, PageCaptureSourcesAreLoggedAndSecretsRedacted) {
  for (const char* source : {"window.onerror", "unhandledrejection", "console.error", "console.warn"}) {
    JsonObject body{{"source", source}, {"message", std::string(source) + " token=abc"}};
    EXPECT_TRUE(call("errors.log", toJsonText(body)).at("ok").as_bool()) << source;
    EXPECT_EQ(logged(source), std::vector<std::string>{std::string(source) + " token=[redacted]"});
  }
}

TEST_F(ShellApiTest, TheCardReadsDownloadsAndClearsTheLog) {
  // The language is global to the process. Persian makes the digits in countText visible to the
  // test, and the last line sets English again for the tests that follow.
  i18n::setCurrentLang(i18n::Lang::fa);
  EXPECT_EQ(toJsonText(call("errors.read", "{}")), R"({"ok":true,"entries":[],"count":0,"countText":"۰","recent":[]})");
  // The delimiter j is needed because the text contains )" after "empty", which would end a plain
  // raw string early.
  EXPECT_EQ(toJsonText(call("errors.download", "{}")), R"j({"ok":true,"text":"(empty)"})j");

  // Seven entries are two more than the card lists, so "fail 1" and "fail 0" must be missing from
  // recent yet included in count and entries.
  for (int i = 0; i < 7; ++i) store::logError(store(), "sync", "fail " + std::to_string(i), std::string_view("at s"));
  auto read = call("errors.read", "{}");
  EXPECT_EQ(read.at("count").to_number<std::int64_t>(), 7);
  EXPECT_EQ(read.at("entries").as_array().size(), 7u);
  // The five newest, each one line without its stack.
  EXPECT_EQ(toJsonText(read.at("recent")),
            R"(["[2024-03-01T08:15:30.123Z] sync: fail 6","[2024-03-01T08:15:30.123Z] sync: fail 5",)"
            R"("[2024-03-01T08:15:30.123Z] sync: fail 4","[2024-03-01T08:15:30.123Z] sync: fail 3",)"
            R"("[2024-03-01T08:15:30.123Z] sync: fail 2"])");
  std::string text(jsonString(call("errors.download", "{}"), "text"));
  // The saved text, unlike the card's lines, keeps each stack, indented below its entry. The
  // closing "[" shows that the next entry follows without a blank line.
  EXPECT_TRUE(text.starts_with("[2024-03-01T08:15:30.123Z] sync: fail 6\n  stack: at s\n[")) << text;

  EXPECT_TRUE(call("errors.clear", "{}").at("ok").as_bool());
  EXPECT_EQ(call("errors.read", "{}").at("count").to_number<std::int64_t>(), 0);
  i18n::setCurrentLang(i18n::Lang::en);
}

// A wrong or missing source is forbidden; with an accepted source, a bad message or stack is a bad
// request.
TEST_F(ShellApiTest, ErrorLogRefusesCoreSourcesAndBadEntries) {
  const std::string forbidden = i18n::t("errors.forbidden");
  const std::string bad = i18n::t("errors.badRequest");
  struct Case {
    const char* body;
    // A reference, so the two message strings above must outlive the table.
    const std::string& error;
  } cases[] = {
      {R"({"source":"storage.corrupt","message":"fake"})", forbidden},
      {R"({"source":"Render","message":"fake"})", forbidden},
      {R"({"source":"console.log","message":"fake"})", forbidden},
      {R"({"source":"sync","message":"fake"})", forbidden},
      {R"({"source":1,"message":"fake"})", forbidden},
      {R"({"message":"fake"})", forbidden},
      {R"({"source":"render"})", bad},
      {R"({"source":"render","message":""})", bad},
      {R"({"source":"render","message":{"a":1}})", bad},
      {R"({"source":"render","message":"x","stack":5})", bad},
  };
  for (const auto& c : cases) EXPECT_EQ(error(call("errors.log", c.body)), c.error) << c.body;
  // A refused call must not leave an entry behind either.
  EXPECT_TRUE(store::readErrorLog(store()).empty());
}

// Sources with fixed counts make the totals independent of the store's content; the last one
// throws, to show what a broken source does to the rest.
int fiveLow(store::Store&) { return 5; }
int none(store::Store&) { return 0; }
int many(store::Store&) { return 120; }
int dueLeads(store::Store&) { return 2; }
int failing(store::Store&) { throw std::runtime_error("damaged store"); }

// The two crm sources add up to 2 + 2 = 4. Home is left out because its count is 0, and team
// because its source throws, which must not stop the other badges. The short form stops at 99
// while text keeps the full 120. Pages come out in alphabetical order, not in the order of the
// list.
TEST_F(ShellApiTest, BadgesAddUpPerPageAndShowOnlyAboveZero) {
  const BadgeSource sources[] = {
      {"inventory", &fiveLow}, {"home", &none},    {"accounting", &many},
      {"crm", &dueLeads},      {"crm", &dueLeads}, {"team", &failing},
  };
  EXPECT_EQ(toJsonText(menuBadges(store(), sources, i18n::Lang::fa)),
            R"({"accounting":{"count":120,"text":"۱۲۰","short":"۹۹"},)"
            R"("crm":{"count":4,"text":"۴","short":"۴"},)"
            R"("inventory":{"count":5,"text":"۵","short":"۵"}})");
  // The digits follow the language argument, not the current language.
  EXPECT_EQ(toJsonText(menuBadges(store(), sources, i18n::Lang::en).at("accounting")),
            R"({"count":120,"text":"120","short":"99"})");

  // The program's own list holds no count until a module adds one.
  EXPECT_EQ(toJsonText(call("shell.badges", "{}")), R"({"ok":true,"badges":{}})");
}

}  // namespace
}  // namespace veldo::shell
