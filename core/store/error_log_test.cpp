#include "core/store/error_log.hpp"

#include <gtest/gtest.h>

#include "core/store/test_support.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {
namespace {

using testing::StoreTest;

TEST_F(StoreTest, ErrorLogEntriesAreCutAndNewestFirst) {
  // 499 units of text then an emoji (two units): the emoji would cross 500 and is left out.
  std::string message = std::string(499, 'a') + "😀tail";
  logError(store(), "render", message, std::string_view("line1\nline2\nline3\nline4"));
  logError(store(), "api", std::string(600, 'x') + "ش");
  JsonArray log = readErrorLog(store());
  ASSERT_EQ(log.size(), 2u);
  const JsonObject& newest = log[0].as_object();
  EXPECT_EQ(jsonString(newest, "source"), "api");
  EXPECT_EQ(jsonString(newest, "message"), std::string(500, 'x'));
  EXPECT_FALSE(newest.contains("stack"));
  const JsonObject& older = log[1].as_object();
  EXPECT_EQ(jsonString(older, "at"), "2024-03-01T08:15:30.123Z");
  EXPECT_EQ(jsonString(older, "message"), std::string(499, 'a'));
  EXPECT_EQ(jsonString(older, "stack"), "line1 | line2 | line3");

  std::string persian;
  for (int i = 0; i < 900; ++i) persian += "ب";
  logError(store(), "x", persian, std::string_view(persian));
  JsonArray after = readErrorLog(store());
  const JsonObject& cut = after[0].as_object();
  EXPECT_EQ(utf16Length(jsonString(cut, "message")), 500u);
  EXPECT_EQ(utf16Length(jsonString(cut, "stack")), 800u);
}

TEST_F(StoreTest, ErrorLogKeepsTheNewest200) {
  for (int i = 0; i < 205; ++i) logError(store(), "s", std::to_string(i));
  JsonArray log = readErrorLog(store());
  ASSERT_EQ(log.size(), 200u);
  EXPECT_EQ(jsonString(log.front().as_object(), "message"), "204");
  EXPECT_EQ(jsonString(log.back().as_object(), "message"), "5");
  clearErrorLog(store());
  EXPECT_TRUE(readErrorLog(store()).empty());
  EXPECT_FALSE(store().has("veldo:errors"));
}

TEST_F(StoreTest, ADamagedErrorLogStartsOverWithoutLoopingIntoItself) {
  ASSERT_TRUE(store().writeText("veldo:errors", "{"));
  EXPECT_TRUE(readErrorLog(store()).empty());
  // Reading the damaged log as JSON reports it, into the log itself: once.
  EXPECT_EQ(store().readJson("veldo:errors", "fb"), Json("fb"));
  JsonArray log = readErrorLog(store());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(jsonString(log[0].as_object(), "message"), "veldo:errors");
}

TEST_F(StoreTest, ErrorLogOutlivesAFailingStore) {
  store().failWritesForTest(WriteFailure::Error);
  EXPECT_FALSE(store().writeJson("veldo:settings", 1));
  logError(store(), "render", "boom");
  EXPECT_EQ(logged("render"), std::vector<std::string>{"boom"});
  EXPECT_EQ(logged("storage.save-failed"), std::vector<std::string>{"veldo:settings: error"});
}

TEST(ErrorLogRedaction, SecretValuesAreReplacedInEveryFormTheyAppearIn) {
  struct Case {
    const char* text;
    const char* redacted;
  } cases[] = {
      // JSON, with blanks, escapes, numbers and the names in any case or as a word part.
      {R"({"token":"abc","name":"ali"})", R"({"token":"[redacted]","name":"ali"})"},
      {R"({"teamSecret" : "s3\"cr", "pin":1234, "PINCode":"77"})",
       R"({"teamSecret" : "[redacted]", "pin":[redacted], "PINCode":"[redacted]"})"},
      {R"(body {\"authToken\":\"xyz\",\"a\":1})", R"(body {\"authToken\":\"[redacted]\",\"a\":1})"},
      {R"({'password': 'p w'})", R"({'password': '[redacted]'})"},
      // name=value: query strings and command lines.
      {"GET /x?authToken=abc&page=2", "GET /x?authToken=[redacted]&page=2"},
      {"run --password=hunter2 --v", "run --password=[redacted] --v"},
      {"new_pin = 5678; done", "new_pin = [redacted]; done"},
      // name: value, printed objects and headers; header values run to the end of the line.
      {"{ newPin: '1234', user: 'ali' }", "{ newPin: '[redacted]', user: 'ali' }"},
      {"recoveryCode: ABCD-EFGH, next", "recoveryCode: [redacted], next"},
      {"X-Auth-Token: t1 t2\nHost: a", "X-Auth-Token: [redacted]\nHost: a"},
      {"Authorization: Bearer abc.def\nCookie: sid=1; theme=dark", "Authorization: [redacted]\nCookie: [redacted]"},
      {"pinRecovery=x secret=s recovery=r, passcode:9",
       "pinRecovery=[redacted] secret=[redacted] recovery=[redacted], passcode:[redacted]"},
      // An unquoted `name: value` runs over blanks: a message rather says too little.
      {"wrong pin: 1234 for ali", "wrong pin: [redacted]"},
      // Ordinary words that contain the letters, mere mentions, and scopes stay.
      {"spinner=3 opinion: good shipping: free pinned: true", "spinner=3 opinion: good shipping: free pinned: true"},
      {"SyntaxError: Unexpected token '<' in JSON", "SyntaxError: Unexpected token '<' in JSON"},
      {"at token::parse (app.js:10:5)", "at token::parse (app.js:10:5)"},
      {R"({"note":"pin","x":"token"})", R"({"note":"pin","x":"token"})"},
      // Already redacted text stays as it is; a cut value is redacted to the end of the line.
      {"pin=[redacted] ok", "pin=[redacted] ok"},
      {"{\"token\":\"abc", "{\"token\":\"[redacted]"},
      {"شماره pin=1234 ثبت", "شماره pin=[redacted] ثبت"},
      // Only the values go: the brackets, quotes, names and blanks around them stay.
      {R"(pin: 1234 {"secret":"s3"})", R"(pin: [redacted] {"secret":"[redacted]"})"},
      {R"(pin:1234}"token":"t"})", R"(pin:[redacted]}"token":"[redacted]"})"},
      {"(pin: 1234) [token=abc] <secret: x>", "(pin: [redacted]) [token=[redacted]] <secret: [redacted]>"},
      {"pin: 1234 token: abc secret=s", "pin: [redacted] token: [redacted] secret=[redacted]"},
      {R"({"pin":"1"}{"pin":"2"} 'token':'3')", R"({"pin":"[redacted]"}{"pin":"[redacted]"} 'token':'[redacted]')"},
      {"recoveryCode: F72E A3F3 3F3D 1281", "recoveryCode: [redacted]"},
      {"login failed, pin=", "login failed, pin="},
      {"the end pin: 99", "the end pin: [redacted]"},
      {"pin=42\nnext", "pin=[redacted]\nnext"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactSecrets(c.text), c.redacted) << c.text;
}

