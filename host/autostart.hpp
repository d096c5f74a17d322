#pragma once
// Start at login on Linux desktops: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/com.veldo.warehouse.desktop (~/.config when unset), that
// launches this executable with exactly one argument, --background.
#include <optional>
#include <string>

namespace veldo::host {

// The entry's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string autostartEntryPath();

// The entry's text for an executable path (quoted as desktop entries require).
std::string autostartEntryText(const std::string& exePath);

// Whether an enabled entry exists (a missing file, Hidden=true or
// X-GNOME-Autostart-enabled=false count as off); nothing when no path can be found.
std::optional<bool> autostartIsEnabled(const std::string& entryPath);

// Writes the entry atomically (creating the folder), or removes it. False when the
// environment does not allow it.
bool autostartEnable(const std::string& entryPath, const std::string& exePath);
bool autostartDisable(const std::string& entryPath);

// The running executable's own path (for the entry and for relaunch), resolved once.
std::string currentExecutablePath();

}  // namespace veldo::host
