/*
 * Keeps the operator's settings as JSON texts in the storage, converts them to structs and back,
 * and checks what the operator enters. The reading side is forgiving: missing or damaged text
 * gives defaults or nullopt, not an error. The writers store what they are given, so the matching
 * check function has to run before them. A stored release is read back through releaseFromJson and
 * so meets the full checks again on every read.
 */
#include "teamserver/api/server_settings.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace veldo::teamserver::api {

namespace json = boost::json;

namespace {

// A stored setting as an object; a damaged or missing one reads as empty.
json::object readObject(storage::Storage& s, std::string_view key) {
  auto text = s.setting(key);
  if (!text) return {};
  boost::system::error_code ec;
  json::value v = json::parse(*text, ec);
  if (ec || !v.is_object()) return {};
  return v.as_object();
}

std::string stringField(const json::object& o, std::string_view key) {
  auto it = o.find(key);
  return it != o.end() && it->value().is_string() ? std::string(it->value().as_string()) : std::string();
}

// nullopt means the text is fine. `max` counts characters, not bytes: 500 Persian letters take
// 1000 bytes and still fit a limit of 500.
std::optional<std::string> checkText(std::string_view what, std::string_view text, std::size_t max) {
  auto n = textLength(text);
  if (!n) return std::string(what) + " is not plain UTF-8 text";
  if (*n > max) return std::string(what) + " is longer than " + std::to_string(max) + " characters";
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> textLength(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte give the sequence length; 0 marks a byte that can't start
    // one, such as a stray continuation byte 0x80.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return std::nullopt;
    // The mask drops the length bits. For the bytes C3 A9, len is 2, C3 & 1F gives 3, and 3 << 6
    // joined with 29 (hex) gives E9, the letter é.
    std::uint32_t cp = len == 1 ? c : c & (0x7f >> len);
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc >> 6) != 2) return std::nullopt;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach, so
    // this longer spelling of NUL is refused.
    if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    if ((cp < 0x20 && cp != '\n' && cp != '\t' && cp != '\r') || cp == 0x7f) return std::nullopt;
    i += len;
    ++count;
  }
  return count;
}

// `parts` counts the dots and `digits` the length of the current number. "1.122.0" ends with parts
// 2 and digits 1 and passes; "1..2" fails at the second dot, and "1.2." fails at the end because
// digits is back to 0.
bool validVersion(std::string_view v) {
  int parts = 0;
  std::size_t digits = 0;
  for (char c : v) {
    if (c >= '0' && c <= '9') {
      if (++digits > 9) return false;
    } else if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else {
      return false;
    }
  }
  return digits > 0 && parts == 2;
}

std::string nowIso() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Whole seconds go through gmtime_r and the remainder is printed separately: 1700000000123 ms
  // gives 1700000000 s and ".123".
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

Maintenance readMaintenance(storage::Storage& s) {
  json::object o = readObject(s, "maintenance");
  Maintenance m;
  auto on = o.find("on");
  // Only a real JSON true switches maintenance on; a missing field or another type reads as off.
  m.on = on != o.end() && on->value().is_bool() && on->value().as_bool();
  m.message = stringField(o, "message");
  return m;
}

void writeMaintenance(storage::Storage& s, const Maintenance& m) {
  s.putSetting("maintenance", json::serialize(json::object{{"on", m.on}, {"message", m.message}}));
}

std::optional<Notice> readNotice(storage::Storage& s) {
  json::object o = readObject(s, "notice");
  Notice n{stringField(o, "text"), stringField(o, "at")};
  if (n.text.empty()) return std::nullopt;
  return n;
}

void writeNotice(storage::Storage& s, const Notice& n) {
  s.putSetting("notice", json::serialize(json::object{{"text", n.text}, {"at", n.at}}));
}

void clearNotice(storage::Storage& s) { s.removeSetting("notice"); }

