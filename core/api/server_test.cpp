/*
 * Runs a complete program on a fresh data folder for each test and checks its replies over
 * loopback connections. The shared fixture starts the program, serves it on a second thread and
 * trades a launch address for a session cookie, which the helpers then attach to requests. An HTTP
 * client covers ordinary calls, while raw sockets are used where exact bytes, half-sent requests
 * or closing times matter. Derived fixtures change time limits or register an extra operation, and
 * must do so before the base SetUp, which reads those members once when it builds the options.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include "core/api/program.hpp"
#include "core/i18n/dates.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/keys.hpp"
#include "core/store/read_connection.hpp"
#include "host/wiring.hpp"

namespace veldo::api {
namespace {

// Compresses in one call. n goes in as the capacity of the buffer and comes back as the bytes
// written, so the text is cut to n afterwards.
std::string brotli(const std::string& s) {
  size_t n = BrotliEncoderMaxCompressedSize(s.size());
  std::string out(n, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, s.size(),
                        reinterpret_cast<const uint8_t*>(s.data()), &n, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(n);
  return out;
}

// These three constants are built from one another and are initialized in the order they stand in,
// so the order must stay.
const std::string kIndex = "<!doctype html><title>t</title>";
const std::string kIndexBr = brotli(kIndex);
// The entry pairs the compressed bytes with the size of the plain text. The document test asks for
// it both ways: identity must give back kIndex itself, br must be labelled as br.
const embed::File kFiles[] = {{"index.html", kIndexBr, kIndex.size()}};

// A plain TCP connection to the server, for what an HTTP client library would hide:
// half-sent requests, idle sockets, exact headers.
class Socket {
 public:
  // Connects at once. A failure is not thrown but leaves fd_ at -1, which ok() reports.
  explicit Socket(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd_);
      // Keeps the destructor from closing the same number again, which by then could belong to a
      // descriptor opened elsewhere in the process.
      fd_ = -1;
    }
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice. The tests that need many sockets therefore hold
  // them through unique_ptr.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Sends everything, since one ::send may take only part of the data. False means that the
  // connection no longer accepts bytes.
  bool send(std::string_view data) {
    while (!data.empty()) {
      // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
      // and end the test process. The slow-request tests can write to such connections.
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Reads until `needle` has arrived (true) or the peer closes or the time is up (false).
  bool readUntil(std::string_view needle, int timeoutMs) {
    // The deadline is fixed once, so a peer that trickles bytes cannot extend the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Searches everything received so far, including bytes from earlier reads. To wait for a
    // second occurrence of the same text, the caller must clear received() first.
    while (received_.find(needle) == std::string::npos) {
      if (!readSome(end)) return false;
    }
    return true;
  }
  // The size counts from the first byte kept in received_, so a caller waiting for a body must add
  // the length of the head.
  bool readAtLeast(size_t size, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (received_.size() < size) {
      if (!readSome(end)) return false;
    }
    return true;
  }
  // True when the server closes the connection before the time is up.
  bool closedByPeer(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      // Also keeps a negative value from poll, which would take it as a wait without end.
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      // A timeout or an interrupted wait is no sign of closing, so the loop goes round and lets
      // the deadline decide.
      if (::poll(&p, 1, left) <= 0) continue;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // Zero is an orderly close and a negative result an error such as a reset. Both count as
      // closed.
      if (n <= 0) return true;
      // Data that arrives while waiting is kept and does not count as a close.
      received_.append(buf, static_cast<size_t>(n));
    }
  }
  std::string& received() { return received_; }

 private:
  // Waits for one chunk of at most 4096 bytes and appends it. False covers a passed deadline, a
  // closed connection and an error alike, so callers cannot tell them apart.
  bool readSome(std::chrono::steady_clock::time_point end) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) return false;
    char buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    received_.append(buf, static_cast<size_t>(n));
    return true;
  }
  int fd_ = -1;
  std::string received_;
};

// One reply read off a socket: status, headers by lower-case name, body.
struct RawReply {
  int status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
};

// Sends one request on a connection of its own and splits the reply by hand. Nothing is returned
// when connecting, sending or reading the whole reply fails. The body is measured by
// Content-Length alone, and a reply without that header gets an empty body.
std::optional<RawReply> exchange(int port, const std::string& request) {
  Socket s(port);
  if (!s.ok() || !s.send(request) || !s.readUntil("\r\n\r\n", 10000)) return std::nullopt;
  // A reference, not a copy: readAtLeast below appends to the same buffer. headEnd is an index and
  // so stays valid when the buffer grows.
  std::string& text = s.received();
  size_t headEnd = text.find("\r\n\r\n");
  RawReply r;
  // In "HTTP/1.1 403 Forbidden" the first space is at 8, so atoi starts at 9 and stops at the next
  // space, giving 403.
  r.status = std::atoi(text.c_str() + text.find(' ') + 1);
  size_t pos = text.find("\r\n") + 2;
  // The last header's line end is headEnd itself, so after it pos becomes headEnd + 2 and the loop
  // ends.
  while (pos < headEnd) {
    size_t eol = text.find("\r\n", pos);
    std::string line = text.substr(pos, eol - pos);
    size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    pos = eol + 2;
  }
  size_t length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
  // The 4 is the blank line's "\r\n\r\n". With headEnd at 100 and a length of 20 it waits for 124
  // bytes in all.
  if (!s.readAtLeast(headEnd + 4 + length, 10000)) return std::nullopt;
  r.body = text.substr(headEnd + 4, length);
  return r;
}

// A running core on a fresh data folder, with a client that holds a session.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("veldo-api-" + randomHex(6));
    std::string error;
    program_ = Program::start(options(), embed::Bundle(kFiles, 1), &error);
    // A failed assertion leaves SetUp early, and TearDown still runs, which is why TearDown checks
    // both the program and the thread.
    ASSERT_TRUE(program_) << error;
    // run() holds its thread until stop(), so it gets one of its own and the test body stays free
    // to make calls.
    thread_ = std::thread([this] { program_->run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", program_->port());
    std::string url = program_->newLaunchUrl();
    launchPath_ = url.substr(url.find("/?"));
    // Spends the one-time token. The client does not follow redirects by default, so the 303 and
    // its Set-Cookie header are seen here.
    auto res = client_->Get(launchPath_.c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 303);
    std::string cookie = res->get_header_value("Set-Cookie");
    // Only the name=value part before the first semicolon goes back in a Cookie header. The
    // attributes stay in setCookie_ for the test that checks them.
    cookie_ = cookie.substr(0, cookie.find(';'));
    setCookie_ = cookie;
  }
  // The order matters: stop() makes run() return, the join waits for that, and only then is the
  // program destroyed and its folder removed.
  void TearDown() override {
    if (program_) program_->stop();
    if (thread_.joinable()) thread_.join();
    program_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Reads the members as they are at the time of the call. A second call names the same data
  // folder, which the test of a second program relies on.
  ProgramOptions options() {
    ProgramOptions o;
    o.dataDir = dir_.string();
    o.timeouts = timeouts_;
    o.wiring = host::programWiring(registerApis_);
    return o;
  }
  // Adds the session cookie only when the caller gives no Cookie header, so a test can send
  // another one in its place.
  httplib::Result post(const std::string& op, const std::string& body, httplib::Headers headers = {}) {
    if (!headers.count("Cookie")) headers.emplace("Cookie", cookie_);
    return client_->Post(("/api/" + op).c_str(), headers, body, "application/json");
  }
  // A body that is not JSON gives a null value.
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
  // timeouts_ and registerApis_ are inputs to options(). Changing them after SetUp has no effect
  // on the running program.
  ServerTimeouts timeouts_;
  std::function<void(Registry&, CoreLoop&)> registerApis_;

  // A request with this session, as raw text, that closes the connection after its reply.
  std::string request(const std::string& method, const std::string& path, const std::string& headers,
                      const std::string& body = "") {
    // The extra headers are inserted as they are, so each must end with its own "\r\n".
    // Content-Length is sent even for an empty body, as 0.
    return method + " " + path + " HTTP/1.1\r\nHost: " + hostPort() + "\r\nCookie: " + cookie_ +
           "\r\nConnection: close\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  // Opens an event stream on `s` and waits for its greeting.
  bool openEvents(Socket& s) {
    // There is no Connection: close here, as the stream must stay open. Changes made after this
    // returns true can be expected on the stream.
    return s.send("GET /api/events HTTP/1.1\r\nHost: " + hostPort() + "\r\nCookie: " + cookie_ + "\r\n\r\n") &&
           s.readUntil("event: state", 10000);
  }
};

TEST_F(ServerTest, ASecondProgramOnTheSameDataFolderIsRefused) {
  std::string error;
  EXPECT_FALSE(Program::start(options(), embed::Bundle(kFiles, 1), &error));
  EXPECT_NE(error.find("already using the data folder"), std::string::npos) << error;
}

TEST_F(ServerTest, LaunchTokenBecomesAnHttpOnlySameSiteSessionAndWorksOnce) {
  EXPECT_NE(setCookie_.find("HttpOnly"), std::string::npos);
  EXPECT_NE(setCookie_.find("SameSite=Strict"), std::string::npos);
  // SetUp has already used this address, so this is its second use. The boot call below shows that
  // the refusal leaves the existing session working.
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
  // The first two cases replace the cookie and expect 401. The others carry the valid session
  // through post(), so a 403 can come only from the Host or Origin header.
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
  // The client keeps no cookies between calls, so this request and the one for the document carry
  // no session.
  auto events = client_->Get("/api/events");  // no cookie
  ASSERT_TRUE(events);
  EXPECT_EQ(events->status, 401);
  auto doc = client_->Get("/");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->status, 401);
}

TEST_F(ServerTest, DocumentCarriesTheContentSecurityPolicy) {
  // Asking for identity makes the server send plain text, which shows that the stored compressed
  // form is unpacked correctly.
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
  // The list mixes empty and cut-off text, valid JSON that is not an object, bytes that are not
  // UTF-8, a zero byte, fields of the wrong type, a lone surrogate and arrays nested 200 deep.
  std::vector<std::string> bodies = {
      "",
      "{",
      "[]",
      "null",
      "42",
      "\"text\"",
      "{\"key\":",
      "\xff\xfe",
      std::string(1, '\0'),
      "{\"key\":123,\"value\":[1,2]}",
      "{\"key\":{\"a\":null},\"fallback\":\"x\",\"name\":[],\"id\":{}}",
      "{\"key\":\"veldo:ui:x\",\"value\":\"\\ud800\"}",
      "{\"lang\":\"fa\\u0000\",\"code\":\"\",\"name\":\"  \"}",
      std::string(200, '[') + std::string(200, ']'),
  };
  // Takes the names from the registry, so an operation added later is tested without a change
  // here.
  for (const auto& op : program_->registry().names()) {
    if (op == "workspaces.delete" || op == "workspaces.switch" || op == "i18n.setLang") continue;  // change state
    for (const auto& body : bodies) {
      auto res = post(op, body);
      ASSERT_TRUE(res) << op << " " << body;
      auto v = parseJsonText(res->body);
      // Only the shape of the reply is checked, not whether ok is true or false, since an
      // operation may accept some of these bodies.
      ASSERT_TRUE(v && v->is_object() && v->get_object().contains("ok")) << op << " " << body << " -> " << res->body;
    }
  }
  // This name is well formed but not registered, while the next one lacks the dot. Both must come
  // back as refusals in JSON.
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
  // The stream blocks its caller, so it is read on a separate thread. received is shared with the
  // test and touched under mu while that thread runs.
  std::thread reader([&] {
    sse.Get("/api/events", {{"Cookie", cookie_}}, [&](const char* data, size_t n) {
      std::lock_guard lock(mu);
      received.append(data, n);
      cv.notify_all();
      // Returning false ends the request. That happens once the preference event has arrived, and
      // it is what lets the join below finish.
      return received.find("event: pref") == std::string::npos;
    });
  });
  {
    // The change must wait for the greeting. Made earlier, it could come before the stream is open
    // and its event would be missed.
    std::unique_lock lock(mu);
    ASSERT_TRUE(
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return received.find("event: state") != std::string::npos; }));
  }
  auto res = post("prefs.set", R"({"key":"veldo:ui:menuCollapsed","value":true})");
  ASSERT_EQ(reply(res).at("ok"), true);
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return received.find("event: pref") != std::string::npos; }));
  }
  reader.join();
  EXPECT_NE(received.find("veldo:ui:menuCollapsed"), std::string::npos);
  // Checks that the value was stored as well as announced: the fallback is false, so true can come
  // only from the store.
  auto got = post("prefs.get", R"({"key":"veldo:ui:menuCollapsed","fallback":false})");
  EXPECT_EQ(reply(got).at("value"), true);
}

TEST_F(ServerTest, OperationsTakeJsonFromThisPageOnlyAndNoReplyIsSniffed) {
  struct Case {
    const char* what;
    std::string method, path, headers;
    int status;
    const char* errorKey;  // the error text the reply carries, when refused
  };
  const std::string json = "Content-Type: application/json\r\n";
  // A null errorKey skips the check of the error text, as for the missing file, whose 404 is
  // checked by status alone. The two cross-site GET cases differ in outcome: a navigation to the
  // page is let through, a no-cors load is refused.
  std::vector<Case> cases = {
      {"no content type", "POST", "/api/app.boot", "", 415, "errors.notJson"},
      {"form post", "POST", "/api/app.boot", "Content-Type: application/x-www-form-urlencoded\r\n", 415,
       "errors.notJson"},
      {"plain text", "POST", "/api/app.boot", "Content-Type: text/plain\r\n", 415, "errors.notJson"},
      {"multipart", "POST", "/api/app.boot", "Content-Type: multipart/form-data; boundary=x\r\n", 415,
       "errors.notJson"},
      {"json with charset", "POST", "/api/app.boot", "Content-Type: application/json; charset=utf-8\r\n", 200, nullptr},
      {"json in capitals", "POST", "/api/app.boot", "Content-Type: Application/JSON\r\n", 200, nullptr},
      {"cross-site fetch", "POST", "/api/app.boot", json + "Sec-Fetch-Site: cross-site\r\n", 403, "errors.forbidden"},
      {"another port of this machine", "POST", "/api/app.boot", json + "Sec-Fetch-Site: same-site\r\n", 403,
       "errors.forbidden"},
      {"same-origin fetch", "POST", "/api/app.boot", json + "Sec-Fetch-Site: same-origin\r\n", 200, nullptr},
      {"cross-site event stream", "GET", "/api/events", "Sec-Fetch-Site: cross-site\r\n", 403, "errors.forbidden"},
      {"cross-site script load", "GET", "/index.html", "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\n", 403,
       "errors.forbidden"},
      {"cross-site link to the page", "GET", "/", "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\n", 200,
       nullptr},
      {"malformed operation name", "POST", "/api/nodot", json, 404, "errors.unknownOperation"},
      {"other method", "PUT", "/api/app.boot", json, 405, "errors.badRequest"},
      {"missing file", "GET", "/missing.js", "", 404, nullptr},
  };
  for (const auto& c : cases) {
    auto r = exchange(program_->port(), request(c.method, c.path, c.headers, c.method == "GET" ? "" : "{}"));
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
    // Checked before the error text and for every case, so refusals must carry these headers just
    // as successful replies do.
    EXPECT_EQ(r->headers["x-content-type-options"], "nosniff") << c.what;
    EXPECT_EQ(r->headers["referrer-policy"], "no-referrer") << c.what;
    if (c.errorKey) {
      auto v = parseJsonText(r->body);
      ASSERT_TRUE(v && v->is_object()) << c.what << ": " << r->body;
      EXPECT_EQ(v->at("ok"), false) << c.what;
      EXPECT_EQ(v->at("error"), Json(i18n::t(c.errorKey))) << c.what;
    }
  }
  // The session, launch and unreadable-request replies carry the same headers.
  auto noSession = exchange(program_->port(), "POST /api/app.boot HTTP/1.1\r\nHost: " + hostPort() + "\r\n" + json +
                                                  "Connection: close\r\nContent-Length: 2\r\n\r\n{}");
  ASSERT_TRUE(noSession);
  EXPECT_EQ(noSession->status, 401);
  EXPECT_EQ(noSession->headers["x-content-type-options"], "nosniff");
  auto garbage = exchange(program_->port(), "NOT\x01HTTP\r\n\r\n");
  ASSERT_TRUE(garbage);
  EXPECT_EQ(garbage->status, 400);
  EXPECT_EQ(garbage->headers["x-content-type-options"], "nosniff");
  // A fresh address is needed because SetUp has used up the first one.
  std::string url = program_->newLaunchUrl();
  auto launch = exchange(program_->port(), "GET " + url.substr(url.find("/?")) + " HTTP/1.1\r\nHost: " + hostPort() +
                                               "\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->status, 303);
  EXPECT_EQ(launch->headers["referrer-policy"], "no-referrer");
  // The page may not be framed by anything.
  auto doc = exchange(program_->port(), request("GET", "/", "Accept-Encoding: identity\r\n"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->body, kIndex);
  EXPECT_NE(doc->headers["content-security-policy"].find("frame-ancestors 'none'"), std::string::npos);
}

TEST_F(ServerTest, OperationsAnswerWhileManyPagesListenAndIdleOrSlowConnectionsWait) {
  const int port = program_->port();
  // Together these keep 250 connections open: 50 event streams, 150 that send nothing and 50 with
  // unfinished headers.
  std::vector<std::unique_ptr<Socket>> streams, idle, slow;
  for (int i = 0; i < 50; ++i) {
    streams.push_back(std::make_unique<Socket>(port));
    ASSERT_TRUE(openEvents(*streams.back())) << "stream " << i;
  }
  for (int i = 0; i < 150; ++i) {
    idle.push_back(std::make_unique<Socket>(port));
    ASSERT_TRUE(idle.back()->ok());
  }
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<Socket>(port));
    ASSERT_TRUE(slow.back()->send("POST /api/app.boot HTTP/1.1\r\nHost: " + hostPort() + "\r\n"));
  }
  // The slow ones keep sending a header one byte at a time, never finishing it.
  std::atomic<bool> done{false};
  // Each pass sends the next byte of the header to every slow socket, then sleeps 20 ms. The
  // 36-byte line takes at least 720 ms and then repeats. The blank line that would end the headers
  // never comes, so these requests stay incomplete.
  std::thread dribbler([&] {
    const std::string header = "X-Slow: abcdefghijklmnopqrstuvwxyz\r\n";
    for (size_t i = 0; !done; ++i) {
      for (auto& s : slow) s->send(std::string_view(header).substr(i % header.size(), 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  client_->set_read_timeout(30, 0);
  for (int i = 0; i < 20; ++i) {
    auto res = post("app.boot", "{}");
    ASSERT_TRUE(res) << "call " << i;
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(reply(res).at("ok"), true);
  }
  // And every open page still hears of a change.
  ASSERT_EQ(reply(post("prefs.set", R"({"key":"veldo:ui:menuCollapsed","value":true})")).at("ok"), true);
  for (size_t i = 0; i < streams.size(); ++i)
    EXPECT_TRUE(streams[i]->readUntil("event: pref", 10000)) << "stream " << i;
  // Must be set before the join, as the sending loop ends only on this flag.
  done = true;
  dribbler.join();
}

// Short time limits, so that the closing can be seen.
class ServerTimeoutTest : public ServerTest {
 protected:
  void SetUp() override {
    // In field order: 300 ms for a request, 300 ms idle, 2000 ms for a write and a stream comment
    // every 200 ms. They are set before the base SetUp because that is where they are handed to
    // the program.
    timeouts_ = ServerTimeouts{300, 300, 2000, 200};
    ServerTest::SetUp();
  }
};

TEST_F(ServerTimeoutTest, IdleAndSlowConnectionsAreClosedWhileEventStreamsStayOpen) {
  const int port = program_->port();
  Socket idle(port);
  EXPECT_TRUE(idle.closedByPeer(10000)) << "a connection that sends nothing";

  Socket kept(port);
  // Sent without Connection: close, so the connection is kept after the reply and it is the idle
  // limit that has to end it.
  ASSERT_TRUE(kept.send("POST /api/app.boot HTTP/1.1\r\nHost: " + hostPort() + "\r\nCookie: " + cookie_ +
                        "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"));
  ASSERT_TRUE(kept.readUntil("\"ok\":true", 10000));
  EXPECT_TRUE(kept.closedByPeer(10000)) << "a kept-alive connection with no next request";

  Socket slow(port);
  ASSERT_TRUE(slow.send("POST /api/app.boot HTTP/1.1\r\nHost: " + hostPort() + "\r\n"));
  bool closed = false;
  // At most 400 rounds of about 25 ms, some 10 seconds. A byte goes out far more often than every
  // 300 ms, so a limit that restarted with each byte would not close this connection; the limit
  // must cover the request as a whole.
  for (int i = 0; i < 400 && !closed; ++i) {
    slow.send("X");  // one byte at a time, more often than the idle limit
    closed = slow.closedByPeer(25);
  }
  EXPECT_TRUE(closed) << "a request that never finishes";

  Socket stream(port);
  ASSERT_TRUE(openEvents(stream));
  ASSERT_TRUE(stream.readUntil(": keep-alive\n\n", 10000));
  // Without this the next wait would find the comment already received and prove nothing about the
  // stream still being alive.
  stream.received().clear();
  EXPECT_TRUE(stream.readUntil(": keep-alive\n\n", 10000)) << "the stream outlives the idle limit";
  EXPECT_EQ(reply(post("app.boot", "{}")).at("ok"), true);
}

}  // namespace
}  // namespace veldo::api

namespace veldo::api {
namespace {

// A long read that reports how many transactions it sees, held inside its snapshot until
// the test lets it go.
class LongReadTest : public ServerTest {
 protected:
  // Runs before SetUp, so the extra operation is in place when options() passes registerApis_ to
  // the program.
  LongReadTest() {
    registerApis_ = [this](Registry& r, CoreLoop&) {
      r.addLongRead("test.report", [this](Context& ctx, const JsonObject&) {
        LongRead read;
        // The key is worked out from the context when the operation is called and then captured by
        // value, so the work itself needs only its read connection.
        read.work = [this, key = store::storeKey(ctx.store, "transactions")](store::ReadConnection& db) -> Json {
          auto count = [&] {
            store::SqliteStatement q =
                db.query("SELECT count(*) FROM records r JOIN lists l ON r.list = l.id WHERE l.key = ?1");
            q.bind(1, std::string_view(key));
            q.step();
            return q.columnInt(0);
          };
          // The first count comes before the signal, so the read has looked at the store before
          // the test makes its sale.
          std::int64_t before = count();
          started_.set_value();
          // Holds the read open until the test releases it. The second count then runs on the same
          // connection, after the sale.
          release_.get_future().wait();
          return ok(JsonObject{{"before", before}, {"after", count()}});
        };
        return read;
      });
    };
  }
  // Each promise can be set only once, so every further run of the operation needs fresh ones.
  std::promise<void> started_, release_;
};

// The sale is answered while the report still runs, and the report reads the store as it
// was when it began.
TEST_F(LongReadTest, ASaleAnswersWhileALongReadRunsAndTheReadKeepsItsSnapshot) {
  // The product is written through the core loop rather than from the test thread. Its stock of 5
  // leaves room for the sale of 1.
  program_->loop().call([&] {
    store::Batch b(program_->store());
    b.put(
        store::storeKey(program_->store(), "products"),
        JsonObject{{"id", "tea"}, {"name", "Tea"}, {"unit", "box"}, {"stock", 5}, {"buyPrice", 40}, {"sellPrice", 60}});
    EXPECT_TRUE(b.commit());
  });
  // The report's request does not return until it is released, so it needs its own thread and its
  // own client, leaving client_ free for the sale.
  auto reportThread = std::async(std::launch::async, [&] {
    httplib::Client c("127.0.0.1", program_->port());
    return c.Post("/api/test.report", {{"Cookie", cookie_}}, "{}", "application/json");
  });
  started_.get_future().wait();
  // Sent while the report is known to be waiting. If that read held up the core, this call could
  // not be answered.
  auto sale = post("stock.out", R"({"productId":"tea","qty":1,"jalaliDate":")" + i18n::todayJalali() + R"("})");
  ASSERT_TRUE(sale);
  EXPECT_EQ(reply(sale).at("ok"), true) << sale->body;
  // Comes only after the sale has been answered, so the report's second count is taken with the
  // sale already made.
  release_.set_value();
  auto report = reportThread.get();
  ASSERT_TRUE(report);
  Json r = reply(report);
  EXPECT_EQ(r.at("ok"), true) << report->body;
  EXPECT_EQ(r.at("before"), 0);
  // The sale has added a transaction by now, yet the count is still 0 because the read keeps the
  // view it began with.
  EXPECT_EQ(r.at("after"), 0);
  // The next read sees the sale.
  Json again;
  // The first report has ended, so nothing is using the old promises when they are replaced.
  std::promise<void>().swap(started_);
  std::promise<void>().swap(release_);
  // Released in advance, so this run passes its wait at once. Otherwise the call below would block
  // the test, with nobody left to release it.
  release_.set_value();
  auto next = post("test.report", "{}");
  ASSERT_TRUE(next);
  EXPECT_EQ(reply(next).at("after"), 1) << next->body;
}

}  // namespace
}  // namespace veldo::api
