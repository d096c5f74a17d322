// The veldo executable: parses the command line, starts the core and serves the interface.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "core/api/program.hpp"
#include "host/cli.hpp"

extern char** environ;

namespace veldo::web {
embed::Bundle assets();
}

namespace {

// Opens an address in the system browser without a shell.
void openInBrowser(const std::string& url) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    std::cerr << "veldo: cannot open a browser; open the address above yourself\n";
    return;
  }
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  using veldo::host::CommandLine;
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

  // Ctrl+C and SIGTERM are taken by one waiting thread, which stops the server cleanly.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  veldo::api::ProgramOptions options;
  options.dataDir = veldo::api::resolveDataDir(cl.dataDir);
  options.port = cl.port;
  std::string error;
  auto program = veldo::api::Program::start(options, veldo::web::assets(), &error);
  if (!program) {
    std::cerr << "veldo: " << error << "\n";
    return 1;
  }

  std::string url = program->newLaunchUrl();
  std::cout << url << std::endl;
  if (cl.open) openInBrowser(url);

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
  return 0;
}
