/*
 * Turns timing samples into percentiles and reads or resets the process's memory figures through
 * Linux's /proc, getrusage and malloc_trim.
 */
#include "bench/measure.hpp"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace veldo::bench {

double percentile(std::vector<double> samples, double share) {
  if (samples.empty()) return 0;
  // The index is rounded down and held to the last sample: 20 samples at 0.9 give k = 18, the 19th
  // smallest, and a share of 1 gives the largest.
  std::size_t k = std::min(samples.size() - 1, static_cast<std::size_t>(share * static_cast<double>(samples.size())));
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
  return samples[k];
}

double residentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakResidentMiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

bool resetPeakResident() {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  bool ok = std::fputs("5", f) >= 0;
  // The text is buffered, so a refused write may show only when fclose flushes it.
  return std::fclose(f) == 0 && ok;
}

void releaseFreeMemory() { ::malloc_trim(0); }

}  // namespace veldo::bench
