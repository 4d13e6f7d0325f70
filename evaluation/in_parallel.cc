/*
 * Threads draw indices from one shared atomic counter until it reaches `count`, so a slow piece
 * holds up just the thread that took it.
 */
#include "evaluation/in_parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace trellon {

void ForEachInParallel(size_t count, const std::function<void(size_t)>& work,
                       size_t piecesPerThread) {
  std::atomic<size_t> next{0};
  std::mutex errorMutex;
  std::exception_ptr error;
  const auto take = [&] {
    for (size_t i = next++; i < count; i = next++) {
      try {
        work(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(errorMutex);
        // Later exceptions are dropped, and the remaining pieces still run.
        if (!error) error = std::current_exception();
      }
    }
  };
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // 100 pieces at 30 per thread allow 3 threads; under 30 the quotient is 0 and the caller works
  // alone.
  const size_t threads = std::min(cores, count / std::max<size_t>(1, piecesPerThread));
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) helpers.emplace_back(take);
  take();
  for (std::thread& helper : helpers) helper.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace trellon
