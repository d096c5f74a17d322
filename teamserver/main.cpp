// veldo-teamserver: reads the command line, then serves or runs one operator command.
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "teamserver/cli.hpp"
#include "teamserver/api/public_api.hpp"
#include "teamserver/http/server.hpp"
#include "teamserver/operator.hpp"

namespace {

using namespace veldo::teamserver;

// An IPv6 address holds colons itself, so brackets set it apart from the port: "::1" with port
// 8080 becomes "[::1]:8080".
std::string listeningUrl(const http::Server& server, bool tls) {
  std::string host = server.address();
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return std::string(tls ? "https" : "http") + "://" + host + ":" + std::to_string(server.port());
}

int serve(const ServeOptions& o) {
  // Refused before the storage is opened, so this exit creates no database.
  if (!o.tlsCert.empty()) {
    std::fprintf(stderr, "veldo-teamserver: https is not served by this build; put a TLS proxy in front\n");
    return 2;
  }
  // Declared before the router and the server, so it is destroyed after them; the routes are set
  // up with a reference to it.
  auto storage = openStorage(o);
  http::Router router;
  api::addPublicRoutes(router, *storage);
  http::Server server(std::move(router));
  server.listen(o.bind, o.port);
  boost::asio::signal_set signals(server.context(), SIGINT, SIGTERM);
  // The wait runs on the server's own loop, as an ordinary handler and not inside the signal, so
  // it may call stop(). An error means that the wait was cancelled, not that a signal came.
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (!ec) server.stop();
  });
  // Printed after listen(), so that port 0 shows the port really taken. The flush matters when
  // stdout is a pipe or a file: the line would otherwise stay in the buffer while run() blocks.
  std::printf("listening on %s\n", listeningUrl(server, false).c_str());
  std::fflush(stdout);
  server.run(o.threads);
  return 0;
}

}  // namespace

// Exit code 2 stands for a command line that does not parse, 1 for an exception from any command;
// otherwise the command's own code is returned.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = parseCommandLine(args);
  if (!parsed.ok) {
    std::fprintf(stderr, "veldo-teamserver: %s\n(veldo-teamserver --help lists the options)\n", parsed.error.c_str());
    return 2;
  }
  const CommandLine& line = parsed.line;
  try {
    switch (line.command) {
      case Command::Help:
        std::fputs(usageText().c_str(), stdout);
        return 0;
      case Command::Version:
        std::printf("veldo-teamserver %s\n", VELDO_VERSION);
        return 0;
      case Command::Serve:
        return serve(line.options);
      default: {
        auto storage = openStorage(line.options);
        std::string out, err;
        int code = runOperatorCommand(line, *storage, out, err);
        if (!out.empty()) std::printf("%s\n", out.c_str());
        if (!err.empty()) std::fprintf(stderr, "veldo-teamserver: %s\n", err.c_str());
        return code;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veldo-teamserver: %s\n", e.what());
    return 1;
  }
}
