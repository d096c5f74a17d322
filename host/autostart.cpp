#include "host/autostart.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace veldo::host {
namespace {

constexpr const char* kEntryName = "com.veldo.warehouse.desktop";

// Quotes an Exec argument: inside double quotes, `"`, `` ` ``, `$` and `\` are escaped,
// and the desktop-entry string escape doubles the backslashes again; `%` is doubled.
std::string quoteExecArg(const std::string& arg) {
  std::string q = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$') {
      q += "\\\\";
      q += c;
    } else if (c == '\\') {
      q += "\\\\\\\\";
    } else if (c == '%') {
      q += "%%";
    } else {
      q += c;
    }
  }
  return q + "\"";
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string autostartEntryPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    return "";
  }
  return base + "/autostart/" + kEntryName;
}

std::string autostartEntryText(const std::string& exePath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Veldo\n"
         "Name[fa]=ولدو\n"
         "Name[ar]=ولدو\n"
         "Comment=Starts Veldo hidden at login so that its reminders run\n"
         "Exec=" +
         quoteExecArg(exePath) +
         " --background\n"
         "Icon=com.veldo.warehouse\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::optional<bool> autostartIsEnabled(const std::string& entryPath) {
  if (entryPath.empty()) return std::nullopt;
  std::ifstream in(entryPath);
  if (!in) return false;
  std::string line;
  bool inEntry = false;
  bool hasExec = false;
  while (std::getline(in, line)) {
    line = trim(line);
    if (!line.empty() && line[0] == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    if (key == "Exec" && !value.empty()) hasExec = true;
  }
  return hasExec;
}

bool autostartEnable(const std::string& entryPath, const std::string& exePath) {
  if (entryPath.empty() || exePath.empty()) return false;
  std::error_code ec;
  std::filesystem::path p(entryPath);
  std::filesystem::create_directories(p.parent_path(), ec);
  if (ec) return false;
  std::string tmp = entryPath + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string text = autostartEntryText(exePath);
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written = ::fsync(fd) == 0 && written;
  ::close(fd);
  if (!written || ::rename(tmp.c_str(), entryPath.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool autostartDisable(const std::string& entryPath) {
  if (entryPath.empty()) return false;
  return ::unlink(entryPath.c_str()) == 0 || errno == ENOENT;
}

std::string currentExecutablePath() {
  static const std::string path = [] {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
  }();
  return path;
}

}  // namespace veldo::host
