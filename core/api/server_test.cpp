#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <thread>

#include "core/api/program.hpp"

namespace veldo::api {
namespace {

std::string brotli(const std::string& s) {
  size_t n = BrotliEncoderMaxCompressedSize(s.size());
  std::string out(n, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, s.size(),
                        reinterpret_cast<const uint8_t*>(s.data()), &n, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(n);
  return out;
}

const std::string kIndex = "<!doctype html><title>t</title>";
const std::string kIndexBr = brotli(kIndex);
const embed::File kFiles[] = {{"index.html", kIndexBr, kIndex.size()}};

// A running core on a fresh data folder, with a client that holds a session.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("veldo-api-" + randomHex(6));
    std::string error;
    program_ = Program::start(options(), embed::Bundle(kFiles, 1), &error);
    ASSERT_TRUE(program_) << error;
    thread_ = std::thread([this] { program_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", program_->port());
    std::string url = program_->newLaunchUrl();
    launchPath_ = url.substr(url.find("/?"));
    auto res = client_->Get(launchPath_.c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 303);
    std::string cookie = res->get_header_value("Set-Cookie");
    cookie_ = cookie.substr(0, cookie.find(';'));
    setCookie_ = cookie;
  }
  void TearDown() override {
    if (program_) program_->stop();
    if (thread_.joinable()) thread_.join();
    program_.reset();
    std::filesystem::remove_all(dir_);
  }
  ProgramOptions options() {
    ProgramOptions o;
    o.dataDir = dir_.string();
    return o;
  }
  httplib::Result post(const std::string& op, const std::string& body, httplib::Headers headers = {}) {
    if (!headers.count("Cookie")) headers.emplace("Cookie", cookie_);
    return client_->Post(("/api/" + op).c_str(), headers, body, "application/json");
  }
  Json reply(const httplib::Result& res) {
    auto v = parseJsonText(res->body);
    return v ? *v : Json();
  }
  std::string hostPort() { return "127.0.0.1:" + std::to_string(program_->port()); }

  std::filesystem::path dir_;
  std::unique_ptr<Program> program_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
  std::string launchPath_, cookie_, setCookie_;
};

TEST_F(ServerTest, ASecondProgramOnTheSameDataFolderIsRefused) {
  std::string error;
  EXPECT_FALSE(Program::start(options(), embed::Bundle(kFiles, 1), &error));
  EXPECT_NE(error.find("already using the data folder"), std::string::npos) << error;
}

TEST_F(ServerTest, LaunchTokenBecomesAnHttpOnlySameSiteSessionAndWorksOnce) {
  EXPECT_NE(setCookie_.find("HttpOnly"), std::string::npos);
  EXPECT_NE(setCookie_.find("SameSite=Strict"), std::string::npos);
  auto again = client_->Get(launchPath_.c_str());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 401);
  auto boot = post("app.boot", "{}");
  ASSERT_TRUE(boot);
  EXPECT_EQ(boot->status, 200);
  EXPECT_EQ(reply(boot).at("ok"), true);
}

TEST_F(ServerTest, RefusesCallsWithoutSessionOrFromAnotherHostOrOrigin) {
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  std::string port = std::to_string(program_->port());
  std::vector<Case> cases = {
      {"no session", {{"Cookie", "other=1"}}, 401},
      {"forged session", {{"Cookie", "veldo_session_" + port + "=" + std::string(64, 'a')}}, 401},
      {"foreign host", {{"Host", "evil.example"}}, 403},
      {"other port", {{"Host", "127.0.0.1:1"}}, 403},
      {"rebinding name", {{"Host", "veldo.evil.example:" + port}}, 403},
      {"foreign origin", {{"Origin", "http://evil.example"}}, 403},
      {"opaque origin", {{"Origin", "null"}}, 403},
      {"same origin", {{"Origin", "http://" + hostPort()}}, 200},
  };
  for (const auto& c : cases) {
    auto res = post("app.boot", "{}", c.headers);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
    if (c.status != 200) {
      EXPECT_EQ(reply(res).at("ok"), false) << c.what;
    }
  }
  auto events = client_->Get("/api/events");  // no cookie
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 401);
  auto doc = client_->Get("/");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->status, 401);
}

TEST_F(ServerTest, DocumentCarriesTheContentSecurityPolicy) {
  auto res = client_->Get("/", {{"Cookie", cookie_}, {"Accept-Encoding", "identity"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, kIndex);
  std::string csp = res->get_header_value("Content-Security-Policy");
  EXPECT_NE(csp.find("connect-src 'self';"), std::string::npos) << csp;
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos) << csp;
  auto br = client_->Get("/index.html", {{"Cookie", cookie_}, {"Accept-Encoding", "br"}});
  ASSERT_TRUE(br);
  EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
}

TEST_F(ServerTest, MalformedCallsGetAnErrorAndNeverCrashTheCore) {
  std::vector<std::string> bodies = {
      "", "{", "[]", "null", "42", "\"text\"", "{\"key\":", "\xff\xfe", std::string(1, '\0'),
      "{\"key\":123,\"value\":[1,2]}", "{\"key\":{\"a\":null},\"fallback\":\"x\",\"name\":[],\"id\":{}}",
      "{\"key\":\"veldo:ui:x\",\"value\":\"\\ud800\"}", "{\"lang\":\"fa\\u0000\",\"code\":\"\",\"name\":\"  \"}",
      std::string(200, '[') + std::string(200, ']'),
  };
  for (const auto& op : program_->registry().names()) {
    if (op == "workspaces.delete" || op == "workspaces.switch" || op == "i18n.setLang") continue;  // change state
    for (const auto& body : bodies) {
      auto res = post(op, body);
      ASSERT_TRUE(res) << op << " " << body;
      auto v = parseJsonText(res->body);
      ASSERT_TRUE(v && v->is_object() && v->get_object().contains("ok")) << op << " " << body << " -> " << res->body;
    }
  }
  auto unknown = post("nothing.here", "{}");
  EXPECT_EQ(reply(unknown).at("ok"), false);
  auto noDot = post("nodot", "{}");
  EXPECT_EQ(reply(noDot).at("ok"), false);
  auto bad = post("app.boot", "{");
  EXPECT_EQ(reply(bad).at("ok"), false);
  EXPECT_TRUE(reply(bad).at("error").is_string());
  EXPECT_EQ(reply(post("app.boot", "{}")).at("ok"), true);  // still serving
}

TEST_F(ServerTest, EventStreamTellsOpenPagesOfPreferenceChanges) {
  std::string received;
  std::mutex mu;
  std::condition_variable cv;
  httplib::Client sse("127.0.0.1", program_->port());
  std::thread reader([&] {
    sse.Get("/api/events", {{"Cookie", cookie_}}, [&](const char* data, size_t n) {
      std::lock_guard lock(mu);
      received.append(data, n);
      cv.notify_all();
      return received.find("event: pref") == std::string::npos;
    });
  });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return received.find("event: state") != std::string::npos; }));
  }
  auto res = post("prefs.set", R"({"key":"veldo:ui:menuCollapsed","value":true})");
  ASSERT_EQ(reply(res).at("ok"), true);
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return received.find("event: pref") != std::string::npos; }));
  }
  reader.join();
  EXPECT_NE(received.find("veldo:ui:menuCollapsed"), std::string::npos);
  auto got = post("prefs.get", R"({"key":"veldo:ui:menuCollapsed","fallback":false})");
  EXPECT_EQ(reply(got).at("value"), true);
}

}  // namespace
}  // namespace veldo::api
