// The requests that need no account, through the router over a real SQLite store, and
// the operator's commands that set what they answer.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>

#include "teamserver/api/public_api.hpp"
#include "teamserver/api/server_settings.hpp"
#include "teamserver/operator.hpp"
#include "teamserver/tests/backends.hpp"

namespace veldo::teamserver::api {
namespace {

namespace json = boost::json;
using boost::beast::http::verb;

class PublicApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = testing::makeBackend("sqlite");
    storage_ = backend_->open();
    addPublicRoutes(router_, *storage_);
  }
  // Status and parsed body of one request.
  std::pair<int, json::object> call(verb method, std::string target, std::string body = "",
                                    std::string type = "application/json") {
    http::Request r{method, target, 11};
    if (!body.empty()) {
      r.set(boost::beast::http::field::content_type, type);
      r.body() = body;
    }
    auto out = router_.dispatch(r);
    return {out.reply.status, json::parse(out.reply.body).as_object()};
  }
  int op(std::vector<std::string> args, std::string* err = nullptr) {
    auto parsed = parseCommandLine(args);
    EXPECT_TRUE(parsed.ok) << parsed.error;
    std::string o, e;
    int code = runOperatorCommand(parsed.line, *storage_, o, e);
    if (err) *err = e;
    return code;
  }
  std::unique_ptr<testing::Backend> backend_;
  std::unique_ptr<storage::Storage> storage_;
  http::Router router_;
};

TEST_F(PublicApiTest, HealthAndNoticeFollowTheOperator) {
  for (auto path : {"/health", "/api/health"}) {
    auto [status, body] = call(verb::get, path);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body["maintenance"], false);
    EXPECT_EQ(body["message"], "");
  }
  EXPECT_EQ(call(verb::get, "/api/notice").second["notice"], nullptr);

  EXPECT_EQ(op({"maintenance", "on", "تا ساعت ۱۸"}), 0);
  EXPECT_EQ(op({"notice", "set", "Closed on Friday"}), 0);
  auto [hs, health] = call(verb::get, "/health");
  EXPECT_EQ(health["maintenance"], true);
  EXPECT_EQ(health["message"], "تا ساعت ۱۸");
  auto notice = call(verb::get, "/api/notice").second["notice"].as_object();
  EXPECT_EQ(notice["text"], "Closed on Friday");
  std::string firstAt(notice["at"].as_string());
  EXPECT_EQ(firstAt.size(), 24u);  // 2026-12-19T16:41:28.123Z

  EXPECT_EQ(op({"maintenance", "off"}), 0);
  EXPECT_EQ(call(verb::get, "/health").second["maintenance"], false);
  EXPECT_EQ(op({"notice", "clear"}), 0);
  EXPECT_EQ(call(verb::get, "/api/notice").second["notice"], nullptr);

  std::string err;
  EXPECT_EQ(op({"notice", "set", std::string(501, 'a')}, &err), 2);
  EXPECT_NE(err.find("500"), std::string::npos);
  EXPECT_EQ(op({"notice", "set", "bad\x01text"}, &err), 2);
  EXPECT_EQ(op({"notice", "set", "\xC0\xAF"}, &err), 2);  // overlong UTF-8
}

TEST_F(PublicApiTest, PingCountsOnlyAValidVersionAndLanguage) {
  EXPECT_EQ(call(verb::post, "/api/stats/ping", R"({"version":"1.122.0","lang":"fa","device":"dev_x"})").first, 200);
  EXPECT_EQ(call(verb::post, "/api/stats/ping", R"({"version":"1.122.0","lang":"fa"})").first, 200);
  struct Case {
    std::string body, type;
    int status;
  } refused[] = {
      {R"({"version":"1.122.0","lang":"de"})", "application/json", 400},
      {R"({"version":"1.122","lang":"fa"})", "application/json", 400},
      {R"({"version":"1.122.0.1","lang":"fa"})", "application/json", 400},
      {R"({"version":122,"lang":"fa"})", "application/json", 400},
      {R"({"lang":"fa"})", "application/json", 400},
      {R"(["1.122.0","fa"])", "application/json", 400},
      {R"({"version":"1.122.0",)", "application/json", 400},
      {R"({"version":"1.122.0","lang":"fa"})", "text/plain", 415},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.body);
    auto [status, body] = call(verb::post, "/api/stats/ping", c.body, c.type);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(body["error"], "input");
  }
  auto counts = storage_->pingCounts();
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].count, 2);
}

TEST_F(PublicApiTest, LatestOffersTheReleaseTheOperatorSet) {
  EXPECT_EQ(call(verb::get, "/api/app/latest").second["release"], nullptr);
  EXPECT_EQ(op({"release", "set", "--version", "1.123.0", "--url", "https://dl.example.com/releases/veldo-1.123.0.exe",
                "--critical", "--notes-en", "Faster sync"}),
            0);
  auto release = call(verb::get, "/api/app/latest").second["release"].as_object();
  EXPECT_EQ(release["version"], "1.123.0");
  EXPECT_EQ(release["critical"], true);
  EXPECT_EQ(release["url"], "https://dl.example.com/releases/veldo-1.123.0.exe");
  EXPECT_EQ(release["notes"].as_object()["en"], "Faster sync");
  EXPECT_EQ(release["notes"].as_object()["fa"], "");

  auto file = std::filesystem::temp_directory_path() / "veldo-teamserver-release-test.json";
  struct Case {
    std::string json;
    std::string error;  // empty: accepted
  } files[] = {
      {R"({"version":"1.124.0","url":"https://dl.example.com/releases/v.exe","notes":{"fa":"سریع‌تر"}})", ""},
      {R"({"version":"1.124","url":"https://dl.example.com/v.exe"})", "version"},
      {R"({"version":"1.124.0","url":"http://dl.example.com/v.exe"})", "https"},
      {R"({"version":"1.124.0","url":"https://dl.example.com/v.exe","critical":"yes"})", "critical"},
      {R"({"version":"1.124.0","url":"https://dl.example.com/v.exe","notes":{"de":"x"}})", "notes"},
      {R"({"version":"1.124.0","url":"https://dl.example.com/v.exe","extra":1})", "unknown field"},
      {R"(not json)", "JSON"},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.json);
    std::ofstream(file) << c.json;
    std::string err;
    int code = op({"release", "set", "--file", file.string()}, &err);
    if (c.error.empty()) {
      EXPECT_EQ(code, 0) << err;
    } else {
      EXPECT_EQ(code, 2);
      EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
  }
  std::filesystem::remove(file);
  // The refused files left the accepted one on offer.
  release = call(verb::get, "/api/app/latest").second["release"].as_object();
  EXPECT_EQ(release["version"], "1.124.0");
  EXPECT_EQ(release["critical"], false);
  EXPECT_EQ(release["notes"].as_object()["fa"], "سریع‌تر");
  EXPECT_EQ(op({"release", "clear"}), 0);
  EXPECT_EQ(call(verb::get, "/api/app/latest").second["release"], nullptr);
}

}  // namespace
}  // namespace veldo::teamserver::api
