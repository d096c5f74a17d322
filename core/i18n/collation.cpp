/*
 * Builds sort keys that a plain byte comparison puts in alphabetical order. The text is normalised
 * and read one code point at a time; ignorable marks are skipped and each other code point adds a
 * weight of three bytes. Weights lie in separate ranges by kind, so the kind decides first and the
 * place within it second. With equal widths, a text that begins another sorts before it.
 */
#include "core/i18n/collation.hpp"

#include <array>
#include <cstdint>

#include "core/i18n/text.hpp"
#include "core/i18n/utf8.hpp"

namespace veldo::i18n {

namespace {

// The Persian alphabet, in order; each letter's weight is its place. Letter forms that
// normalizeText does not fold share the weight of their base letter.
constexpr char32_t kAlphabet[] = {
    U'ا', U'ب', U'پ', U'ت', U'ث', U'ج', U'چ', U'ح', U'خ', U'د', U'ذ', U'ر', U'ز', U'ژ', U'س', U'ش',
    U'ص', U'ض', U'ط', U'ظ', U'ع', U'غ', U'ف', U'ق', U'ک', U'گ', U'ل', U'م', U'ن', U'و', U'ه', U'ی',
};

// The place of each letter of U+0600..U+06FF in the language's alphabet (-1: not a
// letter of it), built once per language.
using Places = std::array<std::int16_t, 256>;

Places placesFor(Lang lang) {
  Places places;
  places.fill(-1);
  auto set = [&places](char32_t cp, int place) { places[cp - 0x0600] = static_cast<std::int16_t>(place); };
  for (int i = 0; i < static_cast<int>(std::size(kAlphabet)); ++i) set(kAlphabet[i], i + 1);
  // Waw is 30th in the table and heh 31st. Heh takes 30 first, then waw takes heh's new place plus
  // one, 31, so these two lines depend on their order. The variant letters are set afterwards and
  // follow the swap.
  if (lang == Lang::ar) {  // Arabic puts heh before waw
    set(U'ه', places[U'و' - 0x0600]);
    set(U'و', places[U'ه' - 0x0600] + 1);
  }
  set(U'ء', 0);
  set(U'ؤ', places[U'و' - 0x0600]);
  set(U'ئ', places[U'ی' - 0x0600]);
  set(U'ى', places[U'ی' - 0x0600]);
  set(U'ۀ', places[U'ه' - 0x0600]);
  return places;
}

int letterPlace(char32_t cp, Lang lang) {
  static const Places fa = placesFor(Lang::fa);
  static const Places ar = placesFor(Lang::ar);
  if (cp < 0x0600 || cp > 0x06FF) return -1;
  return (lang == Lang::ar ? ar : fa)[cp - 0x0600];
}

bool ignorable(char32_t cp) { return (cp >= 0x064B && cp <= 0x0652) || cp == 0x0670 || cp == 0x0640; }

// The high byte goes first because strings compare from the left: 0x000201 is written as 00 02 01.
void appendWeight(std::string& key, std::uint32_t w) {
  key += static_cast<char>((w >> 16) & 0xFF);
  key += static_cast<char>((w >> 8) & 0xFF);
  key += static_cast<char>(w & 0xFF);
}

// The starts are far enough apart that ranges do not meet: an ASCII symbol reaches at most 0x17F,
// below the digits, and a letter lies at most 32 above its script's start.
constexpr std::uint32_t kBlank = 0x000001;
constexpr std::uint32_t kSymbols = 0x000100;
constexpr std::uint32_t kDigits = 0x000200;
constexpr std::uint32_t kFirstScript = 0x000300;
constexpr std::uint32_t kSecondScript = 0x000400;
constexpr std::uint32_t kOthers = 0x001000;

// Specific tests come before the general ones: ASCII digits and letters would otherwise count as
// symbols, and Persian or Arabic digits would fall to kOthers. For example, ب has place 2 and
// weighs 0x302 in Persian but 0x402 in English.
std::uint32_t weightOf(char32_t cp, Lang lang) {
  bool latinFirst = lang == Lang::en;
  if (cp == U' ') return kBlank;
  if (cp >= U'0' && cp <= U'9') return kDigits + (cp - U'0');
  if (cp >= 0x06F0 && cp <= 0x06F9) return kDigits + (cp - 0x06F0);
  if (cp >= 0x0660 && cp <= 0x0669) return kDigits + (cp - 0x0660);
  if (cp >= U'A' && cp <= U'Z') cp = cp - U'A' + U'a';
  if (cp >= U'a' && cp <= U'z') return (latinFirst ? kFirstScript : kSecondScript) + (cp - U'a');
  if (cp < 0x80) return kSymbols + cp;
  if (int place = letterPlace(cp, lang); place >= 0)
    return (latinFirst ? kSecondScript : kFirstScript) + static_cast<std::uint32_t>(place);
  return kOthers + cp;
}

}  // namespace

std::string collationKey(std::string_view text, Lang lang) {
  std::string normal = normalizeText(text);
  std::string key;
  key.reserve(normal.size() * 3);
  for (std::size_t i = 0; i < normal.size();) {
    char32_t cp = nextCodePoint(normal, i);
    if (!ignorable(cp)) appendWeight(key, weightOf(cp, lang));
  }
  return key;
}

}  // namespace veldo::i18n
