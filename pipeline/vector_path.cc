/*
 * Asks the processor once which compiled form of the hot loops it can run and keeps the answer for
 * callers that want the fastest; listing the runnable forms asks afresh.
 */
#include "pipeline/vector_path.h"

namespace trellon {

bool ProcessorRuns(VectorPath path) {
  switch (path) {
    case VectorPath::kBaseline:
      return true;
    case VectorPath::kAvx2:
#if defined(__x86_64__)
      // The processor's own answer, which also asks whether the system saves the AVX registers.
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  // Reached only by a value that is no enumerator, which counts as not runnable.
  return false;
}

VectorPath FastestVectorPath() {
  // Initialised on the first call, safely even when several threads arrive together.
  static const VectorPath fastest =
      ProcessorRuns(VectorPath::kAvx2) ? VectorPath::kAvx2 : VectorPath::kBaseline;
  return fastest;
}

std::vector<VectorPath> RunnableVectorPaths() {
  std::vector<VectorPath> paths;
  for (const VectorPath path : {VectorPath::kBaseline, VectorPath::kAvx2}) {
    if (ProcessorRuns(path)) paths.push_back(path);
  }
  return paths;
}

const char* VectorPathName(VectorPath path) {
  switch (path) {
    case VectorPath::kBaseline:
      return "baseline";
    case VectorPath::kAvx2:
      return "avx2";
  }
  return "";
}

}  // namespace trellon
