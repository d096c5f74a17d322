/*
 * Reads texts as numbers and writes numbers as texts. Both readers end in decimalLiteral:
 * numberOfText hands it the trimmed text, readTypedNumber first rewrites what was typed as plain
 * ASCII. The fixed-decimal formats scale the value to a whole count of small units, split that
 * count into integer and fraction, build ASCII text and turn it into the language's digits and
 * marks through localNumberMarks. Format overloads that take a text give it back unchanged when it
 * isn't a finite number.
 */
#include "core/i18n/numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/i18n/utf8.hpp"
#include "core/store/json_text.hpp"

namespace veldo::i18n {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::string_view kPersianDigits[10] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};

// Indexed by the number of decimals, so an index must be 0 to 15. Each of these powers is exact as
// a double.
constexpr double kPow10[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 0x.., 0o.., 0b.. without sign, as Number() accepts them.
double radixInteger(std::string_view digits, int radix) {
  if (digits.empty()) return kNaN;
  double v = 0;
  for (char c : digits) {
    // 99 marks a character that is no digit at all, so the one test against radix refuses it
    // together with digits too large for the base, such as "2" in binary.
    int d = isDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (d >= radix) return kNaN;
    // "1F" in base 16 gives 1, then 1 × 16 + 15 = 31. Summing in a double lets a very long text
    // lose precision instead of wrapping around.
    v = v * radix + d;
  }
  return v;
}

// An unsigned decimal literal: digits [. digits] [e [+-] digits], with digits on at
// least one side of the point.
double decimalLiteral(std::string_view s) {
  // The scan settles the grammar before from_chars runs, because from_chars alone would also take
  // "inf" and "nan". The positions and zero counts gathered on the way matter only when the value
  // is out of range.
  std::size_t i = 0, intDigits = 0, fracDigits = 0, leadingFracZeros = 0;
  std::size_t firstNonZero = std::string_view::npos;
  while (i < s.size() && isDigit(s[i])) {
    if (s[i] != '0' && firstNonZero == std::string_view::npos) firstNonZero = i;
    ++i, ++intDigits;
  }
  bool allZeroSoFar = firstNonZero == std::string_view::npos;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      // Counts only zeros ahead of the first significant digit: "0.001" gives 2, and the zero in
      // "0.101" after the 1 isn't counted.
      if (allZeroSoFar && s[i] == '0')
        ++leadingFracZeros;
      else
        allZeroSoFar = false;
      ++i, ++fracDigits;
    }
  }
  if (intDigits + fracDigits == 0) return kNaN;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
    if (i >= s.size() || !isDigit(s[i])) return kNaN;
    while (i < s.size() && isDigit(s[i])) {
      // Growth stops once six digits are reached, so a long exponent can't overflow; the remaining
      // digits are still consumed, since i must arrive at the end of the text.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (negExp) exponent = -exponent;
  }
  if (i != s.size()) return kNaN;
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the position of the first significant digit
    // tells which.
    long magnitude = firstNonZero != std::string_view::npos ? static_cast<long>(intDigits - firstNonZero)
                                                            : -static_cast<long>(leadingFracZeros);
    // from_chars reports the same error for both directions. "1e400" has magnitude 1, and 1 + 400
    // is positive, so infinity; "1e-400" gives 1 - 400, so zero.
    return magnitude + exponent > 0 ? kInf : 0.0;
  }
  if (ec != std::errc() || ptr != s.data() + s.size()) return kNaN;
  return v;
}

std::string asciiDigitsOf(double integral) {
  // The largest double has 309 integer digits, so 400 bytes hold any finite value and the
  // terminator.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", std::fabs(integral));
  return buf;
}

double roundHalfUp(double x) {
  // Comparing the distance from the floor avoids adding 0.5 first, which would itself round and
  // lift 0.49999999999999994 to 1. For -12.5 the floor is -13 and the distance 0.5, so the result
  // is -12.
  double r = std::floor(x);
  if (x - r >= 0.5) r += 1;
  return r;
}

