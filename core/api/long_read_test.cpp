// Long reads called directly (unit tests, benchmarks, the desktop's own calls): the work
// runs at once on a fresh read-only connection.
#include <gtest/gtest.h>

#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/read_connection.hpp"
#include "core/store/test_support.hpp"

namespace veldo::api {
namespace {

class LongReadCall : public store::testing::StoreTest {
 protected:
  EventHub events;
  Registry registry;
  JsonObject call(std::string_view name) {
    Context ctx{store(), events};
    return registry.call(ctx, name, JsonObject{}).as_object();
  }
};

TEST_F(LongReadCall, PrepareAnswersOrHandsWorkThatReadsTheFile) {
  i18n::setCurrentLang(i18n::Lang::en);
  // The work reads through another connection, which sees only committed data, so the text must be
  // stored before t.read is called.
  ASSERT_TRUE(store().writeText("veldo:note", "hello"));
  registry.addLongRead("t.read", [](Context&, const JsonObject&) {
    // An empty first member means there is no answer yet and the work has to run; its result
    // becomes the reply.
    return LongRead{std::nullopt, [](store::ReadConnection& db) -> Json {
                      auto q = db.query("SELECT text FROM kv WHERE key = 'veldo:note'");
                      q.step();
                      return Json(q.columnText(0));  // a bare value is wrapped
                    }};
  });
  // Here the prepare step already answers, so there is no work to hand over.
  registry.addLongRead("t.refused", [](Context&, const JsonObject&) { return LongRead{fail("no"), nullptr}; });
  registry.addLongRead("t.throws", [](Context&, const JsonObject&) {
    return LongRead{std::nullopt, [](store::ReadConnection&) -> Json { throw std::runtime_error("broken"); }};
  });
  EXPECT_EQ(toJsonText(call("t.read")), R"({"ok":true,"value":"hello"})");
  EXPECT_EQ(jsonString(call("t.refused"), "error"), "no");
  // The caller gets the general message in the current language; the exception's own text goes to
  // the log only.
  EXPECT_EQ(jsonString(call("t.throws"), "error"), i18n::t("errors.generic"));
  // One entry for three calls: the refusal "no" is an ordinary answer and is not logged, while the
  // exception is logged with the operation's name in front.
  ASSERT_EQ(logged("api").size(), 1u);
  EXPECT_NE(logged("api")[0].find("t.throws: broken"), std::string::npos);
  EXPECT_TRUE(registry.has("t.read"));
  registry.add("t.read", [](Context&, const JsonObject&) { return ok(); });  // replaces the long read
  EXPECT_FALSE(registry.isLongRead("t.read"));
  // The bare ok, without a value, shows that the new handler answered.
  EXPECT_EQ(toJsonText(call("t.read")), R"({"ok":true})");
}

}  // namespace
}  // namespace veldo::api
