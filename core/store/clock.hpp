#pragma once
// The program's one clock. Tests set a fixed time; everything that stamps or dates reads it.
#include <cstdint>
#include <functional>
#include <string>

namespace veldo::clock {

// Milliseconds since 1970-01-01T00:00:00Z.
std::int64_t nowMs();

// ISO-8601 UTC text with milliseconds, e.g. 2024-03-01T08:15:30.123Z.
std::string isoOfMs(std::int64_t ms);
std::string nowIso();

// Replaces the clock (nullptr restores the system clock).
void setForTest(std::function<std::int64_t()> source);

}  // namespace veldo::clock
