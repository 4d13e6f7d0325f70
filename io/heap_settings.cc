#include "io/heap_settings.h"

#include <malloc.h>

namespace trellon {

namespace {

constexpr int kMegabyte = 1 << 20;
constexpr int kLargestHeapBlock = 32 * kMegabyte;  // larger blocks are mapped on their own
constexpr int kFreeHeapKept = 128 * kMegabyte;     // free heap kept before it is given back
constexpr int kHeapGrowthStep = 16 * kMegabyte;    // extra heap taken whenever the heap grows

}  // namespace

void KeepPictureBuffersInTheHeap() {
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kFreeHeapKept);
  mallopt(M_TOP_PAD, kHeapGrowthStep);
}

void GiveFreeHeapBack() { malloc_trim(0); }

}  // namespace trellon
