/*
 * Turns the argument list into a command with its options, and supplies the help text and the
 * fallback data folder. One loop over the arguments sorts them into options, checked and stored at
 * once, and plain words, kept for later. After the loop come the rules that tie options to each
 * other, and then the words decide the command. The first failure ends the parse with a message.
 * The loop and the option reader share one index, so a value taken from the next argument is not
 * seen again as an option.
 */
#include "teamserver/cli.hpp"

#include <boost/asio/ip/address.hpp>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace veldo::teamserver {

namespace {

// substr clamps the length, so a text shorter than the prefix compares unequal instead of reading
// past its end.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// True for a space, a control character or DEL. The bytes are read as unsigned so that UTF-8 bytes
// from 0x80 up do not turn negative and count as blanks.
bool hasBlank(std::string_view s) {
  for (unsigned char c : s)
    if (c <= ' ' || c == 0x7f) return true;
  return false;
}

// Plain decimal digits only: no sign, blank or empty text. Leading zeros are accepted, so "0080"
// gives 80.
std::optional<unsigned long> number(std::string_view s, unsigned long max) {
  // Six digits bound the sum at 999999, which fits even a 32-bit unsigned long, so the loop cannot
  // overflow before the check against max.
  if (s.empty() || s.size() > 6) return std::nullopt;
  unsigned long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

// A URL with one of the schemes and a host after it, no blanks.
bool urlWithScheme(std::string_view url, std::initializer_list<std::string_view> schemes) {
  if (hasBlank(url)) return false;
  for (auto scheme : schemes)
    if (startsWith(url, scheme) && url.size() > scheme.size() && url[scheme.size()] != '/') return true;
  return false;
}

// Reads options from `args` starting at `i`: "--name value" or "--name=value". Sets
// `name` and `value` (or `hasValue` false for a flag form).
struct OptionReader {
  // A reference: the reader must not outlive the caller's list.
  const std::vector<std::string>& args;
  std::size_t i = 0;
  std::string error;

  // The value of the option at args[i] (already known to be `name`), advancing i.
  std::optional<std::string> value(std::string_view name, std::string_view inlineValue, bool hasInline) {
    // An inline value may be empty, as in "--name="; callers that need text check for that
    // themselves.
    if (hasInline) return std::string(inlineValue);
    if (i + 1 >= args.size()) {
      error = "missing value for " + std::string(name);
      return std::nullopt;
    }
    // The next argument is taken whatever it looks like, even when it begins with "--". Leaving i
    // on the value lets the caller's loop step past it.
    return args[++i];
  }
};

}  // namespace

// The defaults printed here are typed by hand and repeat those of ServeOptions, so a change to one
// needs the same change in the other.
std::string usageText() {
  return "usage: veldo-teamserver [options]                 serve\n"
         "       veldo-teamserver [storage] notice set TEXT | notice clear\n"
         "       veldo-teamserver [storage] maintenance on [MESSAGE] | maintenance off\n"
         "       veldo-teamserver [storage] release set --version X.Y.Z --url URL [--critical]\n"
         "                                  [--notes-fa T] [--notes-en T] [--notes-ar T]\n"
         "       veldo-teamserver [storage] release set --file RELEASE.json | release clear\n"
         "options:\n"
         "  --port N              port to listen on (default 8787; 0 takes a free one)\n"
         "  --bind ADDR           address to listen on (default 127.0.0.1)\n"
         "  --threads N           threads of the event loop (default 1)\n"
         "  --public-url URL      address the server is reached at from outside\n"
         "  --mail-outbox DIR     write outgoing mail as files into DIR\n"
         "  --smtp URL            send mail through smtp:// or smtps://\n"
         "  --tls-cert F --tls-key F   serve https with this certificate and key\n"
         "storage:\n"
         "  --data-dir DIR        SQLite in DIR (default $XDG_DATA_HOME/veldo-teamserver)\n"
         "  --database URL        PostgreSQL, postgresql://…\n"
         "  --help, --version\n";
}

// A variable that is unset, empty or not an absolute path is passed over. With neither usable, the
// result is relative to the working directory.
std::string defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/veldo-teamserver";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::string(home) + "/.local/share/veldo-teamserver";
  return "veldo-teamserver-data";
}

