/*
 * Decides what may be seen or changed from the stored roles, the stored locks and the sections
 * opened in the session. The refuse functions share one convention: an empty optional means go on,
 * and a value is the finished failure reply for the caller to return. closingSection makes the
 * whole lock decision, and both sectionOpen and refuseSection rest on it.
 */
#include "core/locks/access.hpp"

#include "core/api/registry.hpp"
#include "core/i18n/messages.hpp"
#include "core/locks/locks.hpp"
#include "core/locks/session.hpp"

namespace veldo::locks {

namespace {

// Locked and not opened in this session (only asked when a PIN exists).
bool closedNow(api::Context& ctx, const JsonObject& locks, std::string_view section) {
  return locks.contains(section) && !session(ctx).openedSections.contains(section);
}

}  // namespace

bool isSeller(store::Store& store) { return localRole(store) == "seller" || teamRole(store) == "seller"; }

bool isViewer(store::Store& store) { return teamRole(store) == "viewer"; }

std::optional<Json> refuseViewer(api::Context& ctx) {
  if (!isViewer(ctx.store)) return std::nullopt;
  return api::fail(i18n::t("role.viewerBlock"));
}

std::optional<Json> refuseSeller(api::Context& ctx) {
  if (!isSeller(ctx.store)) return std::nullopt;
  return api::fail(i18n::t("role.locked"));
}

namespace {

// The closed section that keeps this one shut (the page first, then the tab itself).
std::optional<std::string_view> closingSection(api::Context& ctx, std::string_view section) {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  if (!hasPin(ctx.store) && !hasSectionPin(ctx.store)) return std::nullopt;
  JsonObject locks = readLocks(ctx.store);
  // With accounting and cheques both locked, a request for cheques reports accounting first; once
  // that is opened, the tab's own lock still closes it.
  if (!s->parent.empty() && closedNow(ctx, locks, s->parent)) return s->parent;
  if (closedNow(ctx, locks, s->key)) return s->key;
  return std::nullopt;
}

}  // namespace

bool sectionOpen(api::Context& ctx, std::string_view section) { return !closingSection(ctx, section); }

std::optional<Json> refuseSection(api::Context& ctx, std::string_view section) {
  auto closed = closingSection(ctx, section);
  if (!closed) return std::nullopt;
  Json reply = api::fail(i18n::t("locks.sectionLocked"));
  reply.as_object()["sectionLocked"] = true;
  // For a tab this may be its page's key, not the section that was asked for.
  reply.as_object()["section"] = *closed;
  return reply;
}

std::optional<Json> refuseChange(api::Context& ctx, std::string_view section) {
  // A viewer gets the role reply even when the section is closed too, since opening it would not
  // help.
  if (auto r = refuseViewer(ctx)) return r;
  return refuseSection(ctx, section);
}

}  // namespace veldo::locks
