// Speed of the texture, surface and fused estimators beside the edge method (Process), on the
// rendered small (320x240) and demo (640x480) scenes, no inspection output; OpenCV on one thread,
// as the programs keep it.
// Each iteration handles the next picture in turn and is timed on its own; "median_ms" is the
// median over those per-picture times. The third argument is the estimators' threads setting (1:
// one core; 0: automatic, the machine's cores up to four). Targets: texture at most Process's time
// on the same pictures; the surface at most half the texture's; fused at most the sum of the cues
// it reads; at the automatic setting, fused at most 0.55 and Process at most 0.75 of their
// one-thread time at 640x480.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <type_traits>
#include <vector>

#include "bench/per_picture_timing.h"
#include "estimation/fused_estimator.h"
#include "io/heap_settings.h"
#include "pipeline/vanishing_point_estimator.h"
#include "surface/surface_estimator.h"
#include "texture/texture_estimator.h"

namespace trellon {
namespace {

// The demo scenes (640x480) and the small scenes (320x240), read once.
const std::vector<cv::Mat>& Pictures(int width) {
  static const std::vector<cv::Mat> small = bench::ReadScenes(testing::kSmallScenes);
  static const std::vector<cv::Mat> demo = bench::ReadScenes(testing::kDemoScenes);
  return width == 320 ? small : demo;
}

template <typename Estimator, typename Run>
void TimeEstimator(benchmark::State& state, Run run) {
  Estimator estimator;
  const int threads = static_cast<int>(state.range(2));
  if constexpr (std::is_same_v<Estimator, VanishingPointEstimator>) {
    estimator.SetThreads(threads);
  } else if constexpr (std::is_same_v<Estimator, FusedEstimator>) {
    estimator.edges().SetThreads(threads);
  }
  const std::vector<cv::Mat>& pictures = Pictures(static_cast<int>(state.range(0)));
  bench::TimePerPicture(state, pictures.size(), [&](size_t i) { run(estimator, pictures[i]); });
}

void BM_Process(benchmark::State& state) {
  TimeEstimator<VanishingPointEstimator>(
      state, [](VanishingPointEstimator& e, const cv::Mat& picture) { e.Process(picture); });
}

void BM_TextureEstimate(benchmark::State& state) {
  TimeEstimator<TextureEstimator>(
      state, [](TextureEstimator& e, const cv::Mat& picture) { e.Estimate(picture); });
}

void BM_SurfaceEstimate(benchmark::State& state) {
  TimeEstimator<SurfaceEstimator>(
      state, [](SurfaceEstimator& e, const cv::Mat& picture) { e.Estimate(picture); });
}

void BM_FusedEstimate(benchmark::State& state) {
  TimeEstimator<FusedEstimator>(
      state, [](FusedEstimator& e, const cv::Mat& picture) { e.Estimate(picture); });
}

}  // namespace
}  // namespace trellon

int main(int argc, char** argv) {
  // As the programs run the estimators (see pipeline_bench.cc).
  trellon::KeepPictureBuffersInTheHeap();
  // One core: OpenCV would otherwise spread its DFTs and filters over every core.
  cv::setNumThreads(1);
  const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
      {"Process", trellon::BM_Process},
      {"TextureEstimator::Estimate", trellon::BM_TextureEstimate},
      {"SurfaceEstimator::Estimate", trellon::BM_SurfaceEstimate},
      {"FusedEstimator::Estimate", trellon::BM_FusedEstimate}};
  for (const auto& [name, function] : benchmarks) {
    const bool threaded = function == trellon::BM_Process || function == trellon::BM_FusedEstimate;
    for (const int width : {320, 640}) {
      for (const int threads : {1, 2, 4, 0}) {
        if (threads != 1 && (!threaded || width != 640)) continue;
        // Five passes over each size's pictures.
        benchmark::RegisterBenchmark(name, function)
            ->Args({width, width * 3 / 4, threads})
            ->UseManualTime()
            ->Iterations(benchmark::IterationCount{5} *
                         static_cast<benchmark::IterationCount>(trellon::Pictures(width).size()))
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
