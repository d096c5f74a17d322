#pragma once
// The frame's operations: the header clock, the menu badges and the error log entries
// the page itself may write.
#include <string_view>

namespace veldo::api {
class Registry;
}

namespace veldo::shell {

// The error-log sources the page may write ("render": a page failed to draw). Every
// other source belongs to the core.
bool isPageErrorSource(std::string_view source);

// shell.clock, shell.badges, errors.log.
void registerShellApi(api::Registry& registry);

}  // namespace veldo::shell