TEST(ErrorLogRedaction, SecretNames) {
  for (const char* name :
       {"token",        "TOKEN",         "Secret",      "pin",          "password",      "passcode", "recovery",
        "recoveryCode", "recovery_code", "pinRecovery", "x-auth-token", "Authorization", "cookie",   "set-cookie",
        "teamSecret",   "authToken",     "newPin",      "PIN_CODE",     "userPIN",       "pin2",     "accessTokens"})
    EXPECT_TRUE(isSecretName(name)) << name;
  for (const char* name : {"spinner", "opinion", "shipping", "pinned", "tokenizer", "passport", "name", "hasPinyin"})
    EXPECT_FALSE(isSecretName(name)) << name;
}

TEST_F(StoreTest, LoggedMessagesAndStacksAreRedactedBeforeTheyAreCut) {
  // The secret sits across the 500-character cut: redacted first, nothing of it is kept.
  std::string message = std::string(490, 'm') + " token=abcdefghijklmnop";
  logError(store(), "sync", message, std::string_view("Error: pin=1234\n  at f (a.js:1:2)"));
  const JsonObject entry = readErrorLog(store()).at(0).as_object();
  EXPECT_EQ(jsonString(entry, "message"), std::string(490, 'm') + " token=[re");
  EXPECT_EQ(jsonString(entry, "stack"), "Error: pin=[redacted] |   at f (a.js:1:2)");
}

TEST_F(StoreTest, TheSavedLogFileListsNewestFirstWithStacks) {
  EXPECT_EQ(errorLogText(readErrorLog(store())), "(empty)");
  logError(store(), "storage.corrupt", "veldo:main:products");
  setTime(testing::kTestMs + 1000);
  logError(store(), "render", "TypeError: x", std::string_view("at A\nat B"));
  EXPECT_EQ(errorLogText(readErrorLog(store())),
            "[2024-03-01T08:15:31.123Z] render: TypeError: x\n"
            "  stack: at A | at B\n"
            "[2024-03-01T08:15:30.123Z] storage.corrupt: veldo:main:products");
  EXPECT_EQ(errorLogLine(readErrorLog(store()).at(0).as_object()), "[2024-03-01T08:15:31.123Z] render: TypeError: x");
}

}  // namespace
}  // namespace veldo::store
