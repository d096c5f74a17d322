#pragma once
// The Linux desktop backend on GTK 3 + WebKitGTK 4.1: the one application (single
// instance over D-Bus), its `main` window showing the interface from the core's loopback
// server, downloads through a save dialog, desktop notifications, the opener and
// start at login.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/embed/embedded.hpp"
#include "host/platform.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;

namespace veldo::host {

class DesktopApp : public Platform {
 public:
  // Opens the display; false when there is none (the caller serves to a browser instead).
  static bool openDisplay();

  DesktopApp();
  ~DesktopApp() override;

  // Claims the application name on the session bus. When another instance already holds
  // it, that instance is asked to show its window and this returns false: the caller ends.
  bool claimSingleInstance();

  // Runs the window until it is closed or quit() is called. `launchUrl` carries the
  // one-time token; `hidden` keeps the window hidden until a second start shows it.
  // `assets` holds the window icon.
  int run(const std::string& launchUrl, bool hidden, embed::Bundle assets);
  // Ends run() from any thread.
  void quit();
  // Whether relaunch() was asked for before run() returned.
  bool relaunchRequested() const { return relaunch_; }

  // Platform
  bool isDesktop() const override { return true; }
  std::string notify(const std::string& title, const std::string& body) override;
  bool openExternal(const std::string& url) override;
  bool revealFile(const std::string& path) override;
  std::optional<bool> autostartEnabled() override;
  bool setAutostart(bool enabled) override;
  void relaunch() override;
  void closeWindow() override { quit(); }

  struct Window;  // the GTK side, built in run()

 private:
  void activate();
  GtkApplication* app_ = nullptr;
  std::unique_ptr<Window> window_;
  std::string launchUrl_;
  bool hidden_ = false;
  bool activatedOnce_ = false;
  embed::Bundle assets_;
  std::atomic<bool> relaunch_{false};
  std::atomic<int> notificationSeq_{0};
};

}  // namespace veldo::host
