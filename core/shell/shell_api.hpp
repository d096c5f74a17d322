#pragma once
// The frame's operations: the header clock, the menu badges, and the error log: the
// entries the page itself may write, the card's view, clearing and the saved file.
#include <string_view>

namespace veldo::api {
class Registry;
}

namespace veldo::shell {

// The error-log sources the page may write: "render" (a page failed to draw),
// "window.onerror", "unhandledrejection", "console.error" and "console.warn". Every other
// source belongs to the core.
bool isPageErrorSource(std::string_view source);

// shell.clock, shell.badges, errors.log, errors.read, errors.clear, errors.download.
void registerShellApi(api::Registry& registry);

}  // namespace veldo::shell
