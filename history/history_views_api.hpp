#pragma once
// The history's lists and exports: history.view, history.outflows, history.csv,
// history.doc and history.pdf. They change nothing.
#include <cstddef>

namespace veldo::api {
class Registry;
}

namespace veldo::history {

void registerHistoryViews(api::Registry& registry);

// Rows per part of a CSV export (tests make it small; 0 puts back the default).
void setCsvPartRowsForTest(std::size_t rows);

}  // namespace veldo::history
