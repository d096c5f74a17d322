#include "host/cli.hpp"

#include <charconv>

namespace veldo::host {

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  size_t i = 0;
  if (!args.empty() && args[0] == "serve") {
    cl.command = CommandLine::Command::Serve;
    i = 1;
  }
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const std::string& name) -> std::optional<std::string> {
      if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
      if (a == name && i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (a == "--help" || a == "-h") {
      cl.command = CommandLine::Command::Help;
      return cl;
    } else if (a == "--version") {
      cl.command = CommandLine::Command::Version;
      return cl;
    } else if (a == "--background") {
      cl.background = true;
    } else if (a == "--open" && cl.command == CommandLine::Command::Serve) {
      cl.open = true;
    } else if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) {
      auto v = value("--data-dir");
      if (!v || v->empty()) {
        cl.error = "--data-dir needs a folder";
        return cl;
      }
      cl.dataDir = *v;
    } else if ((a == "--port" || a.rfind("--port=", 0) == 0) && cl.command == CommandLine::Command::Serve) {
      auto v = value("--port");
      int port = -1;
      if (v) {
        auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), port);
        if (ec != std::errc() || p != v->data() + v->size()) port = -1;
      }
      if (port < 0 || port > 65535) {
        cl.error = "--port needs a number from 0 to 65535";
        return cl;
      }
      cl.port = port;
    } else if (cl.command == CommandLine::Command::Run && a != "--open" && a != "--port" &&
               a.rfind("--port=", 0) != 0) {
      // The desktop program may be started by a launcher with arguments of its own (and a
      // look-alike such as "-background" must not hide the window): note and go on.
      cl.ignored.push_back(a);
    } else {
      cl.error = "unknown argument: " + a;
      return cl;
    }
  }
  return cl;
}

std::string helpText() {
  return "Veldo " VELDO_VERSION
         " — stock, sales and accounting for shops, cafés and salons\n"
         "\n"
         "Usage:\n"
         "  veldo [--background] [--data-dir DIR]\n"
         "      Start the program. Until the desktop window exists this serves the interface\n"
         "      like `veldo serve`.\n"
         "  veldo serve [--port N] [--open] [--data-dir DIR]\n"
         "      Serve the interface to a browser on 127.0.0.1. The first line printed is the\n"
         "      address to open; it carries a one-time launch token.\n"
         "\n"
         "Options:\n"
         "  --port N        port to listen on (0 = any free port; the default)\n"
         "  --open          open the address in the system browser\n"
         "  --data-dir DIR  keep the data in DIR (default $XDG_DATA_HOME/veldo,\n"
         "                  i.e. ~/.local/share/veldo)\n"
         "  --background    start with the window hidden\n"
         "  --help          show this text\n"
         "  --version       show the version\n";
}

}  // namespace veldo::host