// A non-negative count of 10^-decimals units (an integral double) written with the
// decimal rules: a zero fraction gives the grouped integer, otherwise the ungrouped
// integer, a point and the fraction without trailing zeros.
std::string scaledText(Lang lang, bool negative, double units, int decimals) {
  double scale = kPow10[decimals];
  // 9e15 lies just below 2^53. From there on the fraction is dropped and the digits come from
  // snprintf, which keeps the casts to int64 below within range. With two decimals that means
  // amounts from 9e13 upwards.
  if (decimals == 0 || units >= 9e15) {
    double whole = decimals == 0 ? units : std::floor(units / scale);
    std::string s = asciiDigitsOf(whole);
    return localNumberMarks(lang, (negative && whole != 0 ? "-" : "") + groupThousands(s));
  }
  auto n = static_cast<std::int64_t>(units);
  auto p = static_cast<std::int64_t>(scale);
  // 123450 units with two decimals split into 1234 and 50, which ends as "1234.5".
  std::int64_t whole = n / p, frac = n % p;
  if (frac == 0)
    return localNumberMarks(lang, (negative && whole != 0 ? "-" : "") + groupThousands(std::to_string(whole)));
  std::string fracText = std::to_string(frac);
  // Restores the zeros that to_string loses: 1.05 is 105 units, frac is 5 and must read "05". The
  // loop that strips trailing zeros ends because frac isn't zero here.
  fracText.insert(0, static_cast<std::size_t>(decimals) - fracText.size(), '0');
  while (fracText.back() == '0') fracText.pop_back();
  return localNumberMarks(lang, (negative ? "-" : "") + std::to_string(whole) + "." + fracText);
}

// Keeps the decimals of formatDecimal and roundTo inside kPow10.
int clampDecimals(int decimals) { return decimals < 0 ? 0 : decimals > 15 ? 15 : decimals; }

}  // namespace

double numberOfText(std::string_view text) {
  std::string_view s = trimSpace(text);
  if (s.empty()) return 0;
  // Tested before the sign is removed, so "-0x10" goes on to decimalLiteral, which stops at the
  // "x" and gives NaN. A bare "0x" is too short for this branch and ends the same way.
  if (s.size() > 2 && s[0] == '0') {
    char k = s[1];
    if (k == 'x' || k == 'X') return radixInteger(s.substr(2), 16);
    if (k == 'o' || k == 'O') return radixInteger(s.substr(2), 8);
    if (k == 'b' || k == 'B') return radixInteger(s.substr(2), 2);
  }
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Only this exact spelling counts as infinity; "inf" or "infinity" gives NaN.
  double v = s == "Infinity" ? kInf : decimalLiteral(s);
  return negative ? -v : v;
}

namespace {

bool isGroupMark(char32_t cp) {
  return cp == U',' || cp == U'\u066C' || cp == U' ' || cp == U'\u00A0' || cp == U'\u202F' || cp == U'\u2009';
}

// 0-9 for a Latin, Persian or Arabic-Indic digit, -1 otherwise.
int digitValue(char32_t cp) {
  if (cp >= U'0' && cp <= U'9') return static_cast<int>(cp - U'0');
  if (cp >= 0x06F0 && cp <= 0x06F9) return static_cast<int>(cp - 0x06F0);
  if (cp >= 0x0660 && cp <= 0x0669) return static_cast<int>(cp - 0x0660);
  return -1;
}

}  // namespace

std::optional<double> readTypedNumber(std::string_view typed) {
  std::string_view s = trimSpace(typed);
  std::string ascii;
  ascii.reserve(s.size());
  std::size_t i = 0;
  {
    std::size_t next = 0;
    char32_t first = s.empty() ? 0 : nextCodePoint(s, next);
    // A "+" is skipped without being written, and any minus becomes ASCII "-". Without a sign, i
    // stays 0 and the loop reads the first character again.
    if (first == U'-' || first == U'\u2212' || first == U'+') {
      if (first != U'+') ascii += '-';
      i = next;
    }
  }
  // Integer part: runs of digits split by group marks; every run after the first has
  // exactly three digits, and the first has one to three when there are marks at all.
  std::size_t run = 0, firstRun = 0, groups = 0, digits = 0;
  bool point = false, lastWasMark = false;
  while (i < s.size()) {
    char32_t cp = nextCodePoint(s, i);
    if (int d = digitValue(cp); d >= 0) {
      ascii += static_cast<char>('0' + d);
      ++run, ++digits;
      lastWasMark = false;
    } else if (!point && isGroupMark(cp)) {
      // Refuses a mark with no digits before it, both at the start and right after another mark.
      if (run == 0 || lastWasMark) return std::nullopt;
      if (groups == 0)
        firstRun = run;
      else if (run != 3)
        return std::nullopt;
      ++groups, run = 0;
      lastWasMark = true;
    } else if (!point && (cp == U'.' || cp == U'\u066B')) {
      if (lastWasMark) return std::nullopt;
      // In "1,234.5" the run before the point is 3, so it passes. This is the last chance to check
      // it, since run then starts counting fraction digits.
      if (groups > 0 && run != 3) return std::nullopt;
      groups = 0;  // grouping checked; the fraction takes digits only
      ascii += '.';
      point = true;
      run = 0;
    } else {
      return std::nullopt;
    }
  }
  // Covers an empty text, a lone sign and a lone point by the digit count, and "12," by the
  // trailing mark. "5." passes and reads as 5.
  if (digits == 0 || lastWasMark) return std::nullopt;
  if (!point && groups > 0 && (run != 3 || firstRun > 3)) return std::nullopt;
  // Needed for texts with a point, which skip the check above: "1234,567.5" has a first run of 4
  // and is refused. firstRun stays 0 without marks, so a plain "1234567" passes.
  if (firstRun > 3) return std::nullopt;
  std::string_view body = ascii;
  bool negative = body.starts_with('-');
  if (negative) body.remove_prefix(1);
  double v = decimalLiteral(body);
  if (std::isnan(v)) return std::nullopt;
  return negative ? -v : v;
}

