#include "core/store/error_log.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/store/clock.hpp"
#include "core/store/store.hpp"
#include "core/store/store_impl.hpp"
#include "core/store/utf16.hpp"

namespace veldo::store {

namespace {

constexpr std::string_view kErrorsKey = "veldo:errors";
constexpr std::size_t kMaxEntries = 200;
constexpr std::uint64_t kMaxMessage = 500;
constexpr std::uint64_t kMaxStack = 800;
constexpr int kStackLines = 3;

// The first lines of a stack joined by " | ".
std::string stackHead(std::string_view stack) {
  std::string out;
  for (int line = 0; line < kStackLines; ++line) {
    auto end = stack.find('\n');
    if (line > 0) out += " | ";
    out += stack.substr(0, end);
    if (end == std::string_view::npos) break;
    stack.remove_prefix(end + 1);
  }
  return out;
}

// --- Redaction ---------------------------------------------------------------------------

constexpr std::string_view kRedacted = "[redacted]";

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isLower(c) || isUpper(c) || isDigit(c); }
char lower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
// Characters of a field name as it appears in text: ASCII letters, digits, "_" and "-".
bool isNameChar(char c) { return isAlnum(c) || c == '_' || c == '-'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::array<std::string_view, 11> kSecretNames = {
    "token",        "secret",      "pin",          "password",      "passcode", "recovery",
    "recoverycode", "pinrecovery", "x-auth-token", "authorization", "cookie",
};
constexpr std::array<std::string_view, 7> kSecretParts = {
    "token", "secret", "password", "passcode", "pin", "cookie", "authorization",
};
// Header names whose unquoted value runs to the end of the line: "Authorization: Bearer
// abc", "Cookie: a=1; b=2".
constexpr std::array<std::string_view, 2> kHeaderParts = {"cookie", "authorization"};

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
  for (auto w : words)
    if (word == w) return true;
  return false;
}

// The word parts of a name in lower case: split at every character that is not a letter
// or digit, between a lower-case letter or digit and an upper-case letter, before the
// last capital of a run of capitals followed by a lower-case letter ("PINCode" → pin,
// code), and between letters and digits.
std::vector<std::string> nameParts(std::string_view name) {
  std::vector<std::string> parts;
  std::string cur;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (!isAlnum(c)) {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
      continue;
    }
    if (!cur.empty()) {
      char prev = name[i - 1];
      char next = i + 1 < name.size() ? name[i + 1] : '\0';
      bool boundary = (isUpper(c) && (isLower(prev) || isDigit(prev))) ||
                      (isUpper(c) && isUpper(prev) && isLower(next)) || (isDigit(c) != isDigit(prev));
      if (boundary) {
        parts.push_back(std::move(cur));
        cur.clear();
      }
    }
    cur += lower(c);
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

template <std::size_t N>
bool hasPart(const std::vector<std::string>& parts, const std::array<std::string_view, N>& words) {
  for (const auto& part : parts) {
    std::string_view p = part;
    if (isOneOf(p, words)) return true;
    if (p.size() > 1 && p.back() == 's' && isOneOf(p.substr(0, p.size() - 1), words)) return true;  // authTokens
  }
  return false;
}

// A quote that opens a quoted name or value here: `"`, `'`, or `\"` inside escaped JSON.
std::string_view quoteAt(std::string_view text, std::size_t i) {
  if (i >= text.size()) return {};
  if (text[i] == '"' || text[i] == '\'') return text.substr(i, 1);
  if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') return text.substr(i, 2);
  return {};
}

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// A bare field name at `i` followed by its separator: "token: …", "pin=…".
bool startsField(std::string_view text, std::size_t i) {
  std::size_t end = i;
  while (end < text.size() && isNameChar(text[end])) ++end;
  if (end == i) return false;
  std::size_t p = skipBlanks(text, end);
  if (p >= text.size()) return false;
  return text[p] == '=' || (text[p] == ':' && !(p + 1 < text.size() && text[p + 1] == ':'));
}

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;  // the value is text[begin, end); empty when there is none
};

// The value after a separator ("=" or ":") at `sep`: a quoted value without its quotes,
// else the unquoted run. Nothing for an opening brace or bracket (the keys inside are
// looked at on their own) or for a value that is already redacted.
std::optional<Span> valueAfter(std::string_view text, std::size_t sep, bool headerLike) {
  const char separator = text[sep];
  std::size_t p = skipBlanks(text, sep + 1);
  if (p >= text.size()) return std::nullopt;
  if (text.substr(p).starts_with(kRedacted)) return std::nullopt;
  if (auto q = quoteAt(text, p); !q.empty()) {
    std::size_t begin = p + q.size();
    std::size_t c = begin;
    while (c < text.size() && !isLineEnd(text[c])) {
      if (text.substr(c).starts_with(q)) return Span{begin, c};
      // A backslash escapes the next character inside a plain quoted value.
      c += (q.size() == 1 && text[c] == '\\' && c + 1 < text.size()) ? 2 : 1;
    }
    return Span{begin, c};  // unclosed (a cut text): to the end of the line
  }
  if (text[p] == '{' || text[p] == '[') return std::nullopt;
  // "name=value" ends at a blank; an unquoted "name: value" runs over blanks (a grouped
  // code, a sentence) but ends where something else begins: a quote, a bracket or brace,
  // a list mark, or the next "name:" / "name=".
  std::string_view stops = headerLike ? "" : separator == '=' ? " \t&;,\"')]}<>" : ",;&\"'()[]{}<>";
  std::size_t end = p;
  while (end < text.size() && !isLineEnd(text[end]) && stops.find(text[end]) == std::string_view::npos) {
    if (!headerLike && separator == ':' && end > p && isBlank(text[end - 1]) && startsField(text, end)) break;
    ++end;
  }
  while (end > p && isBlank(text[end - 1])) --end;
  if (end == p) return std::nullopt;
  return Span{p, end};
}

// The separator after a field name ending at `i` (blanks allowed around it): the
// position of "=" or ":", or nothing. "::" (a scope in a stack line) is no separator.
std::optional<std::size_t> separatorAfter(std::string_view text, std::size_t i) {
  std::size_t p = skipBlanks(text, i);
  if (p >= text.size()) return std::nullopt;
  if (text[p] == '=') return p;
  if (text[p] == ':' && !(p + 1 < text.size() && text[p + 1] == ':')) return p;
  return std::nullopt;
}

// The log as stored; read without readJson, whose corrupt-text report would come back here.
JsonArray storedLog(Store& store) {
  auto text = store.readText(kErrorsKey);
  if (!text) return {};
  auto parsed = parseJsonText(*text);
  if (!parsed || !parsed->is_array()) return {};
  return std::move(parsed->get_array());
}

}  // namespace

