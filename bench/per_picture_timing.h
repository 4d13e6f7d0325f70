// What the benchmark programs share: the rendered test scenes read as pictures, and the timing of
// one picture per iteration, each timed on its own, with the median of those times reported as
// the "median_ms" counter.
#ifndef TRELLON_BENCH_PER_PICTURE_TIMING_H_
#define TRELLON_BENCH_PER_PICTURE_TIMING_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "testing/test_scenes.h"

namespace trellon::bench {

// The pictures of a rendered scene set (rendered first when the tests have not), as 8-bit BGR.
inline std::vector<cv::Mat> ReadScenes(const std::string& set) {
  std::vector<cv::Mat> pictures;
  for (const auto& file : testing::ScenePictures(set)) {
    cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (!picture.empty()) pictures.push_back(picture);
  }
  return pictures;
}

// Runs `step` on picture i % count for iteration i.
inline void TimePerPicture(benchmark::State& state, size_t count,
                           const std::function<void(size_t)>& step) {
  if (count == 0) {
    state.SkipWithError("no pictures to time");
    return;
  }
  std::vector<double> milliseconds;
  size_t i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step(i % count);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    milliseconds.push_back(elapsed.count() * 1000);
    ++i;
  }
  std::nth_element(milliseconds.begin(), milliseconds.begin() + milliseconds.size() / 2,
                   milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
}

}  // namespace trellon::bench

#endif  // TRELLON_BENCH_PER_PICTURE_TIMING_H_
