#pragma once
// The private loopback HTTP server between the interface and the core.
//
// One event loop thread serves every connection: operations are handed to the core
// thread and answered when it is done, event streams wait without holding a thread, and
// idle or slow connections are closed after a while.
//
// It listens on 127.0.0.1 only. A one-time launch token in the first address becomes an
// HttpOnly same-site session cookie; every other request needs that session. The Host
// header must name this loopback address and port and an Origin, when sent, must be this
// server: a page of another site can neither read nor drive the core. Operations take
// JSON bodies only and requests that a browser marks as coming from another site are
// refused, so a form or a no-cors fetch from elsewhere cannot reach an operation.
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/api/core_loop.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/api/state_event.hpp"
#include "core/embed/embedded.hpp"

namespace veldo::api {

// The document's content security policy: scripts only from the program's own assets,
// and connections only back to this server (the core makes every outside call).
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "font-src 'self' data:; connect-src 'self'; media-src 'self' blob:; object-src 'none'; frame-src 'none'; "
    "base-uri 'self'; frame-ancestors 'none'";

// How long the server waits on a connection (in milliseconds).
struct ServerTimeouts {
  int requestMs = 30000;           // to receive one request's headers and body
  int idleMs = 60000;              // a kept-alive connection between requests
  int writeMs = 30000;             // for the page to take a reply or an event
  int keepAliveCommentMs = 15000;  // an event stream sends a comment at least this often
};

class Server {
 public:
  Server(CoreLoop& loop, Registry& registry, Context& context, embed::Bundle assets, ServerTimeouts timeouts = {});
  ~Server();

  // Binds 127.0.0.1:port (0 = any free port). False with a reason when it cannot.
  bool bind(int port, std::string* error);
  int port() const { return port_; }
  // A new one-time launch address: http://127.0.0.1:<port>/?launch=<token>.
  std::string newLaunchUrl();
  // Serves on the calling thread until stop(); returns when stopped.
  void run();
  void stop();  // from any thread

  // After an operation: tells open pages when the data changed and which keys it wrote
  // (called on the core thread).
  void publishStateIfChanged();

 private:
  struct Net;  // the event loop, the listening socket and the open connections
  bool hasSession(const std::string& cookieHeader);
  bool takeLaunchToken(const std::string& token);
  std::string newSession();
  std::string cookieName() const;
  Json stateJson();

  CoreLoop& loop_;
  Registry& registry_;
  Context& context_;
  embed::Bundle assets_;
  std::unique_ptr<Net> net_;
  int port_ = 0;
  int listener_ = 0;
  std::mutex mu_;
  std::set<std::string> launchTokens_;
  std::set<std::string> sessions_;
  StateNotices state_;  // what the last "state" event told the pages
};

// A random text of 2 × bytes hexadecimal digits from a secure source.
std::string randomHex(std::size_t bytes);

}  // namespace veldo::api
