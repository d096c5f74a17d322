#pragma once
// The shop card's operations.
//   shop.get {} → {name, phone, footer, footerShown}: footer as stored ("" when none),
//       footerShown what invoices print (invoiceFooter)
//   shop.save {name?, phone?, footer?} → {message, name, phone, footer}: the fields given,
//       trimmed, the others kept; refused for team viewers
namespace veldo::api {
class Registry;
}

namespace veldo::sales {

void registerShopApi(api::Registry& registry);

}  // namespace veldo::sales
