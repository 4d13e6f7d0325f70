// One estimate's latency on several threads against one thread: the edge method (Process) and the
// fused estimator on the 640x480 demo scenes, no inspection output, OpenCV on one thread as the
// programs keep it. Each iteration estimates the next picture with a one-thread estimator and
// with one at the automatic setting (the machine's cores, at most four), the order turning every
// iteration, so that both meet the same load; each is timed on its own.
//
// Counters: one_thread_ms and threaded_ms, the medians of the per-picture times; ratio, the median
// of the per-picture ratios threaded / one thread (targets: edges at most 0.75, fused at most
// 0.55); same_points, 1 when every picture got the same point and score from both (anything else
// is a fault, and the run is marked as an error). Run it on as many free cores as the setting
// uses, pinned: taskset -c 2-5 build/bench/latency_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <opencv2/core.hpp>
#include <vector>

#include "bench/per_picture_timing.h"
#include "estimation/fused_estimator.h"
#include "io/heap_settings.h"
#include "pipeline/thread_team.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon {
namespace {

const std::vector<cv::Mat>& Pictures() {
  static const std::vector<cv::Mat> demo = bench::ReadScenes(testing::kDemoScenes);
  return demo;
}

// What an estimate gives that must not depend on the threads.
struct Outcome {
  float x = 0, y = 0, score = 0;
  bool found = false;
  bool operator==(const Outcome& o) const {
    return x == o.x && y == o.y && score == o.score && found == o.found;
  }
};

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Times `estimate(threaded, picture)` for both settings, picture after picture.
void TimeBothSettings(benchmark::State& state,
                      const std::function<Outcome(bool threaded, const cv::Mat&)>& estimate) {
  const std::vector<cv::Mat>& pictures = Pictures();
  if (pictures.empty()) {
    state.SkipWithError("no pictures to time");
    return;
  }
  std::vector<double> one, threaded, ratio;
  bool samePoints = true;
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& picture = pictures[i % pictures.size()];
    double ms[2] = {0, 0};
    Outcome outcome[2];
    for (int turn = 0; turn < 2; ++turn) {
      const int setting = (turn + static_cast<int>(i)) % 2;  // 0: one thread, 1: automatic
      const auto start = std::chrono::steady_clock::now();
      outcome[setting] = estimate(setting == 1, picture);
      const std::chrono::duration<double, std::milli> elapsed =
          std::chrono::steady_clock::now() - start;
      ms[setting] = elapsed.count();
    }
    state.SetIterationTime((ms[0] + ms[1]) / 1000);
    one.push_back(ms[0]);
    threaded.push_back(ms[1]);
    ratio.push_back(ms[1] / ms[0]);
    samePoints = samePoints && outcome[0] == outcome[1];
    ++i;
  }
  state.counters["one_thread_ms"] = Median(one);
  state.counters["threaded_ms"] = Median(threaded);
  state.counters["ratio"] = Median(ratio);
  state.counters["threads"] = AutomaticThreads();
  state.counters["same_points"] = samePoints ? 1 : 0;
  if (!samePoints) state.SkipWithError("the threads changed a point or a score");
}

void BM_ProcessLatency(benchmark::State& state) {
  VanishingPointEstimator estimators[2];
  estimators[0].SetThreads(1);
  estimators[1].SetThreads(0);
  TimeBothSettings(state, [&](bool threaded, const cv::Mat& picture) {
    VanishingPointEstimator& estimator = estimators[threaded ? 1 : 0];
    estimator.Process(picture);
    const EstimateResult& r = estimator.result();
    return Outcome{static_cast<float>(r.point.x), static_cast<float>(r.point.y), r.score, r.found};
  });
}

void BM_FusedLatency(benchmark::State& state) {
  FusedEstimator estimators[2];
  estimators[0].edges().SetThreads(1);
  estimators[1].edges().SetThreads(0);
  TimeBothSettings(state, [&](bool threaded, const cv::Mat& picture) {
    const FusedResult r = estimators[threaded ? 1 : 0].Estimate(picture);
    return Outcome{r.fused.point.x, r.fused.point.y, r.fused.jointAtKept, r.fused.found};
  });
}

}  // namespace
}  // namespace trellon

int main(int argc, char** argv) {
  // As the programs run the estimators (see pipeline_bench.cc).
  trellon::KeepPictureBuffersInTheHeap();
  cv::setNumThreads(1);
  // Five passes over the pictures.
  const auto iterations =
      static_cast<benchmark::IterationCount>(5 * std::max<size_t>(1, trellon::Pictures().size()));
  const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
      {"ProcessLatency", trellon::BM_ProcessLatency}, {"FusedLatency", trellon::BM_FusedLatency}};
  for (const auto& [name, function] : benchmarks) {
    benchmark::RegisterBenchmark(name, function)
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
