#include "core/api/server.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/string.hpp>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <unordered_map>

#include "core/api/http_connection.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/error_log.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::api {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

std::string contentTypeOf(std::string_view path) {
  auto dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  if (ext == "html") return "text/html; charset=utf-8";
  if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "json") return "application/json; charset=utf-8";
  if (ext == "webmanifest") return "application/manifest+json; charset=utf-8";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "ico") return "image/x-icon";
  if (ext == "woff2") return "font/woff2";
  if (ext == "woff") return "font/woff";
  if (ext == "ttf") return "font/ttf";
  if (ext == "txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Every reply, of any kind: the browser never guesses a type, and no address of this
// server leaves in a Referer.
void addCommonHeaders(HttpReply& r) {
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("Referrer-Policy", "no-referrer");
}

HttpReply jsonReply(int status, const Json& body) {
  HttpReply r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  r.headers.emplace_back("Cache-Control", "no-store");
  addCommonHeaders(r);
  r.body = toJsonText(body);
  return r;
}

HttpReply textReply(int status, std::string text) {
  HttpReply r;
  r.status = status;
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  addCommonHeaders(r);
  r.body = std::move(text);
  return r;
}

// The value of one cookie in a Cookie header.
std::string cookieValue(const std::string& header, const std::string& name) {
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(pos, end - pos);
    size_t start = part.find_first_not_of(' ');
    if (start != std::string::npos) {
      part = part.substr(start);
      if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 && part[name.size()] == '=')
        return part.substr(name.size() + 1);
    }
    pos = end + 1;
  }
  return {};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    int hi = 0, lo = 0;
    if (s[i] == '%' && i + 2 < s.size() && (hi = hexValue(s[i + 1])) >= 0 && (lo = hexValue(s[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (plusIsSpace && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// The value of one parameter of a query text, if it is there.
std::optional<std::string> queryParam(std::string_view query, std::string_view name) {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string_view::npos) end = query.size();
    std::string_view part = query.substr(pos, end - pos);
    size_t eq = part.find('=');
    std::string key = percentDecode(part.substr(0, eq), true);
    if (key == name) return eq == std::string_view::npos ? std::string() : percentDecode(part.substr(eq + 1), true);
    pos = end + 1;
  }
  return std::nullopt;
}

// An operation name: area.operation, letters, digits and underscores.
bool isOperationName(std::string_view op) {
  auto dot = op.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == op.size()) return false;
  for (size_t i = 0; i < op.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(op[i]);
    if (!(std::isalnum(c) || c == '_' || (c == '.' && i > dot) || i == dot)) return false;
  }
  return true;
}

// The media type of a Content-Type header, lower case, without its parameters.
std::string mediaType(std::string_view contentType) {
  std::string_view t = contentType.substr(0, contentType.find(';'));
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  std::string out(t);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The event loop's door for other threads: posting is dropped once the server is gone.
struct IoGate {
  std::mutex mu;
  asio::io_context* io = nullptr;
  template <class F>
  void post(F&& f) {
    std::lock_guard lock(mu);
    if (io) asio::post(*io, std::forward<F>(f));
  }
};

// Work handed to the core thread for one request: its result goes back to the event loop
// as the reply. When the core stops before doing the work, the page still gets an answer.
class CoreReply {
 public:
  CoreReply(std::shared_ptr<IoGate> gate, std::weak_ptr<HttpConnection> conn, std::function<HttpReply()> fallback)
      : gate_(std::move(gate)), conn_(std::move(conn)), fallback_(std::move(fallback)) {}
  CoreReply(const CoreReply&) = delete;
  CoreReply& operator=(const CoreReply&) = delete;
  ~CoreReply() {
    if (!done_) send(fallback_());
  }
  void send(HttpReply r) {
    done_ = true;
    gate_->post([conn = conn_, r = std::move(r)]() mutable {
      if (auto c = conn.lock()) c->reply(std::move(r));
    });
  }
  template <class F>
  void then(F&& onLoop) {
    done_ = true;
    gate_->post([conn = conn_, f = std::forward<F>(onLoop)]() mutable {
      if (auto c = conn.lock()) f(*c);
    });
  }

 private:
  std::shared_ptr<IoGate> gate_;
  std::weak_ptr<HttpConnection> conn_;
  std::function<HttpReply()> fallback_;
  bool done_ = false;
};

}  // namespace

struct Server::Net {
  Net(Server& server, const ServerTimeouts& t) : server(server), acceptor(io), retryAccept(io) {
    limits.requestTimeoutMs = t.requestMs;
    limits.idleTimeoutMs = t.idleMs;
    limits.writeTimeoutMs = t.writeMs;
    limits.keepAliveCommentMs = t.keepAliveCommentMs;
    gate->io = &io;
  }

  Server& server;
  asio::io_context io{1};
  tcp::acceptor acceptor;
  asio::steady_timer retryAccept;
  HttpLimits limits;
  std::shared_ptr<IoGate> gate = std::make_shared<IoGate>();
  // Every open connection, so that event streams hear of news and all close on stop.
  std::unordered_map<HttpConnection*, std::shared_ptr<HttpConnection>> connections;

  void accept();
  void onRequest(const std::shared_ptr<HttpConnection>& conn, HttpRequest&& req);
  bool hostAllowed(const HttpRequest& req) const;
  bool originAllowed(const HttpRequest& req) const;
  bool fetchSiteAllowed(const HttpRequest& req, std::string_view path) const;
  HttpReply launch(const HttpRequest& req, const std::string& token);
  HttpReply document(const HttpRequest& req, const std::string& path);
  void operation(const std::shared_ptr<HttpConnection>& conn, std::string op, std::string body);
  void events(const std::shared_ptr<HttpConnection>& conn);
  void notifyStreams() {
    for (auto& [raw, conn] : connections) conn->notify();
  }
};

void Server::Net::accept() {
  acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (!acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors or memory: try again shortly rather than spin. A peer that
      // went away before it was taken is simply passed over.
      bool exhausted = ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
                       ec == asio::error::no_memory || ec.value() == ENFILE;
      if (!exhausted) return accept();
      retryAccept.expires_after(std::chrono::milliseconds(50));
      retryAccept.async_wait([this](boost::system::error_code e) {
        if (!e) accept();
      });
      return;
    }
    HttpConnection::Handlers handlers;
    handlers.onRequest = [this](const std::shared_ptr<HttpConnection>& c, HttpRequest&& r) {
      onRequest(c, std::move(r));
    };
    handlers.unreadable = [](int status) {
      return jsonReply(status, fail(i18n::t(status == 413 ? "errors.tooLarge" : "errors.badRequest")));
    };
    handlers.onClosed = [this](HttpConnection* c) {
      // Dropped later: the connection may still be inside one of its own calls.
      asio::post(io, [this, c] { connections.erase(c); });
    };
    auto conn = std::make_shared<HttpConnection>(std::move(socket), limits, std::move(handlers));
    connections.emplace(conn.get(), conn);
    conn->start();
    accept();
  });
}

