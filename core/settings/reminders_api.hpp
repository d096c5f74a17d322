#pragma once
// The reminder operations: reminders.rules / reminders.saveRules (this device's
// notification rules), reminders.digest (what the start-up notification says),
// reminders.markSent (after the notification went out) and reminders.dismissShown (the
// home notices' "dismiss all").
namespace veldo::api {
class Registry;
}

namespace veldo::settings {

void registerRemindersApi(api::Registry& registry);

}  // namespace veldo::settings
