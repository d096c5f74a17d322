/*
 * Converts the generator's day numbers to Jalali dates and UTC milliseconds, and builds record
 * ids. The conversions go through the calendar module's own day count, whose two anchor days are
 * looked up once and kept.
 */
#include "bench/generator/timeline.hpp"

#include "core/i18n/dates.hpp"
#include "core/i18n/jalali.hpp"

namespace veldo::bench {
namespace {

// Day numbers of the calendar module for day 0 (1404/01/01) and for 1970-01-01.
int firstDayNumber() {
  static const int n = i18n::jalaliToDayNumber({1404, 1, 1}).value_or(0);
  return n;
}

int epochDayNumber() {
  static const int n = i18n::gregorianToDayNumber({1970, 1, 1});
  return n;
}

}  // namespace

std::string jalaliDateOfDay(int day) {
  auto d = i18n::dayNumberToJalali(firstDayNumber() + day);
  return d ? i18n::storedDateText(*d) : std::string();
}

int jalaliYearOfDay(int day) {
  auto d = i18n::dayNumberToJalali(firstDayNumber() + day);
  return d ? d->year : 0;
}

std::int64_t dayStartMs(int day) {
  // Day 0 is 20,168 days after 1970-01-01, which gives 1,742,515,200,000 ms.
  return static_cast<std::int64_t>(firstDayNumber() + day - epochDayNumber()) * kDayMs;
}

std::string planId(const char* prefix, std::int64_t ms, Rng& rng) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char time36[16];
  int n = 0;
  // Digits come out lowest first and are reversed below. The n == 0 test yields one digit for
  // zero, and 64 bits need at most 13 digits.
  for (std::uint64_t v = static_cast<std::uint64_t>(ms); v > 0 || n == 0; v /= 36) time36[n++] = kDigits[v % 36];
  std::string id = prefix;
  id += '_';
  while (n > 0) id += time36[--n];
  id += '_';
  for (int i = 0; i < 6; ++i) id += kDigits[rng.below(36)];
  return id;
}

}  // namespace veldo::bench
