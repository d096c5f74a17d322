/*
 * Decodes base64 CSV data from a request into rows of text cells, and wraps a drawn Document as a
 * base64 reply, answering a failed decode or drawing with a translated message.
 */
#include "sales/documents_api.hpp"

#include <optional>
#include <string>

#include "core/i18n/messages.hpp"
#include "core/store/base64.hpp"
#include "core/store/error_log.hpp"
#include "sales/csv.hpp"
#include "sales/file_name.hpp"
#include "sales/pdf.hpp"

namespace veldo::sales {

namespace {

Json csvParse(api::Context&, const JsonObject& body) {
  auto it = body.find("data");
  // The type is tested before get_string, so a number under `data` gets the same reply as a
  // missing key.
  if (it == body.end() || !it->value().is_string()) return api::fail(i18n::t("docs.csvUnreadable"));
  auto bytes = store::decodeBase64(it->value().get_string());
  if (!bytes) return api::fail(i18n::t("docs.csvUnreadable"));
  JsonArray rows;
  for (const auto& row : parseCsv(decodeCsvBytes(*bytes))) {
    JsonArray cells;
    for (const auto& cell : row) cells.emplace_back(cell);
    rows.emplace_back(std::move(cells));
  }
  return api::ok(JsonObject{{"rows", std::move(rows)}});
}

}  // namespace

void registerDocumentsApi(api::Registry& registry) { registry.add("csv.parse", csvParse); }

Json pdfReply(api::Context& ctx, const Document& doc, std::string_view fileName) {
  // Bytes are used only after ok(): renderPdf returns empty bytes together with its error text.
  PdfResult pdf = renderPdf(doc);
  if (!pdf.ok()) {
    store::logError(ctx.store, "pdf", pdf.error);
    return api::fail(i18n::t("docs.pdfFailed"));
  }
  return api::ok(
      JsonObject{{"fileName", safeFileName(fileName, ".pdf")}, {"pdfBase64", store::encodeBase64(pdf.bytes)}});
}

}  // namespace veldo::sales
