#pragma once
// The Installments tab's operations (area "accounting", section `installs`): the plans
// with their instalments (repaired on every load), registration (with a product through
// the goods hook of plan_goods.hpp, all in one batch), ledger collection, one plan's
// schedule sheet and the exports of every plan.
namespace veldo::api {
class Registry;
}

namespace veldo::accounting {

void registerInstallmentsApi(api::Registry& registry);

}  // namespace veldo::accounting
