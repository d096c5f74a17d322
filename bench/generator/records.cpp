// The product, person and account records and the lists document, with their fields in
// the order the program builds them; optional fields are absent when they do not apply.
#include <algorithm>

#include "bench/generator/workspace_plan.hpp"
#include "core/store/clock.hpp"

namespace veldo::bench {

// Turns the planned products, persons and accounts into JSON records and collects the suggestion
// lists from the products. Stock and balances are read as they stand at the call, so the
// transactions have to be applied to the plan beforehand. Product recipes need the whole plan as
// well, because their lines hold indexes that are resolved to ids here.
JsonObject productRecord(const WorkspacePlan& plan, const ProductPlan& p) {
  JsonObject o;
  // Nineteen is the number of fields when every optional one is present.
  o.reserve(19);
  o["id"] = p.id;
  o["name"] = p.name;
  o["unit"] = p.unit;
  o["seller"] = p.seller;
  o["type"] = p.type;
  // A running stock below zero is written as 0.
  o["stock"] = round3(std::max(0.0, p.stock));
  o["minStock"] = p.minStock;
  o["buyPrice"] = p.buyPrice;
  o["sellPrice"] = p.sellPrice;
  if (p.wsPrice > 0) o["wsPrice"] = p.wsPrice;
  // A sub-unit means nothing without its factor, so the two are written together or not at all.
  if (!p.subUnit.empty() && p.subFactor > 0) {
    o["subUnit"] = p.subUnit;
    o["subFactor"] = p.subFactor;
  }
  if (!p.barcode.empty()) o["barcode"] = p.barcode;
  if (p.saleType == SaleType::Recipe) o["saleType"] = "recipe";
  if (p.saleType == SaleType::Raw) o["saleType"] = "raw";
  if (p.inMenu) o["inMenu"] = true;
  if (!p.menuDesc.empty()) o["menuDesc"] = p.menuDesc;
  if (!p.recipe.empty()) {
    JsonArray lines;
    for (const RecipeLine& line : p.recipe) {
      JsonObject l;
      l["productId"] = plan.products[line.ingredient].id;
      l["qty"] = line.qty;
      // Without this mark the quantity counts in the ingredient's main unit.
      if (line.inSubUnits) l["unit"] = "sub";
      lines.push_back(std::move(l));
    }
    o["recipe"] = std::move(lines);
  }
  o["createdAt"] = clock::isoOfMs(p.createdMs);
  o["updatedAt"] = clock::isoOfMs(p.updatedMs);
  return o;
}

JsonObject personRecord(const PersonPlan& p) {
  JsonObject o;
  o["name"] = p.name;
  // Sales on credit raise the balance and purchases on credit lower it, so a positive figure is
  // owed by the person and a negative one is owed to them.
  o["balance"] = round2(p.balance);
  o["customerNo"] = p.customerNo;
  if (!p.phone.empty()) o["phone"] = p.phone;
  if (!p.note.empty()) o["note"] = p.note;
  o["createdAt"] = clock::isoOfMs(p.createdMs);
  o["updatedAt"] = clock::isoOfMs(p.updatedMs);
  return o;
}

JsonObject accountRecord(const AccountPlan& a) {
  JsonObject o;
  o["id"] = a.id;
  o["name"] = a.name;
  o["balance"] = round2(a.balance);
  o["createdAt"] = clock::isoOfMs(a.createdMs);
  o["updatedAt"] = clock::isoOfMs(a.updatedMs);
  return o;
}

JsonObject listsDocument(const WorkspacePlan& plan) {
  // Units start from four fixed entries, while sellers and types start empty; new values follow in
  // the order the products first show them.
  JsonArray units = {"کیلوگرم", "عدد", "بسته", "کارتن"}, sellers, types;
  auto addNew = [](JsonArray& list, const std::string& value) {
    // Menu items have no seller, so empty values do occur and are kept out.
    if (value.empty()) return;
    for (const auto& v : list)
      if (v.as_string() == value) return;
    list.emplace_back(value);
  };
  for (const ProductPlan& p : plan.products) {
    addNew(units, p.unit);
    addNew(sellers, p.seller);
    addNew(types, p.type);
  }
  JsonObject o;
  o["units"] = std::move(units);
  o["sellers"] = std::move(sellers);
  o["types"] = std::move(types);
  return o;
}

}  // namespace veldo::bench
