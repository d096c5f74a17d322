#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "teamserver/http/server.hpp"
#include "teamserver/tests/raw_client.hpp"

namespace veldo::teamserver::http {
namespace {

using testing::RawClient;
using testing::statusOf;

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Router router;
    router.add("GET", "/ping", [](const Request&, const Params&) { return Outcome{okReply(), {}}; });
    router.add("POST", "/echo", [](const Request& r, const Params&) {
      Reply reply;
      reply.body = r.body();
      return Outcome{reply, {}};
    });
    router.add("GET", "/boom", [](const Request&, const Params&) -> Outcome { throw std::runtime_error("boom"); });
    router.add("GET", "/events/:channel", [](const Request&, const Params& p) {
      Reply head;
      head.body = "data: hello\n\n";
      return Outcome{head, std::string(p.get("channel"))};
    });
    Limits limits;
    limits.headerTimeoutMs = 300;
    limits.idleTimeoutMs = 300;
    limits.bodyLimit = 1024;
    limits.streamCommentMs = 100;
    server_ = std::make_unique<Server>(std::move(router), limits);
    server_->listen("127.0.0.1", 0);
    server_->start(2);
  }
  void waitForStreams(const std::string& channel, std::size_t n) {
    for (int i = 0; i < 500 && server_->streams().count(channel) != n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server_->streams().count(channel), n);
  }
  std::unique_ptr<Server> server_;
};

TEST_F(HttpServerTest, KeepsTheConnectionForPipelinedRequests) {
  RawClient c(server_->port());
  c.send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n"
         "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
         "GET /ping HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::string all = c.readAll();
  std::size_t replies = 0;
  for (auto pos = all.find("HTTP/1.1 200"); pos != std::string::npos; pos = all.find("HTTP/1.1 200", pos + 1))
    ++replies;
  EXPECT_EQ(replies, 3u);
  EXPECT_NE(all.find("\r\n\r\nhello"), std::string::npos);
  EXPECT_NE(all.find("Connection: close"), std::string::npos);
}

TEST_F(HttpServerTest, RefusesWhatItCannotReadAndClosesSilentPeers) {
  struct Case {
    std::string bytes;
    int status;
  } cases[] = {
      {"POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2000\r\n\r\n", 413},
      {"POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" + std::string(0x800, 'a') +
           "\r\n0\r\n\r\n",
       413},
      {"GET /ping HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"NOT HTTP AT ALL\r\n\r\n", 400},
      {"GET /boom HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 500},
      {"GET /ping HTTP/1.1\r\nHost: x\r\n", 0},  // headers never finished: closed after the limit
      {"", 0},                                   // connected and silent: closed after the idle limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    RawClient client(server_->port());
    if (!c.bytes.empty()) client.send(c.bytes);
    auto started = std::chrono::steady_clock::now();
    std::string reply = client.readAll();
    EXPECT_EQ(statusOf(reply), c.status);
    // Closed by the server, not by the client's own 10 s receive limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
}

TEST_F(HttpServerTest, PublishReachesEveryStreamOfItsChannelOnly) {
  RawClient a(server_->port()), b(server_->port()), other(server_->port());
  for (auto* c : {&a, &b}) c->send("GET /events/team1 HTTP/1.1\r\nHost: x\r\n\r\n");
  other.send("GET /events/team2 HTTP/1.1\r\nHost: x\r\n\r\n");
  for (auto* c : {&a, &b, &other}) {
    std::string head = c->readUntil("data: hello\n\n");
    EXPECT_NE(head.find("text/event-stream"), std::string::npos);
    EXPECT_NE(head.find("Transfer-Encoding: chunked"), std::string::npos);
  }
  waitForStreams("team1", 2);
  EXPECT_EQ(server_->streams().publish("team1", "data: {\"rev\":7}\n\n"), 2u);
  EXPECT_EQ(server_->streams().publish("team2", "data: {\"rev\":1}\n\n"), 1u);
  for (auto* c : {&a, &b}) EXPECT_NE(c->readUntil("\n\n").find("{\"rev\":7}"), std::string::npos);
  EXPECT_NE(other.readUntil("\n\n").find("{\"rev\":1}"), std::string::npos);
}

TEST_F(HttpServerTest, AQuietStreamGetsKeepAliveComments) {
  RawClient c(server_->port());
  c.send("GET /events/quiet HTTP/1.1\r\nHost: x\r\n\r\n");
  c.readUntil("data: hello\n\n");
  EXPECT_NE(c.readUntil("\n\n").find(": keep-alive"), std::string::npos);
  EXPECT_NE(c.readUntil("\n\n").find(": keep-alive"), std::string::npos);
  EXPECT_EQ(server_->streams().count("quiet"), 1u);
}

TEST_F(HttpServerTest, AClosedStreamLeavesItsChannel) {
  {
    RawClient c(server_->port());
    c.send("GET /events/t HTTP/1.1\r\nHost: x\r\n\r\n");
    c.readUntil("data: hello\n\n");
    waitForStreams("t", 1);
  }
  waitForStreams("t", 0);
  EXPECT_EQ(server_->streams().publish("t", "data: x\n\n"), 0u);
}

}  // namespace
}  // namespace veldo::teamserver::http
