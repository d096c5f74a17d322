#pragma once
// What the stock adds to the command palette: products (name, supplier, type, barcode;
// first 5, hint: the stock with its unit). The priced movements are the history's
// (history/palette_sources.hpp).
namespace veldo::stock {

void addPaletteSources();

}  // namespace veldo::stock
