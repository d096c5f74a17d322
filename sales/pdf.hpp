#pragma once
// A document (document.hpp) as a vector A4 PDF, drawn with cairo and pango: shaped
// Persian and Arabic text that can be selected and searched, Vazirmatn embedded.
//
// The page is laid out on a grid of 760 × 1108 px inside 10 mm margins (one px is a
// quarter millimetre), with the same sizes as the page's HTML view: the header (title
// 22 px bold, "brand — subtitle" 12 px dark grey, a 2 px black rule) on the first page,
// then the blocks, 10 px apart, right to left in Persian and Arabic. A block or a table
// row that does not fit on the rest of a page moves whole to the next one (a paragraph
// longer than a whole page breaks between its lines); a table's head row is drawn again
// at the top of every page the table continues on, and nothing else is drawn twice.
#include <string>

#include "sales/document.hpp"

namespace veldo::sales {

struct PdfResult {
  std::string bytes;  // the PDF file
  std::string error;  // why there is none (for the error log); empty on success
  bool ok() const { return error.empty(); }
};

PdfResult renderPdf(const Document& doc);

}  // namespace veldo::sales
