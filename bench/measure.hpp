#pragma once
// Small measuring helpers for benchmarks: per-operation times and process memory.
#include <cstddef>
#include <vector>

namespace veldo::bench {

// The value below which the given share (0.5 = median) of the samples fall; 0 when empty.
double percentile(std::vector<double> samples, double share);

// Resident memory of this process now, and its peak so far (getrusage ru_maxrss), in MiB.
double residentMiB();
double peakResidentMiB();
// Starts the peak over from the resident memory now (Linux: /proc/self/clear_refs), so
// that peakResidentMiB tells the peak of what follows alone. False where it cannot.
bool resetPeakResident();

// Hands freed heap memory back to the system, so that the next resident figure shows
// what is really in use.
void releaseFreeMemory();

}  // namespace veldo::bench