std::string numberText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return jsNumberText(v);
}

std::string toPersianDigits(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // Going byte by byte is enough: in UTF-8 the bytes of every non-ASCII character are 0x80 or
  // higher and never look like a digit. Each Persian digit takes two bytes, hence the doubled
  // reserve.
  for (char c : text) {
    if (isDigit(c))
      out += kPersianDigits[c - '0'];
    else
      out += c;
  }
  return out;
}

std::string toLatinDigits(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    // Persian and Arabic-Indic digits span several bytes, so this direction has to decode. Other
    // characters are copied from their original bytes, not encoded again.
    char32_t cp = nextCodePoint(text, i);
    if (cp >= 0x06F0 && cp <= 0x06F9)
      out += static_cast<char>('0' + (cp - 0x06F0));
    else if (cp >= 0x0660 && cp <= 0x0669)
      out += static_cast<char>('0' + (cp - 0x0660));
    else
      out.append(text.substr(start, i - start));
  }
  return out;
}

std::string groupThousands(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: in "1234567" before the 2 and the 5.
    // A sign would count as a digit and "-123" would become "-,123", so callers add it afterwards.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string localNumberMarks(Lang lang, std::string_view ascii) {
  if (!usesLocalDigits(lang)) return std::string(ascii);
  std::string out;
  out.reserve(ascii.size() * 2);
  for (char c : ascii) {
    if (isDigit(c))
      out += kPersianDigits[c - '0'];
    else if (c == ',')
      out += "٬";
    else if (c == '.')
      out += "٫";
    else
      out += c;
  }
  return out;
}

std::string localDigits(Lang lang, std::string_view text) {
  return usesLocalDigits(lang) ? toPersianDigits(text) : std::string(text);
}
std::string localDigits(std::string_view text) { return localDigits(currentLang(), text); }
std::string localDigits(Lang lang, double v) { return localDigits(lang, numberText(v)); }
std::string localDigits(double v) { return localDigits(currentLang(), v); }

std::string formatNumber(Lang lang, double v) {
  if (!std::isfinite(v)) return numberText(v);
  double whole = std::trunc(v);
  // For -0.5 trunc gives negative zero, which isn't below 0, so the text is "0" and not "-0".
  return localNumberMarks(lang, (whole < 0 ? "-" : "") + groupThousands(asciiDigitsOf(whole)));
}
std::string formatNumber(double v) { return formatNumber(currentLang(), v); }
std::string formatNumber(Lang lang, std::string_view text) {
  double v = numberOfText(text);
  return std::isfinite(v) ? formatNumber(lang, v) : std::string(text);
}
std::string formatNumber(std::string_view text) { return formatNumber(currentLang(), text); }

std::string formatPercent(Lang lang, double v) {
  // The value already is a percentage; nothing is multiplied by 100.
  return formatDecimal(lang, v, 2) + (lang == Lang::en ? "%" : "\u066A");
}
std::string formatPercent(double v) { return formatPercent(currentLang(), v); }

