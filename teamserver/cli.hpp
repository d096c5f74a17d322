#pragma once
// The command line: the serving options, and the operator's commands that change the
// server's settings through the same storage (while a server runs or not).
#include <cstdint>
#include <string>
#include <vector>

namespace veldo::teamserver {

struct ServeOptions {
  std::uint16_t port = 8787;
  std::string bind = "127.0.0.1";
  std::string dataDir;   // empty: the default data folder (defaultDataDir)
  std::string database;  // postgresql://… ; empty: SQLite in the data folder
  std::string publicUrl;
  std::string mailOutbox;
  std::string smtp;
  std::string tlsCert;
  std::string tlsKey;
  unsigned threads = 1;
};

// The fields of `release set`, as typed (checked when the release is built).
struct ReleaseArgs {
  std::string version;
  std::string url;
  bool critical = false;
  std::string notesFa, notesEn, notesAr;
  std::string file;  // --file F.json instead of the fields
};

enum class Command { Serve, Help, Version, NoticeSet, NoticeClear, MaintenanceOn, MaintenanceOff, ReleaseSet, ReleaseClear };

struct CommandLine {
  Command command = Command::Serve;
  ServeOptions options;
  std::string text;  // the notice, or the maintenance message
  ReleaseArgs release;
};

struct ParseResult {
  bool ok = true;
  std::string error;  // for the user, without the values of secret options
  CommandLine line;
};

// args without the program name.
ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
// $XDG_DATA_HOME/veldo-teamserver, else ~/.local/share/veldo-teamserver.
std::string defaultDataDir();

}  // namespace veldo::teamserver
