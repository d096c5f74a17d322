#include "core/api/server.hpp"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "core/i18n/messages.hpp"
#include "core/store/store.hpp"
#include "core/undo/undo_stack.hpp"

namespace veldo::api {

namespace {

constexpr int kEventWaitMs = 15000;  // a keep-alive comment goes out at least this often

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

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(toJsonText(body), "application/json; charset=utf-8");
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

}  // namespace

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

Server::Server(CoreLoop& loop, Registry& registry, Context& context, embed::Bundle assets)
    : loop_(loop), registry_(registry), context_(context), assets_(assets), http_(std::make_unique<httplib::Server>()) {
  http_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  http_->set_payload_max_length(256u * 1024 * 1024);
  http_->set_keep_alive_max_count(1000);

  // Every request passes the Host and Origin checks first, then the session check.
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!hostAllowed(req) || !originAllowed(req)) {
      sendJson(res, 403, fail(i18n::t("errors.forbidden")));
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "GET" && req.path == "/" && req.has_param("launch")) return httplib::Server::HandlerResponse::Unhandled;
    if (!hasSession(req)) {
      sendJson(res, 401, fail(i18n::t("errors.unauthorized")));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  http_->Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) { handleEvents(req, res); });
  http_->Post(R"(/api/([A-Za-z0-9_]+\.[A-Za-z0-9_.]+))",
              [this](const httplib::Request& req, httplib::Response& res) { handleApi(req, res); });
  http_->Post(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
    sendJson(res, 404, fail(i18n::t("errors.unknownOperation")));
  });
  http_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { handleDocument(req, res); });
}

Server::~Server() { stop(); }

bool Server::bind(int port, std::string* error) {
  int bound = port == 0 ? http_->bind_to_any_port("127.0.0.1") : (http_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  port_ = bound;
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

void Server::run() { http_->listen_after_bind(); }

void Server::stop() {
  context_.events.close();
  if (http_) http_->stop();
}

std::string Server::cookieName() const { return "veldo_session_" + std::to_string(port_); }

bool Server::hostAllowed(const httplib::Request& req) const {
  std::string host = req.get_header_value("Host");
  std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool Server::originAllowed(const httplib::Request& req) const {
  if (!req.has_header("Origin")) return true;  // same-origin navigations and GETs send none
  std::string origin = req.get_header_value("Origin");
  std::string port = ":" + std::to_string(port_);
  return origin == "http://127.0.0.1" + port || origin == "http://localhost" + port;
}

bool Server::hasSession(const httplib::Request& req) {
  std::string value = cookieValue(req.get_header_value("Cookie"), cookieName());
  if (value.empty()) return false;
  std::lock_guard lock(mu_);
  for (const auto& s : sessions_)
    if (constantTimeEquals(s, value)) return true;
  return false;
}

void Server::handleDocument(const httplib::Request& req, httplib::Response& res) {
  if (req.has_param("launch")) {
    std::string token = req.get_param_value("launch");
    bool valid = false;
    {
      std::lock_guard lock(mu_);
      for (auto it = launchTokens_.begin(); it != launchTokens_.end(); ++it)
        if (constantTimeEquals(*it, token)) {
          launchTokens_.erase(it);  // one-time: the address cannot be used again
          valid = true;
          break;
        }
    }
    if (!valid && !hasSession(req)) {
      sendJson(res, 401, fail(i18n::t("errors.unauthorized")));
      return;
    }
    if (valid) {
      std::string session = randomHex(32);
      {
        std::lock_guard lock(mu_);
        sessions_.insert(session);
      }
      res.set_header("Set-Cookie", cookieName() + "=" + session + "; HttpOnly; SameSite=Strict; Path=/");
    }
    // Drop the token from the address the user sees.
    res.status = 303;
    res.set_header("Location", "/");
    res.set_header("Cache-Control", "no-store");
    return;
  }

  std::string path = req.path.size() > 1 ? req.path.substr(1) : "index.html";
  const embed::File* file = embed::find(assets_, path);
  // Addresses without an extension are pages of the interface: serve the document.
  if (!file && path.find('.') == std::string::npos) file = embed::find(assets_, "index.html");
  if (!file) {
    res.status = 404;
    res.set_content("Not found", "text/plain; charset=utf-8");
    return;
  }
  std::string type = contentTypeOf(file->path);
  res.set_header("Content-Security-Policy", kContentSecurityPolicy);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", file->path == "index.html" ? "no-cache" : "max-age=3600");
  std::string accept = req.get_header_value("Accept-Encoding");
  if (accept.find("br") != std::string::npos) {
    res.set_header("Content-Encoding", "br");
    res.set_content(std::string(file->brotli), type);
    return;
  }
  auto body = embed::decompress(*file);
  if (!body) {
    res.status = 500;
    res.set_content("Damaged asset", "text/plain; charset=utf-8");
    return;
  }
  res.set_content(std::move(*body), type);
}

void Server::handleApi(const httplib::Request& req, httplib::Response& res) {
  std::string op = req.matches[1];
  auto body = parseJsonText(req.body.empty() ? std::string_view("{}") : std::string_view(req.body));
  Json reply;
  try {
    reply = loop_.call([&]() -> Json {
      if (!body) return fail(i18n::t("errors.badRequest"));
      std::uint64_t pushes = context_.undo->pushCount();
      Json r = registry_.call(context_, op, *body);
      // A change that can be undone says so in its reply, so that the success toast the
      // page raises for it offers the undo button (the event stream may come later).
      if (context_.undo->pushCount() != pushes && r.is_object())
        r.as_object()["undoAt"] = context_.undo->lastPushAt();
      publishStateIfChanged();
      return r;
    });
  } catch (...) {
    reply = fail(i18n::t("errors.generic"));  // the core is shutting down
  }
  sendJson(res, 200, reply);
}

Json Server::stateJson() {
  return JsonObject{{"revision", context_.store.dataRevision()}, {"writes", context_.store.writeSequence()}};
}

void Server::publishStateIfChanged() {
  auto rev = context_.store.dataRevision();
  auto writes = context_.store.writeSequence();
  if (rev == publishedRevision_ && writes == publishedWrites_) return;
  publishedRevision_ = rev;
  publishedWrites_ = writes;
  context_.events.publish("state", stateJson());
}

void Server::handleEvents(const httplib::Request&, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  Json initial;
  try {
    initial = loop_.call([this] { return stateJson(); });
  } catch (...) {
    res.status = 503;
    return;
  }
  auto last = std::make_shared<std::uint64_t>(context_.events.lastSeq());
  auto greeted = std::make_shared<bool>(false);
  EventHub& hub = context_.events;
  res.set_chunked_content_provider(
      "text/event-stream", [&hub, last, greeted, initial](size_t, httplib::DataSink& sink) {
        if (!*greeted) {
          *greeted = true;
          std::string hello = "retry: 2000\nevent: state\ndata: " + toJsonText(initial) + "\n\n";
          return sink.write(hello.data(), hello.size());
        }
        auto events = hub.waitAfter(*last, kEventWaitMs);
        if (hub.closed()) {
          sink.done();
          return false;
        }
        std::string out;
        for (const Event& e : events) {
          out += "id: " + std::to_string(e.seq) + "\nevent: " + e.name + "\ndata: " + e.data + "\n\n";
          *last = e.seq;
        }
        if (out.empty()) out = ": keep-alive\n\n";
        return sink.write(out.data(), out.size());
      });
}

}  // namespace veldo::api
