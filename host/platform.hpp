#pragma once
// The desktop services the program offers the interface: the window, start at login,
// notifications, the system opener and relaunch. One interface, one backend per
// platform (host/linux/ on GTK); in serve mode, where the interface runs in a browser,
// the headless backend answers and the page falls back to what a browser can do.
//
// Every method is called on the core thread and must not block for long.
#include <optional>
#include <string>
#include <vector>

namespace veldo::host {

class Platform {
 public:
  virtual ~Platform() = default;

  // True when the interface runs in the program's own window.
  virtual bool isDesktop() const = 0;

  // Shows a desktop notification: "sent", "denied" or "unsupported". Never throws.
  virtual std::string notify(const std::string& title, const std::string& body) = 0;

  // Opens an http(s), mailto or tel address with the system's default program.
  virtual bool openExternal(const std::string& url) = 0;
  // Shows a file in its folder in the file manager.
  virtual bool revealFile(const std::string& path) = 0;

  // Start at login: nothing when this environment cannot tell or cannot do it.
  virtual std::optional<bool> autostartEnabled() = 0;
  virtual bool setAutostart(bool enabled) = 0;

  // Ends the program and starts it again with the same arguments (after an update).
  virtual void relaunch() = 0;
  // Closes the window, which ends the program.
  virtual void closeWindow() = 0;
};

// Serve mode: no window, no desktop services.
class HeadlessPlatform : public Platform {
 public:
  bool isDesktop() const override { return false; }
  std::string notify(const std::string&, const std::string&) override { return "unsupported"; }
  bool openExternal(const std::string&) override { return false; }
  bool revealFile(const std::string&) override { return false; }
  std::optional<bool> autostartEnabled() override { return std::nullopt; }
  bool setAutostart(bool) override { return false; }
  void relaunch() override {}
  void closeWindow() override {}
};

// The addresses openExternal accepts: http, https, mailto and tel. Anything else (file:,
// javascript:, custom handlers) could start programs, so it is refused.
bool isOpenableUrl(const std::string& url);

// Starts a program found on PATH with these arguments, without a shell, and reaps it in
// the background. False when it could not be started.
bool spawnDetached(const std::vector<std::string>& argv);

}  // namespace veldo::host
