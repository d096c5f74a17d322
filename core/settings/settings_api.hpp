#pragma once
// The settings operations: settings.get / settings.update, modules.setHidden /
// modules.applyProfile and workspaces.overview. Every change is announced to every open
// page with the core event "settings" carrying the whole view.
namespace veldo::api {
class Registry;
}

namespace veldo::settings {

void registerSettingsApi(api::Registry& registry);

}  // namespace veldo::settings
