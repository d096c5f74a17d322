/*
 * Connects the `desktop.*` operations to the platform backend and the self-updater. Most handlers
 * read their fields from the JSON body, call the platform and answer straight away. Checking and
 * installing go to a background job instead, which posts its outcome back to the core thread,
 * where the shared UpdateState is changed and the closing event published. An install depends on
 * an earlier check, because it goes ahead only while the state holds a version.
 */
#include "host/platform_api.hpp"

#include <cstdint>
#include <memory>

#include "core/api/core_loop.hpp"
#include "core/api/events.hpp"
#include "core/i18n/messages.hpp"
#include "core/store/clock.hpp"
#include "core/store/error_log.hpp"

namespace veldo::host {
namespace {

using api::Context;
using api::fail;
using api::ok;

// A missing field and one that is not a string both read as "", so callers need only one test.
// Longer text is cut, not refused, and the limit counts bytes.
std::string textField(const JsonObject& body, std::string_view name, size_t maxChars) {
  const auto* v = body.if_contains(name);
  if (!v || !v->is_string()) return "";
  std::string s(v->as_string());
  return s.size() > maxChars ? s.substr(0, maxChars) : s;
}

// What the updater operations remember between calls; touched only on the core thread.
struct UpdateState {
  bool checking = false;
  bool installing = false;
  // Set once a check has finished, whatever it found; until then checkedAtMs and version mean
  // nothing.
  bool checked = false;
  std::int64_t checkedAtMs = 0;
  std::optional<std::string> version;  // the newer version found by the last check
};

// A check younger than this is answered from memory.
constexpr std::int64_t kCheckFreshMs = 60'000;

Json checkReply(const UpdateState& s) {
  JsonObject r{{"state", "done"}, {"available", s.version.has_value()}};
  if (s.version) r["version"] = *s.version;
  return ok(std::move(r));
}

}  // namespace

void registerPlatformApi(api::Registry& registry, Platform& platform, SelfUpdater* updater, api::CoreLoop& loop) {
  // Shared by the two update handlers and their background jobs, so it lives until the last of
  // them is gone.
  auto state = std::make_shared<UpdateState>();

  registry.add("desktop.info", [&platform, updater](Context&, const JsonObject&) -> Json {
    return ok(JsonObject{{"desktop", platform.isDesktop()}, {"updater", platform.isDesktop() && updater != nullptr}});
  });

  registry.add("desktop.notify", [&platform](Context&, const JsonObject& body) -> Json {
    std::string title = textField(body, "title", 200);
    std::string text = textField(body, "body", 2000);
    if (title.empty()) return fail("title");
    return ok(JsonObject{{"result", platform.notify(title, text)}});
  });

  registry.add("desktop.openExternal", [&platform](Context&, const JsonObject& body) -> Json {
    std::string url = textField(body, "url", 4096);
    // The address is tested first, so a refused one never reaches the platform.
    return ok(JsonObject{{"opened", isOpenableUrl(url) && platform.openExternal(url)}});
  });

  registry.add("desktop.reveal", [&platform](Context&, const JsonObject& body) -> Json {
    return ok(JsonObject{{"opened", platform.revealFile(textField(body, "path", 4096))}});
  });

  registry.add("desktop.close", [&platform](Context&, const JsonObject&) -> Json {
    platform.closeWindow();
    return ok();
  });

  registry.add("desktop.autostart.get", [&platform](Context&, const JsonObject&) -> Json {
    auto enabled = platform.isDesktop() ? platform.autostartEnabled() : std::nullopt;
    if (!enabled) return fail(i18n::t("settings.autoStartErr"));
    return ok(JsonObject{{"enabled", *enabled}});
  });

  registry.add("desktop.autostart.set", [&platform](Context& ctx, const JsonObject& body) -> Json {
    const auto* v = body.if_contains("enabled");
    if (!v || !v->is_bool()) return fail(i18n::t("settings.autoStartErr"));
    bool want = v->as_bool();
    if (!platform.isDesktop() || !platform.setAutostart(want)) {
      store::logError(ctx.store, "autostart",
                      want ? "cannot write the autostart entry" : "cannot remove the autostart entry");
      return fail(i18n::t("settings.autoStartErr"));
    }
    // Reports what the system says after the change, and the wanted value only when it cannot
    // tell.
    auto now = platform.autostartEnabled();
    return ok(JsonObject{{"enabled", now.value_or(want)}});
  });

  // The check answers at once: from a fresh result, or "checking" while a background
  // check runs; its result arrives as the event "updateChecked".
  registry.add("desktop.update.check", [&platform, updater, &loop, state](Context& ctx, const JsonObject&) -> Json {
    if (!platform.isDesktop() || !updater) return ok(JsonObject{{"state", "done"}, {"available", false}});
    // A check finished at 100,000 ms answers until 159,999 ms; from 160,000 ms a new one starts.
    // Failed checks count as well, so an error is not followed by a new request on every call.
    if (state->checked && !state->checking && clock::nowMs() - state->checkedAtMs < kCheckFreshMs)
      return checkReply(*state);
    // A second caller shares the running check and gets its result from the same event.
    if (state->checking) return ok(JsonObject{{"state", "checking"}});
    state->checking = true;
    // The job runs on after this handler has returned, so it keeps pointers to the hub and the
    // store and not to ctx. Both must outlive the job.
    api::EventHub* events = &ctx.events;
    store::Store* st = &ctx.store;
    loop.background([updater, state, events, st](const api::CoreLoop::Poster& post) {
      std::string why;
      auto version = updater->check(&why);
      post([state, events, st, version, why] {
        state->checking = false;
        state->checked = true;
        state->checkedAtMs = clock::nowMs();
        state->version = version;
        // No version and no reason means there is simply nothing newer, which is not an error to
        // log.
        if (!version && !why.empty()) store::logError(*st, "update.check", why);
        JsonObject data{{"available", version.has_value()}};
        if (version) data["version"] = *version;
        events->publish("updateChecked", data);
      });
    });
    return ok(JsonObject{{"state", "checking"}});
  });

  // Installing runs in the background and reports "updateProgress" {percent} and then
  // "updateDone" {ok, error?}; after a good install the program relaunches.
  registry.add("desktop.update.install", [&platform, updater, &loop, state](Context& ctx, const JsonObject&) -> Json {
    if (!platform.isDesktop()) return fail("not-desktop");
    // The version comes from the last check, so without a successful one there is nothing to
    // install.
    if (!updater || !state->version) return fail(i18n::t("update.failed"));
    // A repeated request is answered with ok but starts no second install.
    if (state->installing) return ok();
    state->installing = true;
    api::EventHub* events = &ctx.events;
    store::Store* st = &ctx.store;
    Platform* p = &platform;
    loop.background([updater, state, events, st, p, &loop](const api::CoreLoop::Poster& post) {
      // -1 is no percentage, so the first report, even 0, is published; after that only changes
      // are.
      int last = -1;
      std::string why;
      bool installed = updater->install(
          [&](int percent) {
            if (percent == last) return;
            last = percent;
            // Published directly from the job, before the outcome is posted, so progress comes
            // ahead of "updateDone".
            events->publish("updateProgress", JsonObject{{"percent", percent}});
          },
          &why);
      post([state, events, st, p, installed, why, &loop] {
        // Cleared on success and failure alike and before the event, so a page that hears of a
        // failure can try again at once.
        state->installing = false;
        if (!installed) {
          store::logError(*st, "update.install", why);
          events->publish("updateDone", JsonObject{{"ok", false}, {"error", i18n::t("update.failed")}});
          return;
        }
        events->publish("updateDone", JsonObject{{"ok", true}});
        // A moment for the page to show 100 %, then the new program takes over.
        loop.after(500, [p] { p->relaunch(); });
      });
    });
    return ok();
  });
}

}  // namespace veldo::host