bool Server::Net::hostAllowed(const HttpRequest& req) const {
  std::string_view host = req[http::field::host];
  std::string port = ":" + std::to_string(server.port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool Server::Net::originAllowed(const HttpRequest& req) const {
  auto it = req.find(http::field::origin);
  if (it == req.end()) return true;  // same-origin navigations and GETs send none
  std::string_view origin = it->value();
  std::string port = ":" + std::to_string(server.port_);
  return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

// The browser's own word on who asked: a request from another site (or another port of
// this machine) may only open the page, never call the core or load its parts.
bool Server::Net::fetchSiteAllowed(const HttpRequest& req, std::string_view path) const {
  std::string_view site = req["Sec-Fetch-Site"];
  if (site.empty() || site == "same-origin" || site == "none") return true;
  bool navigation = (req.method() == http::verb::get || req.method() == http::verb::head) &&
                    req["Sec-Fetch-Mode"] == "navigate" && path.rfind("/api/", 0) != 0;
  return navigation;
}

void Server::Net::onRequest(const std::shared_ptr<HttpConnection>& conn, HttpRequest&& req) {
  std::string_view target = req.target();
  std::string_view rawPath = target.substr(0, target.find('?'));
  std::string_view query = rawPath.size() < target.size() ? target.substr(rawPath.size() + 1) : std::string_view();
  std::string path = percentDecode(rawPath, false);
  bool get = req.method() == http::verb::get || req.method() == http::verb::head;
  bool head = req.method() == http::verb::head;

  // Every request passes the Host, Origin and fetch-site checks first, then the session check.
  if (!hostAllowed(req) || !originAllowed(req) || !fetchSiteAllowed(req, path))
    return conn->reply(jsonReply(403, fail(i18n::t("errors.forbidden"))));
  std::optional<std::string> token = get && path == "/" ? queryParam(query, "launch") : std::nullopt;
  if (token) {
    HttpReply r = launch(req, *token);
    r.headOnly = head;
    return conn->reply(std::move(r));
  }
  if (!server.hasSession(std::string(req[http::field::cookie])))
    return conn->reply(jsonReply(401, fail(i18n::t("errors.unauthorized"))));

  if (req.method() == http::verb::post && path.rfind("/api/", 0) == 0) {
    if (mediaType(req[http::field::content_type]) != "application/json")
      return conn->reply(jsonReply(415, fail(i18n::t("errors.notJson"))));
    std::string op = path.substr(5);
    if (!isOperationName(op)) return conn->reply(jsonReply(404, fail(i18n::t("errors.unknownOperation"))));
    return operation(conn, std::move(op), std::move(req.body()));
  }
  if (req.method() == http::verb::get && path == "/api/events") return events(conn);
  if (get) {
    HttpReply r = document(req, path);
    r.headOnly = head;
    return conn->reply(std::move(r));
  }
  conn->reply(jsonReply(405, fail(i18n::t("errors.badRequest"))));
}

HttpReply Server::Net::launch(const HttpRequest& req, const std::string& token) {
  bool valid = server.takeLaunchToken(token);
  if (!valid && !server.hasSession(std::string(req[http::field::cookie])))
    return jsonReply(401, fail(i18n::t("errors.unauthorized")));
  HttpReply r;
  r.status = 303;
  if (valid)
    r.headers.emplace_back("Set-Cookie",
                           server.cookieName() + "=" + server.newSession() + "; HttpOnly; SameSite=Strict; Path=/");
  // Drop the token from the address the user sees.
  r.headers.emplace_back("Location", "/");
  r.headers.emplace_back("Cache-Control", "no-store");
  addCommonHeaders(r);
  return r;
}

HttpReply Server::Net::document(const HttpRequest& req, const std::string& rawPath) {
  std::string path = rawPath.size() > 1 ? rawPath.substr(1) : "index.html";
  const embed::File* file = embed::find(server.assets_, path);
  // Addresses without an extension are pages of the interface: serve the document.
  if (!file && path.find('.') == std::string::npos) file = embed::find(server.assets_, "index.html");
  if (!file) return textReply(404, "Not found");
  HttpReply r;
  r.headers.emplace_back("Content-Type", contentTypeOf(file->path));
  r.headers.emplace_back("Content-Security-Policy", kContentSecurityPolicy);
  r.headers.emplace_back("Cache-Control", file->path == "index.html" ? "no-cache" : "max-age=3600");
  addCommonHeaders(r);
  std::string_view accept = req[http::field::accept_encoding];
  if (accept.find("br") != std::string_view::npos) {
    r.headers.emplace_back("Content-Encoding", "br");
    r.staticBody = std::string_view(file->brotli);
    return r;
  }
  auto body = embed::decompress(*file);
  if (!body) return textReply(500, "Damaged asset");
  r.body = std::move(*body);
  return r;
}

void Server::Net::operation(const std::shared_ptr<HttpConnection>& conn, std::string op, std::string body) {
  auto done = std::make_shared<CoreReply>(gate, conn, [] {
    return jsonReply(200, fail(i18n::t("errors.generic")));  // the core is shutting down
  });
  Server& s = server;
  s.loop_.post([&s, done, op = std::move(op), body = std::move(body)] {
    auto parsed = parseJsonText(body.empty() ? std::string_view("{}") : std::string_view(body));
    Json r;
    if (!parsed) {
      r = fail(i18n::t("errors.badRequest"));
    } else {
      try {
        std::uint64_t pushes = s.context_.undo->pushCount();
        Started started = s.registry_.start(s.context_, op, *parsed);
        if (started.work) {
          // A long read: its work runs on a reader thread of its own, and the core thread
          // goes on with the next call at once. It changes nothing, so no state event.
          store::Store* st = &s.context_.store;
          s.loop_.background([done, started = std::move(started), st](const CoreLoop::Poster& post) {
            std::string failure;
            Json reply = runLongRead(started, &failure);
            if (!failure.empty()) post([st, failure] { store::logError(*st, "api", failure); });
            done->send(jsonReply(200, reply));
          });
          return;
        }
        r = std::move(started.reply);
        // A change that can be undone says so in its reply, so that the success toast the
        // page raises for it offers the undo button (the event stream may come later).
        if (s.context_.undo->pushCount() != pushes && r.is_object())
          r.as_object()["undoAt"] = s.context_.undo->lastPushAt();
        s.publishStateIfChanged();
      } catch (...) {
        r = fail(i18n::t("errors.generic"));
      }
    }
    done->send(jsonReply(200, r));
  });
}

void Server::Net::events(const std::shared_ptr<HttpConnection>& conn) {
  auto done = std::make_shared<CoreReply>(gate, conn, [] { return textReply(503, "Stopping"); });
  Server& s = server;
  s.loop_.post([&s, done] {
    // Read on the core thread together, so the stream misses nothing published after
    // the state it greets with.
    std::string greeting = "retry: 2000\nevent: state\ndata: " + toJsonText(s.stateJson()) + "\n\n";
    auto last = std::make_shared<std::uint64_t>(s.context_.events.lastSeq());
    EventHub* hub = &s.context_.events;
    done->then([greeting = std::move(greeting), last, hub](HttpConnection& c) {
      HttpReply head;
      head.headers.emplace_back("Content-Type", "text/event-stream");
      head.headers.emplace_back("Cache-Control", "no-store");
      addCommonHeaders(head);
      c.beginStream(std::move(head), greeting, [hub, last](bool& ended) {
        if (hub->closed()) {
          ended = true;
          return std::string();
        }
        std::string out;
        for (const Event& e : hub->eventsAfter(*last)) {
          out += "id: " + std::to_string(e.seq) + "\nevent: " + e.name + "\ndata: " + e.data + "\n\n";
          *last = e.seq;
        }
        return out;
      });
    });
  });
}

std::string randomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("no secure random source");
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(bytes * 2);
  for (unsigned char c : raw) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

Server::Server(CoreLoop& loop, Registry& registry, Context& context, embed::Bundle assets, ServerTimeouts timeouts)
    : loop_(loop),
      registry_(registry),
      context_(context),
      assets_(assets),
      net_(std::make_unique<Net>(*this, timeouts)),
      state_(context.store, context.events) {
  // News from the hub reaches the open streams on the event loop.
  listener_ =
      context_.events.listen([gate = net_->gate, net = net_.get()] { gate->post([net] { net->notifyStreams(); }); });
}

Server::~Server() {
  stop();
  context_.events.unlisten(listener_);
  {
    std::lock_guard lock(net_->gate->mu);
    net_->gate->io = nullptr;  // work the core still holds can no longer reach the loop
  }
}

bool Server::bind(int port, std::string* error) {
  boost::system::error_code ec;
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
  auto& a = net_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    a.close(ec);
    if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  port_ = a.local_endpoint().port();
  return true;
}

std::string Server::newLaunchUrl() {
  std::string token = randomHex(32);
  {
    std::lock_guard lock(mu_);
    launchTokens_.insert(token);
  }
  return "http://127.0.0.1:" + std::to_string(port_) + "/?launch=" + token;
}

void Server::run() {
  net_->accept();
  net_->io.run();
  // Stopped: every connection ends here, on the loop's own thread.
  boost::system::error_code ec;
  net_->acceptor.close(ec);
  auto open = std::move(net_->connections);
  for (auto& [raw, conn] : open) conn->close();
}

void Server::stop() {
  context_.events.close();
  net_->io.stop();
}

std::string Server::cookieName() const { return "veldo_session_" + std::to_string(port_); }

bool Server::hasSession(const std::string& cookieHeader) {
  std::string value = cookieValue(cookieHeader, cookieName());
  if (value.empty()) return false;
  std::lock_guard lock(mu_);
  for (const auto& s : sessions_)
    if (constantTimeEquals(s, value)) return true;
  return false;
}

bool Server::takeLaunchToken(const std::string& token) {
  std::lock_guard lock(mu_);
  for (auto it = launchTokens_.begin(); it != launchTokens_.end(); ++it)
    if (constantTimeEquals(*it, token)) {
      launchTokens_.erase(it);  // one-time: the address cannot be used again
      return true;
    }
  return false;
}

std::string Server::newSession() {
  std::string session = randomHex(32);
  std::lock_guard lock(mu_);
  sessions_.insert(session);
  return session;
}

Json Server::stateJson() { return state_.current(); }

void Server::publishStateIfChanged() { state_.publishIfChanged(); }

}  // namespace veldo::api
