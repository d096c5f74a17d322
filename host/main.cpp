// The veldo executable: parses the command line, then either opens the program's window
// (the default, when there is a display) or serves the interface to a browser.
#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "core/api/program.hpp"
#include "host/autostart.hpp"
#include "host/cli.hpp"
#include "host/linux/desktop_app.hpp"
#include "host/platform_api.hpp"
#include "host/self_update.hpp"
#include "host/wiring.hpp"

namespace veldo::web {
embed::Bundle assets();
}
namespace veldo::host {
embed::Bundle iconAssets();
}

namespace {

using veldo::host::CommandLine;

// A thread takes its signal mask from the thread that starts it, and libraries start
// threads while they load, before main runs (the web engine's JavaScript heap starts its
// memory scavenger from its initialiser). Run from the executable's pre-initialisation
// array, before any library's initialiser, this blocks the stop signals for every thread
// to come: only the one that waits for them (serve) or the main loop's handler (the
// window) ever receives them, so a stop is always the clean one.
void blockStopSignals(int, char**, char**) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}
[[gnu::used, gnu::section(".preinit_array")]] void (*const kBlockStopSignalsFirst)(int, char**,
                                                                                   char**) = blockStopSignals;

constexpr const char* kStartFailed = "خطا در اجرای ولدو";

veldo::api::ProgramOptions programOptions(const CommandLine& cl, veldo::host::Platform& platform,
                                          veldo::host::SelfUpdater* updater) {
  veldo::api::ProgramOptions options;
  options.dataDir = veldo::api::resolveDataDir(cl.dataDir);
  options.port = cl.port;
  options.wiring =
      veldo::host::programWiring([&platform, updater](veldo::api::Registry& registry, veldo::api::CoreLoop& loop) {
        veldo::host::registerPlatformApi(registry, platform, updater, loop);
      });
  return options;
}

// Serve mode: the interface in a browser, until Ctrl+C or SIGTERM.
int serve(const CommandLine& cl) {
  // The stop signals, blocked in every thread since start-up, are taken by one waiting
  // thread, which stops the server cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  veldo::host::HeadlessPlatform platform;
  std::string error;
  auto program = veldo::api::Program::start(programOptions(cl, platform, nullptr), veldo::web::assets(), &error);
  if (!program) {
    std::cerr << "veldo: " << error << "\n";
    return 1;
  }
  std::string url = program->newLaunchUrl();
  std::cout << url << std::endl;
  if (cl.open && !veldo::host::spawnDetached({"xdg-open", url}))
    std::cerr << "veldo: cannot open a browser; open the address above yourself\n";

  std::thread signalWaiter([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    program->stop();
  });
  program->run();
  // Stopped by a signal, or the server ended by itself: wake the waiter either way.
  kill(getpid(), SIGTERM);
  signalWaiter.join();
  program.reset();
  std::cerr << "veldo: stopped\n";
  return 0;
}

// Builds the program (store, core thread, server) on a thread with an 8 MiB stack, as the
// start-up work may recurse deeply over stored data; joined before the window exists.
struct StartResult {
  std::unique_ptr<veldo::api::Program> program;
  std::string error;
  bool threadFailed = false;
};

StartResult startOnLargeStack(const veldo::api::ProgramOptions& options) {
  StartResult result;
  struct Job {
    const veldo::api::ProgramOptions* options;
    StartResult* result;
  } job{&options, &result};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_t thread;
  bool created = pthread_attr_setstacksize(&attr, 8u << 20) == 0 &&
                 pthread_create(
                     &thread, &attr,
                     +[](void* data) -> void* {
                       auto* j = static_cast<Job*>(data);
                       j->result->program =
                           veldo::api::Program::start(*j->options, veldo::web::assets(), &j->result->error);
                       return nullptr;
                     },
                     &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) {
    result.threadFailed = true;
    return result;
  }
  pthread_join(thread, nullptr);
  return result;
}

// The program's window. Returns the exit status; sets `relaunch` after an update.
int runDesktop(const CommandLine& cl, veldo::host::DesktopApp& desktop, bool& relaunch) {
  auto updater = veldo::host::makeSelfUpdater(veldo::host::currentExecutablePath());
  StartResult started = startOnLargeStack(programOptions(cl, desktop, updater.get()));
  if (started.threadFailed) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return 1;
  }
  if (!started.program) {
    std::cerr << "veldo: " << started.error << "\n" << kStartFailed << "\n";
    return 1;
  }
  auto& program = started.program;
  std::thread server([&] { program->run(); });
  // Ctrl+C and SIGTERM close the window like the close button.
  for (int sig : {SIGINT, SIGTERM})
    g_unix_signal_add(
        sig,
        +[](gpointer app) -> gboolean {
          static_cast<veldo::host::DesktopApp*>(app)->quit();
          return G_SOURCE_CONTINUE;
        },
        &desktop);
  // Blocked since start-up; now the main thread (only) takes them, through the handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);
  int status = desktop.run(program->newLaunchUrl(), cl.background, veldo::host::iconAssets());
  program->stop();
  server.join();
  program.reset();
  updater.reset();
  relaunch = desktop.relaunchRequested();
  return status;
}

// After an update: the new executable takes the place of this process, with the same
// arguments but shown (the user asked for the update, so the window must come back).
void relaunchSelf(int argc, char** argv) {
  std::string exe = veldo::host::currentExecutablePath();
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) != "--background") args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(exe.c_str(), args.data());
  std::cerr << "veldo: cannot start the updated program: " << exe << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl = veldo::host::parseCommandLine(args);
  if (!cl.error.empty()) {
    std::cerr << "veldo: " << cl.error << "\n\n" << veldo::host::helpText();
    return 2;
  }
  if (cl.command == CommandLine::Command::Help) {
    std::cout << veldo::host::helpText();
    return 0;
  }
  if (cl.command == CommandLine::Command::Version) {
    std::cout << "Veldo " VELDO_VERSION "\n";
    return 0;
  }
  signal(SIGPIPE, SIG_IGN);
  for (const auto& a : cl.ignored) std::cerr << "veldo: ignoring argument " << a << "\n";
  veldo::host::currentExecutablePath();  // resolved now, before an update replaces the file

  if (cl.command == CommandLine::Command::Serve) return serve(cl);
  if (!veldo::host::DesktopApp::openDisplay()) {
    std::cerr << "veldo: no display; serving the interface to a browser instead\n";
    return serve(cl);
  }

  bool relaunch = false;
  int status = 0;
  {
    veldo::host::DesktopApp desktop;
    // A copy already running shows its window; this one ends at once.
    if (!desktop.claimSingleInstance()) return 0;
    status = runDesktop(cl, desktop, relaunch);
  }  // the bus name is given back here, before a relaunch asks for it
  if (relaunch) relaunchSelf(argc, argv);
  return status;
}
