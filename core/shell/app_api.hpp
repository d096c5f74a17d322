#pragma once
#include "core/api/registry.hpp"

namespace veldo::shell {

// Operations of the program as a whole ("app.boot": what the page needs before it draws).
void registerAppApi(api::Registry& registry);

}  // namespace veldo::shell
