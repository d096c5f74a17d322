#pragma once
// The operations of the document helpers, and the reply every feature's PDF operation
// gives. There is no general "make a PDF" operation: a module that prints adds its own
// operation, builds its document (document.hpp) and answers with pdfReply.
#include <string_view>

#include "core/api/registry.hpp"
#include "sales/document.hpp"

namespace veldo::sales {

// csv.parse {data: base64 of a file's bytes} → {rows: [[cell, …], …]}: the bytes decoded
// (decodeCsvBytes) and parsed (parseCsv). docs.csvUnreadable when `data` is missing or
// not base64.
void registerDocumentsApi(api::Registry& registry);

// {ok: true, fileName, pdfBase64}: the document drawn as a PDF, saved by the page under
// safeFileName(fileName, ".pdf"). When drawing fails the reason goes to the error log
// (source "pdf") and the reply is ok:false with docs.pdfFailed.
Json pdfReply(api::Context& ctx, const Document& doc, std::string_view fileName);

}  // namespace veldo::sales
