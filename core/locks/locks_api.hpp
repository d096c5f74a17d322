#pragma once
// The access locks' operations for the interface, and the gate that keeps every other
// operation closed while the program is locked.
#include <string_view>

namespace veldo::api {
class Registry;
struct Context;
}  // namespace veldo::api

namespace veldo::locks {

// What still answers while the program is locked: the page's start (app.boot,
// i18n.catalog, settings.get for drawing the lock screen, desktop.info), its error
// capture (errors.log), the header clock and the lock screen itself.
bool answersWhileLocked(std::string_view operation);

// locks.state, locks.lock, locks.unlock, locks.recover, locks.security.open/close,
// locks.setPin, locks.clearPin, locks.newRecovery, locks.setAutoLock, locks.setLock,
// locks.setSectionPin, locks.clearSectionPin, locks.openSection, locks.closeSection,
// locks.enterSeller, locks.exitSeller; and installs the registry's gate.
void registerLocksApi(api::Registry& registry);

}  // namespace veldo::locks