std::string formatDecimal(Lang lang, double v, int decimals) {
  if (!std::isfinite(v)) return numberText(v);
  decimals = clampDecimals(decimals);
  // The sign is still on during rounding, so halves go up: -0.125 is -12.5 hundredths, then -12,
  // shown as -0.12. Taking the absolute value first would give -0.13.
  double units = roundHalfUp(v * kPow10[decimals]);
  if (!std::isfinite(units)) return formatNumber(lang, v);  // too large to carry a fraction
  return scaledText(lang, units < 0, std::fabs(units), decimals);
}
std::string formatDecimal(double v, int decimals) { return formatDecimal(currentLang(), v, decimals); }
std::string formatDecimal(Lang lang, std::string_view text, int decimals) {
  double v = numberOfText(text);
  return std::isfinite(v) ? formatDecimal(lang, v, decimals) : std::string(text);
}
std::string formatDecimal(std::string_view text, int decimals) { return formatDecimal(currentLang(), text, decimals); }

std::string formatQty(Lang lang, double v) {
  if (!std::isfinite(v)) return numberText(v);
  double units = roundHalfUp(v * 1000);
  // Also guards the cast to int64 below.
  if (!std::isfinite(units) || std::fabs(units) >= 9e15) return formatNumber(lang, v);  // no room for a fraction
  auto n = static_cast<std::int64_t>(std::fabs(units));
  std::string text = units < 0 && n != 0 ? "-" : "";
  // Unlike formatDecimal, the integer part stays grouped beside a fraction: 1234.5 is 1234500
  // thousandths, giving "1,234" and then ".5".
  text += groupThousands(std::to_string(n / 1000));
  if (std::int64_t frac = n % 1000; frac != 0) {
    std::string digits = std::to_string(frac);
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return localNumberMarks(lang, text);
}
std::string formatQty(double v) { return formatQty(currentLang(), v); }

std::string formatCompact(Lang lang, double v) {
  if (!std::isfinite(v)) return formatNumber(lang, v);
  struct Step {
    double threshold;
    std::string_view en, fa, ar;
  };
  // Ordered from the largest down, because the loop stops at the first threshold the value
  // reaches.
  static constexpr Step steps[] = {
      {1e12, "T", "هزار میلیارد", "ألف مليار"},
      {1e9, "B", "میلیارد", "مليار"},
      {1e6, "M", "میلیون", "مليون"},
      {1e3, "K", "هزار", "ألف"},
  };
  double a = std::fabs(v);
  std::string body;
  for (const Step& step : steps) {
    if (a < step.threshold) continue;
    // Hundredths of the shown number, cut down. a*100 first keeps 1150000 → 115 exact.
    double hundredths = std::floor(a * 100 / step.threshold);
    // a * 100 can overflow for values close to the largest double; dividing first keeps those
    // finite.
    if (!std::isfinite(hundredths)) hundredths = std::floor(a / step.threshold * 100);
    std::string_view suffix = lang == Lang::en ? step.en : lang == Lang::fa ? step.fa : step.ar;
    body = scaledText(lang, false, hundredths, 2) + " " + std::string(suffix);
    break;
  }
  // Below a thousand the value is rounded, not cut: 12.345 gives 12.35.
  if (body.empty()) body = a == std::floor(a) ? formatNumber(lang, a) : formatDecimal(lang, a, 2);
  // The body is already in the language's digits, so it is compared with a localized zero. This
  // keeps -0.001 from showing as "-0".
  bool shownZero = body == localNumberMarks(lang, "0");
  if (v < 0 && !shownZero) body.insert(0, lang == Lang::en ? "-" : "−");
  return body;
}
std::string formatCompact(double v) { return formatCompact(currentLang(), v); }
std::string formatCompact(Lang lang, std::string_view text) {
  double v = numberOfText(text);
  return std::isfinite(v) ? formatCompact(lang, v) : std::string(text);
}
std::string formatCompact(std::string_view text) { return formatCompact(currentLang(), text); }

double roundTo(double v, int decimals) {
  // Stored amounts never become NaN or infinity this way, so round2 of "abc" is 0, where the
  // formats would show the text.
  if (!std::isfinite(v)) return 0;
  double scale = kPow10[clampDecimals(decimals)];
  double x = v * scale;
  if (!std::isfinite(x)) return v;  // so large that it has no fraction to round
  double r = roundHalfUp(x) / scale;
  // Negative zero compares equal to 0 and is replaced as well; an input of -0.0 would otherwise
  // keep its sign through floor and the division.
  return r == 0 ? 0.0 : r;  // no negative zero in stored amounts
}

double round2(double v) { return roundTo(v, 2); }
double round2(std::string_view text) { return round2(numberOfText(text)); }

}  // namespace veldo::i18n
