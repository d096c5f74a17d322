#pragma once
// The running core: the store, the core thread, the operations and the loopback server,
// wired together in their start-up order.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/core_loop.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/api/server.hpp"
#include "core/embed/embedded.hpp"
#include "core/store/store.hpp"

namespace veldo::api {

// The data folder: the flag when given, else $XDG_DATA_HOME/veldo, else
// ~/.local/share/veldo.
std::string resolveDataDir(const std::optional<std::string>& flag);
// Creates the folder (and missing parents) with owner-only permissions; false with a
// reason when it cannot.
bool ensurePrivateDir(const std::string& dir, std::string* error);

struct ProgramOptions {
  std::string dataDir;
  int port = 0;  // 0 = any free port
  ServerTimeouts timeouts;
  // Operations of the host (the desktop services), registered with the core's own.
  std::function<void(Registry&, CoreLoop&)> registerApis;
};

class Program {
 public:
  // Opens the store in the data folder, migrates and repairs it, loads the language and
  // binds the server. Nothing, with a reason, when any step fails.
  static std::unique_ptr<Program> start(const ProgramOptions& options, embed::Bundle assets, std::string* error);
  ~Program();

  std::string newLaunchUrl() { return server_->newLaunchUrl(); }
  int port() const { return server_->port(); }
  void run() { server_->run(); }  // until stop()
  void stop();

  CoreLoop& loop() { return loop_; }
  const Registry& registry() const { return registry_; }
  store::Store& store() { return *store_; }

 private:
  Program() = default;
  int lockFd_ = -1;  // holds the data folder's lock while the program runs
  std::unique_ptr<store::Store> store_;
  EventHub events_;
  Registry registry_;
  std::unique_ptr<Context> context_;
  CoreLoop loop_;
  std::unique_ptr<Server> server_;
};

}  // namespace veldo::api
