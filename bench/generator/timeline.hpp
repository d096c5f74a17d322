#pragma once
// The fixed calendar of a generated workspace. Its history ends on a fixed day, so the
// same seed gives byte-identical records on any day the generator runs.
#include <cstdint>
#include <string>

#include "bench/generator/random.hpp"

namespace veldo::bench {

inline constexpr std::int64_t kDayMs = 86'400'000;

// Days are counted from 1404/01/01 (2025-03-21); negative days lie before it.
// The last day of the generated history: 1404/09/26 (2025-12-17).
inline constexpr int kLastHistoryDay = 271;

// Jalali date of a day as stored (yyyy/mm/dd, ASCII digits).
std::string jalaliDateOfDay(int day);
// The Jalali year of a day.
int jalaliYearOfDay(int day);
// UTC midnight that starts the day's Gregorian date, in ms since 1970.
std::int64_t dayStartMs(int day);

// Business hours 08:00–22:00 Tehran time (UTC+3:30) as UTC offsets within a day.
inline constexpr std::int64_t kOpeningMs = 4 * 3'600'000 + 1'800'000;
inline constexpr std::int64_t kClosingMs = 18 * 3'600'000 + 1'800'000;

// The moment the generated workspace was "last used": half an hour after closing on
// the last day. Records added by benchmarks come after it.
inline std::int64_t generatedNowMs() { return dayStartMs(kLastHistoryDay) + kClosingMs + 1'800'000; }

// An id in the program's newId form (prefix, base-36 milliseconds, six random base-36
// characters, joined by underscores), with the moment and the random part taken from
// the plan instead of the clock.
std::string planId(const char* prefix, std::int64_t ms, Rng& rng);

}  // namespace veldo::bench
