/*
 * Gives the time in milliseconds from a replaceable source, or from the system clock when none is
 * set, and formats it as UTC text.
 */
#include "core/store/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace veldo::clock {
namespace {
std::function<std::int64_t()>& source() {
  // Built on the first call, so it is ready even during static initialization.
  static std::function<std::int64_t()> s;
  return s;
}
}  // namespace

std::int64_t nowMs() {
  if (auto& s = source()) return s();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string isoOfMs(std::int64_t ms) {
  // Rounds down before 1970 too: -1 gives second -1 and 999 milliseconds, not a negative
  // remainder.
  std::int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  int millis = static_cast<int>(ms - secs * 1000);
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

std::string nowIso() { return isoOfMs(nowMs()); }

void setForTest(std::function<std::int64_t()> s) { source() = std::move(s); }

}  // namespace veldo::clock
