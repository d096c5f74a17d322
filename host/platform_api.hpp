#pragma once
// The desktop operations the interface calls (`desktop.*`), answered by the platform
// backend: in the program's window the GTK desktop, in serve mode the headless one.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/api/registry.hpp"
#include "host/platform.hpp"

namespace veldo::api {
class CoreLoop;
}

namespace veldo::host {

// The self-updater as the operations need it. Both calls block (network); the
// operations run them on a background thread.
class SelfUpdater {
 public:
  virtual ~SelfUpdater() = default;
  // The newer version the feed offers with a signed package; nothing when there is none
  // or the check failed (why says which).
  virtual std::optional<std::string> check(std::string* why) = 0;
  // Downloads, verifies and installs the package the last check found; progress gets the
  // percentage. False with a reason when nothing was installed.
  virtual bool install(const std::function<void(int percent)>& progress, std::string* why) = 0;
};

// Registers desktop.info, desktop.notify, desktop.openExternal, desktop.reveal,
// desktop.close, desktop.autostart.get/set and desktop.update.check/install. The
// platform, the updater (may be null: no updater) and the loop outlive the registry.
void registerPlatformApi(api::Registry& registry, Platform& platform, SelfUpdater* updater, api::CoreLoop& loop);

}  // namespace veldo::host
