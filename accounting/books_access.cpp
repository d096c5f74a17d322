/*
 * Gates for the books' operations: an empty result lets the caller go on, otherwise it returns the
 * refusal given. The change gate ends in the read gate.
 */
#include "accounting/books_access.hpp"

#include "core/locks/access.hpp"

namespace veldo::accounting {

std::optional<Json> refuseBooksRead(api::Context& ctx, std::string_view section) {
  if (auto r = locks::refuseSeller(ctx)) return r;
  return locks::refuseSection(ctx, section);
}

std::optional<Json> refuseBooksChange(api::Context& ctx, std::string_view section) {
  // The first refusal met is the one returned, so a viewer is told of that before the section is
  // looked at.
  if (auto r = locks::refuseViewer(ctx)) return r;
  return refuseBooksRead(ctx, section);
}

}  // namespace veldo::accounting
