#pragma once
// What the books add to the command palette: persons by name (first 4, hint: the
// balance when balances may be seen; none at all while the persons section is closed).
namespace veldo::accounting {

void addPaletteSources();

}  // namespace veldo::accounting
