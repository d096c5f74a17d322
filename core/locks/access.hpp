#pragma once
// Seller mode, the team viewer rule and the section locks, as every view and changing
// operation applies them in the core (hiding controls in the page is not enough).
//
// - A changing operation calls refuseViewer first and returns its reply when there is
//   one: a team viewer changes nothing.
// - A view or operation behind a lockable section (locks.hpp: accounting and its tabs,
//   inventory, products) calls refuseSection with its section and returns the reply when
//   there is one.
// - Views must redact for sellers (isSeller): buy prices, stock values, profits and
//   purchase amounts are left out of products, inventory, history and the home cards, and
//   the accounting module answers nothing but its seller refusal; sellers cannot add or
//   edit products and services.
//
// Nobody is a viewer until a team role is stored in `veldo:myteamrole`.
#include <optional>
#include <string_view>

#include "core/store/json_text.hpp"

namespace veldo::api {
struct Context;
}

namespace veldo::store {
class Store;
}

namespace veldo::locks {

// The local role is "seller" (seller mode) or the team role is "seller"; a team seller
// stays a seller whatever the local role says.
bool isSeller(store::Store& store);
// The team role is "viewer": read-only.
bool isViewer(store::Store& store);

// fail(`role.viewerBlock`) for a team viewer; nothing otherwise.
std::optional<Json> refuseViewer(api::Context& ctx);
// fail(`role.locked`) for a seller; nothing otherwise.
std::optional<Json> refuseSeller(api::Context& ctx);

// Whether the section's content may be shown now: neither it nor the page it belongs to
// is closed. A section is closed when it is locked, a PIN of either kind exists and it
// was not opened in this interface session through locks.openSection. Unknown sections
// are open.
bool sectionOpen(api::Context& ctx, std::string_view section);
// fail(`locks.sectionLocked`) with {sectionLocked: true, section} when the section is
// closed; nothing otherwise.
std::optional<Json> refuseSection(api::Context& ctx, std::string_view section);
// What a changing operation of a section checks first: refuseViewer, then refuseSection.
std::optional<Json> refuseChange(api::Context& ctx, std::string_view section);

}  // namespace veldo::locks
