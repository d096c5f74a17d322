/*
 * Decides which text may serve as the address of the server and picks the one to use. The raw text
 * is trimmed, its scheme selects one of two checks, and the trimmed text comes back unchanged if
 * the check passes, or empty if not. The stored address and the built-in one go through the same
 * path, so a caller gets a checked address or an empty string.
 */
#include "cloud/server_url.hpp"

#include <cctype>

#include "core/api/build_settings.hpp"
#include "core/i18n/utf8.hpp"
#include "core/store/store.hpp"

namespace veldo::cloud {

namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool isHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }

// ":<1..65535>" or nothing.
bool isPortSuffix(std::string_view suffix) {
  if (suffix.empty()) return true;
  // Six characters are the colon and five digits, so the sum stays at or below 99999 and cannot
  // overflow. A lone ":" is refused.
  if (suffix[0] != ':' || suffix.size() < 2 || suffix.size() > 6) return false;
  long port = 0;
  for (char c : suffix.substr(1)) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

// "host[:port]" followed by nothing or a path; the host must have a dot.
bool isHttpsRest(std::string_view rest) {
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::size_t colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  if (host.empty() || host.find('.') == std::string_view::npos) return false;
  for (char c : host)
    if (!isHostChar(c)) return false;
  if (colon != std::string_view::npos && !isPortSuffix(authority.substr(colon))) return false;
  // The path is used as given; only blanks and control characters are refused.
  if (slash != std::string_view::npos)
    for (char c : rest.substr(slash))
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

bool isLoopbackRest(std::string_view rest) {
  // What follows the host must be empty or a port: "localhost.evil.app" leaves ".evil.app" and is
  // refused, as is any path.
  for (std::string_view host : {std::string_view("localhost"), std::string_view("127.0.0.1")})
    if (startsWithNoCase(rest, host) && isPortSuffix(rest.substr(host.size()))) return true;
  return false;
}

}  // namespace

std::string cleanServerUrl(std::string_view raw) {
  std::string_view url = i18n::trimSpace(raw);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  if (startsWithNoCase(url, "https://")) {
    if (isHttpsRest(url.substr(8))) return std::string(url);
  } else if (startsWithNoCase(url, "http://")) {
    if (isLoopbackRest(url.substr(7))) return std::string(url);
  }
  return {};
}

std::string serverBase(store::Store& store) {
  if (auto stored = store.readText(kSyncUrlKey)) {
    std::string url = cleanServerUrl(*stored);
    if (!url.empty()) return url;
  }
  return cleanServerUrl(build::kCloudUrl);
}

}  // namespace veldo::cloud
