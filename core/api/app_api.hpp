#pragma once
#include "core/api/registry.hpp"

namespace veldo::api {

// Operations of the program as a whole ("app.boot": what the page needs before it draws).
void registerAppApi(Registry& registry);

// Every module's operations; a new module adds its register call here.
void registerAllApis(Registry& registry);

}  // namespace veldo::api
