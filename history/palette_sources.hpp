#pragma once
// What the history adds to the command palette: the priced movements, found through the
// history index, so a query passes over compact entries rather than every record.
namespace veldo::history {

void addPaletteSources();

}  // namespace veldo::history
