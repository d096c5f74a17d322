#include "core/shell/release_api.hpp"

#include <memory>
#include <mutex>

#include "core/api/build_settings.hpp"
#include "core/api/core_loop.hpp"
#include "core/api/events.hpp"
#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/i18n/numbers.hpp"
#include "core/shell/release_check.hpp"
#include "core/store/clock.hpp"
#include "core/store/store.hpp"

namespace veldo::shell {

namespace {

// The periodic check of one loop and whether a check is under way. The guard below lives
// in the loop's periodic check timer, so it is destroyed with the loop's timers; from then
// on `loop` is null and the next loop gets a link of its own.
struct LoopLink {
  std::mutex mu;
  api::CoreLoop* loop = nullptr;  // guarded by mu
  bool checking = false;          // core thread only
};

struct LoopGuard {
  explicit LoopGuard(std::shared_ptr<LoopLink> l) : link(std::move(l)) {}
  LoopGuard(const LoopGuard&) = delete;
  LoopGuard& operator=(const LoopGuard&) = delete;
  ~LoopGuard() {
    std::lock_guard lock(link->mu);
    link->loop = nullptr;
  }
  std::shared_ptr<LoopLink> link;
};

std::mutex g_mu;
std::shared_ptr<LoopLink> g_link;  // of the loop the checks run on
ReleaseFetch g_fetch;
std::optional<std::string> g_hosts;
// The offer as pages last heard of it (guarded by g_mu). A check compares against this rather
// than against the moment before its answer, so that a change brought by time alone (a
// cached critical flag growing too old) is announced by the next check too.
std::optional<std::string> g_announced;
ReleaseServer g_server;

std::string serverBase(store::Store& store) {
  ReleaseServer server;
  {
    std::lock_guard lock(g_mu);
    server = g_server;
  }
  return server ? server(store) : std::string();
}

ReleaseFetch currentFetch() {
  std::lock_guard lock(g_mu);
  return g_fetch ? g_fetch : ReleaseFetch(&net::request);
}

std::string releaseHosts() {
  std::lock_guard lock(g_mu);
  return g_hosts ? *g_hosts : std::string(build::kReleaseHosts);
}

// The link of this loop; the first call on a loop also starts its periodic check, whose
// timer holds the guard.
std::shared_ptr<LoopLink> linkFor(api::Context& ctx) {
  std::lock_guard lock(g_mu);
  if (g_link) {
    std::lock_guard linkLock(g_link->mu);
    if (g_link->loop == ctx.loop) return g_link;
  }
  auto link = std::make_shared<LoopLink>();
  link->loop = ctx.loop;
  auto guard = std::make_shared<LoopGuard>(link);
  ctx.loop->every(kReleaseCheckEveryMs, [guard, &ctx] { checkForRelease(ctx); });
  g_link = link;
  return link;
}

// What is offered now: nothing without a server to ask.
std::optional<Release> currentOffer(store::Store& store) {
  if (serverBase(store).empty()) return std::nullopt;
  auto cache = readCachedRelease(store.readJson(kLatestReleaseKey), releaseHosts());
  std::string dismissed = store.readText(kDismissedReleaseKey).value_or("");
  return offeredRelease(cache, clock::nowMs(), VELDO_VERSION, dismissed);
}

std::string offerText(store::Store& store) {
  auto offer = currentOffer(store);
  return offer ? toJsonText(releaseJson(*offer)) : std::string("null");
}

// Runs `change` and publishes "update" when what is offered is no longer what pages heard.
template <class F>
void announcingChange(api::Context& ctx, F&& change) {
  std::optional<std::string> announced;
  {
    std::lock_guard lock(g_mu);
    announced = g_announced;
  }
  std::string before = announced ? *announced : offerText(ctx.store);
  change();
  std::string after = offerText(ctx.store);
  if (after != before) ctx.events.publish("update", JsonObject{});
  std::lock_guard lock(g_mu);
  g_announced = std::move(after);
}

// On the core thread: caches, forgets or keeps the release as the answer says.
void applyReply(api::Context& ctx, const net::HttpResponse& res) {
  try {
    auto reply = readReleaseReply(res.status, res.body, res.error, releaseHosts());
    announcingChange(ctx, [&] {
      if (reply.kind == ReplyKind::Release)
        ctx.store.writeJson(kLatestReleaseKey, cacheRecord(reply.release, clock::nowMs()));
      else if (reply.kind == ReplyKind::Invalid && ctx.store.has(kLatestReleaseKey))
        ctx.store.removeKey(kLatestReleaseKey);
    });
  } catch (...) {
    // A failed check shows nothing; the next one tries again.
  }
}

net::HttpResponse fetchSafely(const ReleaseFetch& fetch, const net::HttpRequest& req) {
  try {
    return fetch(req);
  } catch (...) {
    net::HttpResponse failed;
    failed.error = "failed";
    return failed;
  }
}

// A JSON object of the offer for the page, in the current language.
JsonObject offerJson(const Release& r) {
  auto lang = i18n::currentLang();
  JsonObject out{{"version", r.version}, {"critical", r.critical}};
  if (!r.url.empty()) out["url"] = r.url;
  out["notes"] = noteFor(r.notes, lang);
  out["versionText"] = i18n::localDigits(lang, r.version);
  out["currentText"] = i18n::localDigits(lang, std::string_view(VELDO_VERSION));
  return out;
}

// The install progress shows its percentage in the language's digits; the page picks
// them from this list (0 to 100) rather than formatting digits itself.
JsonArray percentTexts() {
  JsonArray out;
  for (int i = 0; i <= 100; ++i) out.emplace_back(i18n::localDigits(static_cast<double>(i)));
  return out;
}

Json stateOp(api::Context& ctx, const JsonObject&) {
  auto offer = currentOffer(ctx.store);
  if (!offer) return api::ok(JsonObject{{"offer", nullptr}});
  return api::ok(JsonObject{{"offer", offerJson(*offer)}, {"percentTexts", percentTexts()}});
}

Json checkOp(api::Context& ctx, const JsonObject&) {
  checkForRelease(ctx);
  return api::ok();
}

Json dismissOp(api::Context& ctx, const JsonObject& body) {
  std::string_view version = jsonString(body, "version");
  if (!isReleaseVersion(version)) return api::fail(i18n::t("errors.badRequest"));
  bool written = false;
  announcingChange(ctx, [&] { written = ctx.store.writeText(kDismissedReleaseKey, std::string(version)); });
  return written ? api::ok() : api::fail(i18n::t("errors.generic"));
}

}  // namespace

void checkForRelease(api::Context& ctx) {
  try {
    std::string base = serverBase(ctx.store);
    if (base.empty()) return;
    net::HttpRequest req;
    req.url = base + std::string(kLatestReleasePath);
    req.timeoutMs = kReleaseCheckTimeoutMs;
    req.headers = {{"Accept", "application/json"}};
    ReleaseFetch fetch = currentFetch();
    if (!ctx.loop) {
      applyReply(ctx, fetchSafely(fetch, req));
      return;
    }
    auto link = linkFor(ctx);
    if (link->checking) return;
    // The result is posted to this thread, so it cannot land before `checking` is set
    // below; once the loop is gone the poster drops it.
    ctx.loop->background(
        [link, fetch = std::move(fetch), req = std::move(req), &ctx](const api::CoreLoop::Poster& post) {
          net::HttpResponse res = fetchSafely(fetch, req);
          post([link, res = std::move(res), &ctx] {
            link->checking = false;
            applyReply(ctx, res);
          });
        });
    link->checking = true;
  } catch (...) {
    // No thread, no check: the next period tries again.
  }
}

void startReleaseCheck(api::Context& ctx) {
  if (!ctx.loop) {
    checkForRelease(ctx);
    return;
  }
  ctx.loop->post([&ctx] {
    try {
      linkFor(ctx);  // the periodic check, also while there is no server to ask yet
    } catch (...) {
    }
    checkForRelease(ctx);
  });
}

void registerReleaseApi(api::Registry& registry) {
  registry.add("update.state", stateOp);
  registry.add("update.check", checkOp);
  registry.add("update.dismiss", dismissOp);
}

void setReleaseServer(ReleaseServer server) {
  std::lock_guard lock(g_mu);
  g_server = std::move(server);
}

void setReleaseFetchForTest(ReleaseFetch fetch) {
  std::lock_guard lock(g_mu);
  g_fetch = std::move(fetch);
  g_announced.reset();
}

void setReleaseHostsForTest(std::optional<std::string> hosts) {
  std::lock_guard lock(g_mu);
  g_hosts = std::move(hosts);
}

}  // namespace veldo::shell
