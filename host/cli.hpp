#pragma once
// The command line: `veldo [--background] [--data-dir DIR]`,
// `veldo serve [--port N] [--open] [--data-dir DIR]`, `--help`, `--version`.
#include <optional>
#include <string>
#include <vector>

namespace veldo::host {

struct CommandLine {
  enum class Command { Run, Serve, Help, Version } command = Command::Run;
  std::optional<std::string> dataDir;
  int port = 0;
  bool open = false;
  bool background = false;           // only the whole argument "--background" counts
  std::string error;                 // set when the arguments are not understood
  std::vector<std::string> ignored;  // unknown arguments of the window command, skipped
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
std::string helpText();

}  // namespace veldo::host
