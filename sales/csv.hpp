#pragma once
// CSV files as spreadsheets open them: UTF-8 with a byte order mark, cells quoted only
// when they must be, CR LF between rows. Reading takes what such programs write, also
// older Arabic-script files in Windows-1256.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldo::sales {

// One cell: empty (a missing value), a text, or a number. Numbers are written plainly
// (plainNumber); texts that a spreadsheet would take for a formula get a leading quote.
struct CsvCell {
  enum class Kind { empty, text, number };
  Kind kind = Kind::empty;
  std::string text;
  double number = 0;

  CsvCell() = default;
  CsvCell(std::string t) : kind(Kind::text), text(std::move(t)) {}
  CsvCell(std::string_view t) : kind(Kind::text), text(t) {}
  CsvCell(const char* t) : kind(Kind::text), text(t) {}
  CsvCell(double v) : kind(Kind::number), number(v) {}
  CsvCell(int v) : kind(Kind::number), number(v) {}
  CsvCell(long long v) : kind(Kind::number), number(static_cast<double>(v)) {}
};

// A number in plain decimal form, never with an exponent: the shortest digits that read
// back as the same double (1e21 → "1000000000000000000000", 1e-7 → "0.0000001",
// -0 → "0"). Not-a-number and the infinities give an empty text.
std::string plainNumber(double v);

// The whole file: U+FEFF, then the header and the rows joined by CR LF, no line break
// after the last row. A cell holding a double quote, comma, LF or CR is wrapped in double
// quotes with inner quotes doubled. A text cell that begins with =, +, -, @, a tab or a
// CR is written with a leading ' so that spreadsheets show it as text instead of running
// it as a formula; number cells are never changed ("-5" as a number stays -5).
std::string writeCsv(const std::vector<std::string>& header, const std::vector<std::vector<CsvCell>>& rows);

// The rows of a CSV text. A leading U+FEFF is dropped. Inside quotes a doubled quote is
// one quote and a single quote ends the quoted run; everything else, commas and line
// breaks too, is taken as it is. Outside quotes a quote starts a quoted run, a comma
// ends the cell, LF ends the cell and the row, and CR is ignored. Only rows with at least
// one cell that is not blank are kept; the last row needs no line break after it.
std::vector<std::vector<std::string>> parseCsv(std::string_view text);

// A file's bytes as UTF-8 text: the bytes themselves when they are UTF-8 without
// U+FFFD, else the bytes read as Windows-1256 (Persian and Arabic files saved by older
// spreadsheets).
std::string decodeCsvBytes(std::string_view bytes);

}  // namespace veldo::sales
