#pragma once
// The fonts PDFs are drawn with: Vazirmatn, compiled into the executable, on top of the
// machine's own fonts (for characters Vazirmatn lacks).
#include <pango/pango.h>

#include <string>

namespace veldo::sales {

inline constexpr const char* kPdfFontFamily = "Vazirmatn";

// The font map, made once per process: fontconfig cannot read fonts from memory, so
// the embedded files are written once to a private folder of the user's cache
// ($XDG_CACHE_HOME/veldo/fonts, else ~/.cache/veldo/fonts, else the temporary folder)
// and added to a configuration of the program's own. Nothing (and the reason in
// `error`) when that fails. Use it on one thread only (the core thread).
PangoFontMap* pdfFontMap(std::string& error);

}  // namespace veldo::sales
