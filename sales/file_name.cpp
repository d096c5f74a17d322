/*
 * Turns free text into a file name by filtering its code points in one pass, then trimming,
 * cutting to length and encoding the result again as UTF-8. The order matters: the extension comes
 * off first and goes back last, so the limits apply to the base name alone. The checks for an
 * empty or reserved name run on the trimmed text, since trimming can produce either.
 */
#include "sales/file_name.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/i18n/utf8.hpp"

namespace veldo::sales {

namespace {

constexpr std::size_t kMaxChars = 100;
// Whichever limit is met first ends the name: three-byte characters stop at 66, which is 198
// bytes.
constexpr std::size_t kMaxBytes = 200;

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Marks that change the order text is shown in without being seen themselves, the
// byte order mark and the replacement character of a damaged byte.
bool isInvisibleMark(char32_t cp) {
  return cp == 0x200E || cp == 0x200F || cp == 0x061C || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF || cp == 0xFFFD;
}

bool isSeparator(char32_t cp) {
  switch (cp) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|': return true;
    default: return false;
  }
}

// Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through intact.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithNoCase(std::string_view s, std::string_view tail) {
  if (tail.empty() || s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

// Only the part before the first dot counts, less its trailing blanks: "com1.report" matches
// through "com1", while "console" and "com10" do not.
bool isDeviceName(std::string_view base) {
  std::string stem;
  for (char c : base.substr(0, base.find('.'))) stem += asciiLower(c);
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static constexpr std::array<std::string_view, 4> plain = {"con", "prn", "aux", "nul"};
  if (std::find(plain.begin(), plain.end(), stem) != plain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

bool trimmable(char32_t cp) { return cp == ' ' || cp == '.'; }

}  // namespace

std::string safeFileName(std::string_view name, std::string_view extension) {
  if (endsWithNoCase(name, extension)) name.remove_suffix(extension.size());

  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < name.size();) {
    char32_t cp = i18n::nextCodePoint(name, i);
    if (isInvisibleMark(cp)) continue;
    // White space is tested before controls because tab and newline are both: "tab\there" keeps a
    // blank instead of closing up.
    if (isSeparator(cp))
      cp = '-';
    else if (i18n::isWhiteSpace(cp))
      cp = ' ';
    else if (isControl(cp))
      continue;
    // One blank for a run of blanks, one dot for a run of dots.
    if ((cp == ' ' || cp == '.') && !chars.empty() && chars.back() == cp) continue;
    chars.push_back(cp);
  }

  auto first = std::find_if_not(chars.begin(), chars.end(), trimmable);
  chars.erase(chars.begin(), first);
  std::string out;
  std::size_t count = 0;
  for (char32_t cp : chars) {
    std::string one;
    i18n::appendUtf8(one, cp);
    // Checked before appending, so a character that would pass the byte limit is left out whole
    // rather than split.
    if (count == kMaxChars || out.size() + one.size() > kMaxBytes) break;
    out += one;
    ++count;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();

  if (out.empty())
    out = "document";
  else if (isDeviceName(out))
    out.insert(0, "_");
  return out + std::string(extension);
}

}  // namespace veldo::sales
