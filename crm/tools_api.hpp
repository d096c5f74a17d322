#pragma once
// The customer tools of the loyalty club: duplicates and merging (crm.mergeCandidates,
// crm.mergeCheck, crm.merge), the auto profile (crm.autoProfile, crm.applyProfile) and
// the region visit route (crm.visitRoute, crm.saveVisitRoute, crm.visitRouteDoc).
#include <string_view>

namespace veldo::api {
class Registry;
}

namespace veldo::crm {

// The device-only order of each region's visit route: region → ordered customer names.
inline constexpr std::string_view kVisitRouteKey = "veldo:ui:visitroute";

void registerToolsApi(api::Registry& registry);

}  // namespace veldo::crm
