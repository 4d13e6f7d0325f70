// Work made of many independent pieces (pictures read and encoded for a page, ground-truth files
// read for a batch), spread over the machine's cores: each piece writes only its own result, so
// the outcome does not depend on which thread ran it.
#ifndef TRELLON_EVALUATION_IN_PARALLEL_H_
#define TRELLON_EVALUATION_IN_PARALLEL_H_

#include <cstddef>
#include <functional>

namespace trellon {

// Runs work(0) ... work(count - 1), each once, on up to the machine's cores (the calling thread
// one of them), with at least `piecesPerThread` pieces for each thread, so that a short list is
// not spread over threads that cost more to start than its pieces. Returns once all are done; the
// first exception of any is thrown then.
void ForEachInParallel(size_t count, const std::function<void(size_t)>& work,
                       size_t piecesPerThread = 1);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_IN_PARALLEL_H_
