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

// What the executable wires in (host/wiring.hpp), called in start-up order. The core
// knows no module: every module's part of the start-up comes through here.
struct ProgramWiring {
  // On the core thread, first thing after the store opens: the modules' keepers of the
  // running figures they hold in the store, so that every later write keeps them.
  std::function<void(store::Store&)> keepFigures;
  // On the core thread, after the base's own start-up (migration, workspace list, language).
  std::function<void(store::Store&)> startUp;
  // Every operation: the host's (the desktop services) and each module's.
  std::function<void(Registry&, CoreLoop&)> registerOps;
  // After the operations, before the server is made: the modules' background work.
  std::function<void(Context&)> started;
};

struct ProgramOptions {
  std::string dataDir;
  int port = 0;  // 0 = any free port
  ServerTimeouts timeouts;
  ProgramWiring wiring;
};

class Program {
 public:
  // Opens the store in the data folder, starts the modules' figure keepers, migrates and
  // repairs the store, loads the language, registers the operations and binds the
  // server. Nothing, with a reason, when any step fails.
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
