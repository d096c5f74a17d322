#pragma once
// Operations of the first-run flow, the guided tour, the home page and the palette.
namespace veldo::api {
class Registry;
}

namespace veldo::shell {

void registerScreensApi(api::Registry& registry);

}  // namespace veldo::shell