// When ok is false, line holds only what was read before the failure and command may still be the
// default Serve, so callers must look at ok first.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
  ParseResult out;
  CommandLine& line = out.line;
  ServeOptions& o = line.options;
  auto fail = [&](std::string message) {
    out.ok = false;
    out.error = std::move(message);
    return out;
  };
  OptionReader r{args};
  std::vector<std::string> words;
  bool release = false;  // after "release set": its own options come next
  for (; r.i < args.size(); ++r.i) {
    const std::string& arg = args[r.i];
    // A lone "--" and single-dash arguments such as "-p" count as words, so outside a text or
    // message they end in the unknown command error.
    if (!startsWith(arg, "--") || arg == "--") {
      words.push_back(arg);
      // Worked out again at each word: it turns true exactly at "release set", and a third word
      // turns it off. Release options typed before those two words are therefore not recognised as
      // such.
      release = words.size() == 2 && words[0] == "release" && words[1] == "set";
      continue;
    }
    auto eq = arg.find('=');
    // Splits at the first "=", so "--url=a?b=c" gives the value "a?b=c". Without one, find returns
    // npos and substr keeps the whole argument.
    std::string name = arg.substr(0, eq);
    bool hasInline = eq != std::string::npos;
    std::string_view inlineValue = hasInline ? std::string_view(arg).substr(eq + 1) : std::string_view{};
    auto take = [&]() { return r.value(name, inlineValue, hasInline); };
    // After "release set", --version names the release's version.
    if (release && name == "--version") {
      std::optional<std::string> v = take();
      if (!v) return fail(r.error);
      line.release.version = *v;
      continue;
    }
    // Returns at once: later arguments and the checks after the loop are skipped, while an error
    // in an earlier argument has already won.
    if (name == "--help" || name == "--version") {
      if (hasInline) return fail(name + " takes no value");
      line.command = name == "--help" ? Command::Help : Command::Version;
      return out;
    }
    if (release && name == "--critical") {
      if (hasInline) return fail("--critical takes no value");
      line.release.critical = true;
      continue;
    }
    std::optional<std::string> v;
    // Outside "release set" these names fall through to the unknown option error. Values are
    // stored unchecked, and an empty one later counts as not given.
    if (release && (name == "--url" || name == "--notes-fa" || name == "--notes-en" ||
                    name == "--notes-ar" || name == "--file")) {
      if (!(v = take())) return fail(r.error);
      if (name == "--url") line.release.url = *v;
      else if (name == "--notes-fa") line.release.notesFa = *v;
      else if (name == "--notes-en") line.release.notesEn = *v;
      else if (name == "--notes-ar") line.release.notesAr = *v;
      else line.release.file = *v;
      continue;
    }
    if (name == "--port") {
      if (!(v = take())) return fail(r.error);
      auto n = number(*v, 65535);
      if (!n) return fail("--port: not a port number (0 to 65535): " + *v);
      o.port = static_cast<std::uint16_t>(*n);
    } else if (name == "--threads") {
      if (!(v = take())) return fail(r.error);
      // number only enforces the upper bound, so zero is refused separately below.
      auto n = number(*v, 256);
      if (!n || *n == 0) return fail("--threads: a number from 1 to 256: " + *v);
      o.threads = static_cast<unsigned>(*n);
    } else if (name == "--bind") {
      if (!(v = take())) return fail(r.error);
      boost::system::error_code ec;
      // Called only for its error code; the text itself is stored. A host name such as "localhost"
      // is refused because nothing is resolved here.
      boost::asio::ip::make_address(*v, ec);
      if (ec) return fail("--bind: not an IP address: " + *v);
      o.bind = *v;
    } else if (name == "--data-dir") {
      if (!(v = take())) return fail(r.error);
      if (v->empty()) return fail("--data-dir: empty folder name");
      o.dataDir = *v;
    } else if (name == "--database") {
      if (!(v = take())) return fail(r.error);
      // The URL may carry a password: it is never repeated in a message.
      if (!urlWithScheme(*v, {"postgresql://", "postgres://"}))
        return fail("--database: expected a postgresql:// URL");
      o.database = *v;
    } else if (name == "--public-url") {
      if (!(v = take())) return fail(r.error);
      if (!urlWithScheme(*v, {"https://", "http://"})) return fail("--public-url: expected an http(s):// URL: " + *v);
      while (v->back() == '/') v->pop_back();
      // Trailing slashes are gone by now, so "h//" after the scheme is stored as "h". The loop
      // above cannot eat into the scheme, since urlWithScheme made sure a non-slash character
      // follows it.
      o.publicUrl = *v;
    } else if (name == "--mail-outbox") {
      if (!(v = take())) return fail(r.error);
      if (v->empty()) return fail("--mail-outbox: empty folder name");
      o.mailOutbox = *v;
    } else if (name == "--smtp") {
      if (!(v = take())) return fail(r.error);
      if (!urlWithScheme(*v, {"smtp://", "smtps://"})) return fail("--smtp: expected an smtp:// or smtps:// URL");
      o.smtp = *v;
    } else if (name == "--tls-cert" || name == "--tls-key") {
      if (!(v = take())) return fail(r.error);
      if (v->empty()) return fail(name + ": empty file name");
      (name == "--tls-cert" ? o.tlsCert : o.tlsKey) = *v;
    } else {
      return fail("unknown option: " + name);
    }
  }
  // These checks wait until all options are read, so their order on the command line does not
  // matter. Empty means not given, which holds because the loop refuses empty values for these
  // options.
  if (!o.dataDir.empty() && !o.database.empty()) return fail("--data-dir and --database exclude each other");
  if (!o.mailOutbox.empty() && !o.smtp.empty()) return fail("--mail-outbox and --smtp exclude each other");
  // Unequal emptiness means exactly one of the two was given.
  if (o.tlsCert.empty() != o.tlsKey.empty()) return fail("--tls-cert and --tls-key go together");

  // Compares only the leading words; each branch below checks the total count itself, which lets
  // "notice set" report a missing or unquoted text in its own message.
  auto wordsAre = [&](std::initializer_list<std::string_view> want) {
    if (words.size() < want.size()) return false;
    std::size_t k = 0;
    for (auto w : want)
      if (words[k++] != w) return false;
    return true;
  };
  const ReleaseArgs& rel = line.release;
  // A file excludes even a single field, so --critical alone beside --file is enough to be
  // refused.
  bool releaseFields = !rel.version.empty() || !rel.url.empty() || rel.critical || !rel.notesFa.empty() ||
                       !rel.notesEn.empty() || !rel.notesAr.empty();
  if (words.empty()) {
    line.command = Command::Serve;
  } else if (wordsAre({"notice", "set"})) {
    // An unquoted text of two words makes four words in all and is refused rather than cut short.
    if (words.size() != 3 || words[2].empty()) return fail("notice set: one text, in quotes");
    line.command = Command::NoticeSet;
    line.text = words[2];
  } else if (wordsAre({"notice", "clear"}) && words.size() == 2) {
    line.command = Command::NoticeClear;
  } else if (wordsAre({"maintenance", "on"})) {
    if (words.size() > 3) return fail("maintenance on: at most one message, in quotes");
    line.command = Command::MaintenanceOn;
    // Without a message, text stays empty.
    if (words.size() == 3) line.text = words[2];
  } else if (wordsAre({"maintenance", "off"}) && words.size() == 2) {
    line.command = Command::MaintenanceOff;
  } else if (wordsAre({"release", "set"}) && words.size() == 2) {
    if (!rel.file.empty() && releaseFields) return fail("release set: --file or the fields, not both");
    if (rel.file.empty() && (rel.version.empty() || rel.url.empty()))
      return fail("release set: --version and --url are needed (or --file)");
    line.command = Command::ReleaseSet;
  } else if (wordsAre({"release", "clear"}) && words.size() == 2) {
    line.command = Command::ReleaseClear;
  } else {
    // Also reached by a known command with surplus words: "notice clear now" is reported whole.
    std::string all;
    for (const auto& w : words) all += (all.empty() ? "" : " ") + w;
    return fail("unknown command: " + all);
  }
  return out;
}

}  // namespace veldo::teamserver
