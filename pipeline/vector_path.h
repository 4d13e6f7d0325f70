// Which compiled form of the hot loops runs: the one for every x86-64 processor, or the one for
// processors with AVX2 (x86-64-v3), chosen at run time so that one program runs on both. Every
// form gives the same results to the bit; only the time differs.
#ifndef TRELLON_PIPELINE_VECTOR_PATH_H_
#define TRELLON_PIPELINE_VECTOR_PATH_H_

#include <vector>

namespace trellon {

enum class VectorPath {
  kBaseline,  // SSE2, every x86-64 processor (and whatever else the program was built for)
  kAvx2,      // AVX2, where the processor and the system run it
};

// Whether this processor runs `path`'s code.
bool ProcessorRuns(VectorPath path);
// The fastest path this processor runs: kAvx2 where it can, else kBaseline.
VectorPath FastestVectorPath();
// Every path this processor runs, the baseline first.
std::vector<VectorPath> RunnableVectorPaths();
// "baseline" or "avx2".
const char* VectorPathName(VectorPath path);

}  // namespace trellon

#endif  // TRELLON_PIPELINE_VECTOR_PATH_H_
