#pragma once
// The server's own settings the operator sets and the public requests read: the
// maintenance flag, the public notice and the release offered to the programs. Each
// is a JSON text under its key in the storage's settings.
#include <boost/json/object.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "teamserver/storage.hpp"

namespace veldo::teamserver::api {

struct Maintenance {
  bool on = false;
  std::string message;
};

struct Notice {
  std::string text;
  std::string at;  // when it was set, ISO-8601 UTC with milliseconds: a new notice has a new `at`
};

struct Release {
  std::string version;  // three dot-separated numbers
  bool critical = false;
  std::string url;
  std::string notesFa, notesEn, notesAr;
};

inline constexpr std::size_t kNoticeMaxChars = 500;
inline constexpr std::size_t kMaintenanceMaxChars = 500;
inline constexpr std::size_t kReleaseUrlMaxChars = 500;
inline constexpr std::size_t kReleaseNotesMaxChars = 2000;

Maintenance readMaintenance(storage::Storage& s);
void writeMaintenance(storage::Storage& s, const Maintenance& m);
std::optional<Notice> readNotice(storage::Storage& s);
void writeNotice(storage::Storage& s, const Notice& n);
void clearNotice(storage::Storage& s);
std::optional<Release> readRelease(storage::Storage& s);
void writeRelease(storage::Storage& s, const Release& r);
void clearRelease(storage::Storage& s);

// The checks of what the operator gives: an error text, or nullopt when fine.
std::optional<std::string> checkNoticeText(std::string_view text);
std::optional<std::string> checkMaintenanceMessage(std::string_view text);
std::optional<std::string> checkRelease(const Release& r);
// A release from the JSON form the programs receive ({version, url, critical, notes:
// {fa, en, ar}}), checked; `error` says what is wrong when it returns nullopt.
std::optional<Release> releaseFromJson(std::string_view text, std::string& error);
boost::json::object releaseJson(const Release& r);

// "1.122.0": three dot-separated numbers of at most 9 digits each.
bool validVersion(std::string_view v);
// The number of code points of valid UTF-8 text, nullopt when it is not valid UTF-8
// or holds control characters other than line breaks and tabs.
std::optional<std::size_t> textLength(std::string_view text);
// Now, ISO-8601 UTC with milliseconds.
std::string nowIso();

}  // namespace veldo::teamserver::api