bool isSecretName(std::string_view name) {
  std::string lowered;
  for (char c : name) lowered += lower(c);
  if (isOneOf(std::string_view(lowered), kSecretNames)) return true;
  auto parts = nameParts(name);
  std::string joined;
  for (const auto& p : parts) joined += p;
  return isOneOf(std::string_view(joined), kSecretNames) || hasPart(parts, kSecretParts);
}

std::string redactSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // Writes the text up to the value, the marker, and goes on after the value.
  auto redact = [&](const Span& value) {
    out.append(text.substr(i, value.begin - i));
    out += kRedacted;
    i = value.end;
  };
  while (i < text.size()) {
    // A quoted name: "pin": …, 'pin': …, \"pin\": …
    if (auto q = quoteAt(text, i); !q.empty()) {
      std::size_t start = i + q.size();
      std::size_t end = start;
      while (end < text.size() && isNameChar(text[end])) ++end;
      if (end > start && text.substr(end).starts_with(q)) {
        std::size_t after = end + q.size();
        std::string_view name = text.substr(start, end - start);
        if (auto sep = separatorAfter(text, after); sep && isSecretName(name)) {
          if (auto value = valueAfter(text, *sep, false)) {
            redact(*value);
            continue;
          }
        }
        out.append(text.substr(i, after - i));
        i = after;
        continue;
      }
      out.append(q);
      i = start;
      continue;
    }
    // A bare name at a word start: pin=…, Authorization: …
    if (isNameChar(text[i]) && (i == 0 || !isNameChar(text[i - 1]))) {
      std::size_t end = i;
      while (end < text.size() && isNameChar(text[end])) ++end;
      std::string_view name = text.substr(i, end - i);
      if (auto sep = separatorAfter(text, end); sep && isSecretName(name)) {
        bool headerLike = text[*sep] == ':' && hasPart(nameParts(name), kHeaderParts);
        if (auto value = valueAfter(text, *sep, headerLike)) {
          redact(*value);
          continue;
        }
      }
      out.append(name);
      i = end;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string errorLogLine(const JsonObject& entry) {
  std::string line = "[";
  line += jsonString(entry, "at");
  line += "] ";
  line += jsonString(entry, "source");
  line += ": ";
  line += jsonString(entry, "message");
  return line;
}

std::string errorLogText(const JsonArray& log) {
  std::string text;
  for (const auto& e : log) {
    if (!e.is_object()) continue;
    if (!text.empty()) text += '\n';
    text += errorLogLine(e.get_object());
    std::string_view stack = jsonString(e.get_object(), "stack");
    if (!stack.empty()) {
      text += "\n  stack: ";
      text += stack;
    }
  }
  return text.empty() ? std::string("(empty)") : text;
}

void logError(Store& store, std::string_view source, std::string_view message, std::optional<std::string_view> stack) {
  try {
    JsonObject entry;
    entry["at"] = clock::nowIso();
    entry["source"] = source;
    entry["message"] = cutUtf16(redactSecrets(message), kMaxMessage);
    // Redacted whole, before the cuts, so that a value cut in half is still found.
    if (stack) entry["stack"] = cutUtf16(stackHead(redactSecrets(*stack)), kMaxStack);
    JsonArray log = storedLog(store);
    log.insert(log.begin(), std::move(entry));
    if (log.size() > kMaxEntries) log.resize(kMaxEntries);
    store.impl().writeDirect(kErrorsKey, toJsonText(log));
  } catch (...) {  // the log must never be the reason something fails
  }
}

JsonArray readErrorLog(Store& store) { return storedLog(store); }

void clearErrorLog(Store& store) { store.removeKey(kErrorsKey); }

}  // namespace veldo::store
