#pragma once
// What the stock adds to the command palette: products (name, supplier, type, barcode;
// first 5, hint: the stock with its unit) and priced stock movements that are not
// refunded (person, description, date; first 4, hint: the amount — a purchase's only
// when purchase amounts may be seen).
namespace veldo::stock {

void addPaletteSources();

}  // namespace veldo::stock