// The same form is stored and sent to the programs. releaseFromJson refuses unknown fields, so a
// key added here must be added there too, or a stored release no longer reads back.
json::object releaseJson(const Release& r) {
  return {{"version", r.version},
          {"critical", r.critical},
          {"url", r.url},
          {"notes", json::object{{"fa", r.notesFa}, {"en", r.notesEn}, {"ar", r.notesAr}}}};
}

std::optional<Release> releaseFromJson(std::string_view text, std::string& error) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  const json::object& o = v.as_object();
  for (const auto& [key, value] : o) {
    bool known = key == "version" || key == "url" || key == "critical" || key == "notes";
    if (!known) {
      error = "unknown field \"" + std::string(key) + "\"";
      return std::nullopt;
    }
  }
  Release r;
  // A missing field passes here. An absent version or url becomes an empty string that
  // checkRelease refuses, and an absent critical stays false.
  auto typed = [&](std::string_view key, json::kind kind) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (it->value().kind() == kind) return true;
    error = "\"" + std::string(key) + "\" has the wrong type";
    return false;
  };
  if (!typed("version", json::kind::string) || !typed("url", json::kind::string) ||
      !typed("critical", json::kind::bool_) || !typed("notes", json::kind::object))
    return std::nullopt;
  r.version = stringField(o, "version");
  r.url = stringField(o, "url");
  if (auto it = o.find("critical"); it != o.end()) r.critical = it->value().as_bool();
  if (auto it = o.find("notes"); it != o.end()) {
    const json::object& notes = it->value().as_object();
    for (const auto& [lang, value] : notes) {
      if ((lang != "fa" && lang != "en" && lang != "ar") || !value.is_string()) {
        error = "notes: only fa, en and ar texts";
        return std::nullopt;
      }
    }
    r.notesFa = stringField(notes, "fa");
    r.notesEn = stringField(notes, "en");
    r.notesAr = stringField(notes, "ar");
  }
  if (auto why = checkRelease(r)) {
    error = *why;
    return std::nullopt;
  }
  return r;
}

// A stored text that fails the checks reads as no release; the reason is dropped.
std::optional<Release> readRelease(storage::Storage& s) {
  auto text = s.setting("release");
  if (!text) return std::nullopt;
  std::string ignored;
  return releaseFromJson(*text, ignored);
}

void writeRelease(storage::Storage& s, const Release& r) { s.putSetting("release", json::serialize(releaseJson(r))); }

void clearRelease(storage::Storage& s) { s.removeSetting("release"); }

std::optional<std::string> checkNoticeText(std::string_view text) {
  if (text.empty()) return "the notice is empty";
  return checkText("the notice", text, kNoticeMaxChars);
}

// An empty message passes, unlike an empty notice.
std::optional<std::string> checkMaintenanceMessage(std::string_view text) {
  return checkText("the maintenance message", text, kMaintenanceMaxChars);
}

std::optional<std::string> checkRelease(const Release& r) {
  if (!validVersion(r.version)) return "version: three dot-separated numbers, like 1.122.0";
  // The scheme with its slashes is 8 characters, so index 8 is where the host begins: the bare
  // scheme fails, and so does a third slash right after it.
  bool https = r.url.rfind("https://", 0) == 0 && r.url.size() > 8 && r.url[8] != '/';
  if (!https) return "url: an https:// address";
  auto n = textLength(r.url);
  if (!n || *n > kReleaseUrlMaxChars) return "url: at most 500 characters of plain text";
  // textLength lets tabs and line breaks through, so blanks need this test of their own.
  for (char c : r.url)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return "url: no blanks";
  const std::pair<const char*, const std::string*> notes[] = {
      {"notes fa", &r.notesFa}, {"notes en", &r.notesEn}, {"notes ar", &r.notesAr}};
  for (auto [what, text] : notes)
    if (auto why = checkText(what, *text, kReleaseNotesMaxChars)) return why;
  return std::nullopt;
}

}  // namespace veldo::teamserver::api
