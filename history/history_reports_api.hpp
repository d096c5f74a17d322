#pragma once
// The charts tab (12 months, turnover) and one product's inventory and accounting
// reports, as views, documents and PDFs.
namespace veldo::api {
class Registry;
}

namespace veldo::history {

// history.charts, history.chartsDoc, history.turnoverPdf, history.productReport,
// history.productReportDoc, history.productReportPdf.
void registerHistoryReports(api::Registry& registry);

}  // namespace veldo::history
