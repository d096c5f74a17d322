#pragma once
// The private loopback HTTP server between the interface and the core.
//
// It listens on 127.0.0.1 only. A one-time launch token in the first address becomes an
// HttpOnly same-site session cookie; every other request needs that session. The Host
// header must name this loopback address and port and an Origin, when sent, must be this
// server: a page of another site can neither read nor drive the core.
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/api/core_loop.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/embed/embedded.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace veldo::api {

// The document's content security policy: scripts only from the program's own assets,
// and connections only back to this server (the core makes every outside call).
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self'; media-src 'self' blob:; object-src 'none'; frame-src 'none'; "
    "base-uri 'self'";

class Server {
 public:
  Server(CoreLoop& loop, Registry& registry, Context& context, embed::Bundle assets);
  ~Server();

  // Binds 127.0.0.1:port (0 = any free port). False with a reason when it cannot.
  bool bind(int port, std::string* error);
  int port() const { return port_; }
  // A new one-time launch address: http://127.0.0.1:<port>/?launch=<token>.
  std::string newLaunchUrl();
  // Serves until stop(); returns when stopped.
  void run();
  void stop();

  // After an operation: tells open pages when the data changed (called on the core thread).
  void publishStateIfChanged();

 private:
  bool hostAllowed(const httplib::Request& req) const;
  bool originAllowed(const httplib::Request& req) const;
  bool hasSession(const httplib::Request& req);
  std::string cookieName() const;
  void handleDocument(const httplib::Request& req, httplib::Response& res);
  void handleApi(const httplib::Request& req, httplib::Response& res);
  void handleEvents(const httplib::Request& req, httplib::Response& res);
  Json stateJson();

  CoreLoop& loop_;
  Registry& registry_;
  Context& context_;
  embed::Bundle assets_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  std::mutex mu_;
  std::set<std::string> launchTokens_;
  std::set<std::string> sessions_;
  std::uint64_t publishedRevision_ = 0;
  std::uint64_t publishedWrites_ = 0;
};

// A random text of 2 × bytes hexadecimal digits from a secure source.
std::string randomHex(std::size_t bytes);

}  // namespace veldo::api
