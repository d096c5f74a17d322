/*
 * Chooses the storage backend from the options and carries out one operator command on it. The
 * commands that take input check it first and write only once it passes, so a refused command
 * changes no setting. The outcome goes back as text in out or err together with the code, 0 for
 * done and 2 for refused. Exceptions are not caught here but left to the caller.
 */
#include "teamserver/operator.hpp"

#include <fstream>
#include <sstream>

#include "teamserver/api/server_settings.hpp"

namespace veldo::teamserver {

std::unique_ptr<storage::Storage> openStorage(const ServeOptions& o) {
  // A database URL wins even when a data folder is given as well.
  if (!o.database.empty()) return storage::openPostgres(o.database);
  return storage::openSqlite(o.dataDir.empty() ? defaultDataDir() : o.dataDir);
}

int runOperatorCommand(const CommandLine& line, storage::Storage& storage, std::string& out, std::string& err) {
  switch (line.command) {
    case Command::NoticeSet: {
      // The check functions return the reason for a refusal, or nothing when the text is
      // acceptable.
      if (auto why = api::checkNoticeText(line.text)) {
        err = *why;
        return 2;
      }
      api::Notice n{line.text, api::nowIso()};
      api::writeNotice(storage, n);
      out = "notice set at " + n.at;
      return 0;
    }
    case Command::NoticeClear:
      api::clearNotice(storage);
      out = "notice cleared";
      return 0;
    case Command::MaintenanceOn:
      if (auto why = api::checkMaintenanceMessage(line.text)) {
        err = *why;
        return 2;
      }
      api::writeMaintenance(storage, {true, line.text});
      out = "maintenance on";
      return 0;
    case Command::MaintenanceOff:
      api::writeMaintenance(storage, {false, ""});
      out = "maintenance off";
      return 0;
    case Command::ReleaseSet: {
      const ReleaseArgs& a = line.release;
      api::Release r;
      // A file replaces the single release arguments entirely: when it is named, version, url and
      // the notes from the command line are not looked at.
      if (!a.file.empty()) {
        std::ifstream in(a.file, std::ios::binary);
        if (!in) {
          err = "cannot read " + a.file;
          return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        // Exactly 65536 bytes still pass; 65537 are refused before any parsing.
        if (text.str().size() > 64 * 1024) {
          err = a.file + ": larger than 64 KiB";
          return 2;
        }
        std::string why;
        auto parsed = api::releaseFromJson(text.str(), why);
        if (!parsed) {
          err = a.file + ": " + why;
          return 2;
        }
        r = *parsed;
      } else {
        r = {a.version, a.critical, a.url, a.notesFa, a.notesEn, a.notesAr};
        if (auto why = api::checkRelease(r)) {
          err = *why;
          return 2;
        }
      }
      api::writeRelease(storage, r);
      out = "release " + r.version + (r.critical ? " (critical)" : "") + " offered";
      return 0;
    }
    case Command::ReleaseClear:
      api::clearRelease(storage);
      out = "release cleared";
      return 0;
    default:
      err = "not an operator command";
      return 2;
  }
}

}  // namespace veldo::teamserver
