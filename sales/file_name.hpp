#pragma once
// File names made from data (a customer's name, an invoice number, a date) for files the
// user saves: reduced to a bare name that is safe on Linux and Windows alike.
#include <string>
#include <string_view>

namespace veldo::sales {

// `name` as a bare file name ending in `extension` (".pdf", ".csv"; empty for none; a
// name that already ends with it, in any case, does not get it twice):
// - slashes, backslashes and the characters Windows refuses (: * ? " < > |) become "-"
//   (so a date 1403/05/12 reads 1403-05-12);
// - control characters and invisible direction marks (which could disguise the
//   extension) are dropped, blanks become single spaces; the zero-width non-joiner that
//   Persian words need is kept, as are all letters and digits of every script;
// - runs of dots become one dot; no leading dot or blank, no trailing dot or blank;
// - at most 100 characters and 200 bytes before the extension;
// - a Windows device name (CON, NUL, COM1, …) gets a leading "_";
// - nothing left gives "document".
std::string safeFileName(std::string_view name, std::string_view extension = {});

}  // namespace veldo::sales
