// Bytes held through operator new, for benchmarks that report what a
// structure holds per item or at its peak. A benchmark that includes this
// header is linked with AllocCount.cpp, which replaces the global operator
// new and delete with counting ones.
#pragma once

#include <cstdint>

namespace benchalloc {

// Bytes allocated and not yet freed.
int64_t LiveBytes();
// The most bytes held at once since the last ResetPeak.
int64_t PeakBytes();
// Starts a new peak from what is held now.
void ResetPeak();
// Calls of operator new so far.
int64_t Allocations();

}  // namespace benchalloc
