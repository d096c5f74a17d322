#include <gtest/gtest.h>

#include "teamserver/http/message.hpp"
#include "teamserver/http/router.hpp"

namespace veldo::teamserver::http {
namespace {

Request make(boost::beast::http::verb verb, std::string target) {
  Request r{verb, target, 11};
  return r;
}

Router sampleRouter() {
  Router router;
  auto echo = [](std::string tag) {
    return [tag](const Request&, const Params& p) {
      Reply r;
      r.body = tag + "|" + std::string(p.get("id")) + "|" + std::string(p.get("q"));
      return Outcome{r, {}};
    };
  };
  router.add("GET", "/api/health", echo("health"));
  router.add("GET", "/api/teams/:id", echo("team"));
  router.add("DELETE", "/api/teams/:id", echo("team-delete"));
  router.add("POST", "/api/teams/:id/members", echo("members"));
  return router;
}

TEST(TeamserverRouter, MatchesMethodPathAndParameters) {
  using boost::beast::http::verb;
  struct Case {
    verb method;
    std::string target;
    int status;
    std::string body;  // empty: not checked (an error reply)
  } cases[] = {
      {verb::get, "/api/health", 200, "health||"},
      {verb::get, "/api/health/", 200, "health||"},
      {verb::head, "/api/health", 200, "health||"},
      {verb::get, "/api/teams/t_1?q=a+b%21", 200, "team|t_1|a b!"},
      {verb::get, "/api/teams/a%2Fb", 200, "team|a/b|"},  // an escaped slash stays in the parameter
      {verb::delete_, "/api/teams/x", 200, "team-delete|x|"},
      {verb::post, "/api/teams/x/members", 200, "members|x|"},
      {verb::post, "/api/health", 405, ""},
      {verb::put, "/api/teams/x", 405, ""},
      {verb::get, "/api/teams", 404, ""},
      {verb::get, "/api/teams/x/y", 404, ""},
      {verb::get, "/api/teams/%zz", 404, ""},  // a malformed escape matches nothing
      {verb::get, "/api/health?q=%4", 400, ""},
      {verb::get, "api/health", 400, ""},
  };
  Router router = sampleRouter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Outcome out = router.dispatch(make(c.method, c.target));
    EXPECT_EQ(out.reply.status, c.status);
    if (!c.body.empty()) {
      EXPECT_EQ(out.reply.body, c.body);
    }
    if (c.status >= 400) {
      EXPECT_NE(out.reply.body.find("\"ok\":false"), std::string::npos);
    }
  }
}

TEST(TeamserverRouter, QueryKeepsTheFirstOfARepeatedName) {
  std::string path;
  std::map<std::string, std::string, std::less<>> query;
  ASSERT_TRUE(splitTarget("/p?a=1&a=2&&b&c=%E2%9C%93", path, query));
  EXPECT_EQ(path, "/p");
  EXPECT_EQ(query["a"], "1");
  EXPECT_EQ(query["b"], "");
  EXPECT_EQ(query["c"], "\xE2\x9C\x93");
}

}  // namespace
}  // namespace veldo::teamserver::http
