#pragma once
// The loyalty club's operations: club.view, club.saveSettings, club.member,
// club.tags, club.saveMember, club.csv, club.saleInfo and club.qr.
namespace veldo::api {
class Registry;
}

namespace veldo::crm {
void registerClubApi(api::Registry& registry);
}  // namespace veldo::crm
