#pragma once
// The stamp card and coupon operations of the club screens (area "crm"). Reads are
// refused for sellers and while the persons section is locked; changes also refuse
// viewers. Coupon changes push an undo entry; stamp changes push none.
namespace veldo::api {
class Registry;
}

namespace veldo::crm {

// crm.stamps, crm.stampAdd, crm.stampReset, crm.stampMsg, crm.stampReward,
// crm.setStampGoal, crm.coupons, crm.couponAdd, crm.couponActive, crm.couponDelete,
// crm.couponCode.
void registerCampaignsApi(api::Registry& registry);

}  // namespace veldo::crm
