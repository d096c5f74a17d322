/*
 * Unpacks the embedded font files to disk and builds a pango font map that sees them beside the
 * machine's installed fonts. The first pdfFontMap call does the work: it picks a folder, writes
 * the files whose content differs, and adds them to a private fontconfig configuration. Later
 * calls return the same map, or the same failure, without trying again.
 */
#include "sales/pdf_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/embed/embedded.hpp"

namespace veldo::sales {

// The Vazirmatn TTF files, embedded by core/CMakeLists.txt.
embed::Bundle pdfFontFiles();

namespace {

namespace fs = std::filesystem;

// An unset, empty or relative variable is passed over. The user id in the last fallback keeps
// users of a shared temporary folder apart.
fs::path fontFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "veldo" / "fonts";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return fs::path(home) / ".cache" / "veldo" / "fonts";
  std::error_code ec;
  return fs::temp_directory_path(ec) / ("veldo-fonts-" + std::to_string(::getuid()));
}

// A missing file counts as different, because file_size then sets ec. Comparing sizes first saves
// reading a file that cannot match.
bool sameContent(const fs::path& path, const std::string& data) {
  std::error_code ec;
  if (fs::file_size(path, ec) != data.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str() == data;
}

// Writes the file unless it is already there with the same bytes; a new file appears
// whole (written aside, then renamed), so a second process never reads half of one.
bool placeFile(const fs::path& path, const std::string& data, std::string& error) {
  if (sameContent(path, data)) return true;
  fs::path aside = path;
  // The process id keeps two processes from writing to the same side file.
  aside += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) {
      error = "cannot write " + aside.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(aside, path, ec);
  if (ec) {
    fs::remove(aside, ec);
    error = "cannot place " + path.string();
    return false;
  }
  return true;
}

PangoFontMap* makeFontMap(std::string& error) {
  fs::path folder = fontFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (!fs::is_directory(folder)) {
    error = "no font folder " + folder.string();
    return nullptr;
  }

  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    error = "fontconfig did not start";
    return nullptr;
  }
  int added = 0;
  for (const auto& file : pdfFontFiles()) {
    auto data = embed::decompress(file);
    fs::path path = folder / std::string(file.path);
    // A file that fails is skipped, since one added font is enough; its error matters only if none
    // is added.
    if (!data || !placeFile(path, *data, error)) continue;
    if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) ++added;
  }
  if (added == 0) {
    FcConfigDestroy(config);
    if (error.empty()) error = "fontconfig refused the embedded fonts";
    return nullptr;
  }
  // The FreeType backend is required: the cast to PANGO_FC_FONT_MAP below holds only for a
  // fontconfig-based map.
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (!map) {
    FcConfigDestroy(config);
    error = "no cairo font map";
    return nullptr;
  }
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  FcConfigDestroy(config);  // the font map holds its own reference
  return map;
}

}  // namespace

PangoFontMap* pdfFontMap(std::string& error) {
  // Must stay declared before map, whose initializer writes into it.
  static std::string failure;
  static PangoFontMap* map = makeFontMap(failure);
  if (!map) error = failure;
  return map;
}

}  // namespace veldo::sales
