#include "crm/club_access.hpp"

#include "core/locks/access.hpp"

namespace veldo::crm {

std::optional<Json> refuseRead(api::Context& ctx) {
  if (auto r = locks::refuseSeller(ctx)) return r;
  return locks::refuseSection(ctx, "persons");
}

std::optional<Json> refuseChange(api::Context& ctx) {
  if (auto r = locks::refuseViewer(ctx)) return r;
  return refuseRead(ctx);
}

}  // namespace veldo::crm
