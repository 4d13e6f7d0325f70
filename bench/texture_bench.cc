// Speed of the texture estimator and the fused estimator beside the edge method (Process), on
// rendered walkway scenes at 320x240 and 640x480, one core, no inspection output. Each iteration
// handles the next picture in turn and is timed on its own; "median_ms" is the median over those
// per-picture times.
// Targets: texture at most Process's time on the same pictures; fused at most the sum of the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <opencv2/core.hpp>
#include <vector>

#include "pipeline/vanishing_point_estimator.h"
#include "texture/fused_estimator.h"
#include "texture/texture_estimator.h"
#include "tools/scene_layout.h"
#include "tools/scene_renderer.h"

namespace trellon {
namespace {

constexpr int kScenes = 12;
constexpr uint64_t kSeed = 21;

// The rendered scenes of one size, made once.
const std::vector<cv::Mat>& Pictures(int width, int height) {
  static std::map<int, std::vector<cv::Mat>> bySize;
  std::vector<cv::Mat>& pictures = bySize[width * 100000 + height];
  if (pictures.empty()) {
    for (int i = 0; i < kScenes; ++i) {
      pictures.push_back(scenes::RenderScene(scenes::RandomSceneLayout(kSeed, i, width, height)));
    }
  }
  return pictures;
}

void TimePerPicture(benchmark::State& state, const std::vector<cv::Mat>& pictures,
                    const std::function<void(const cv::Mat&)>& step) {
  std::vector<double> milliseconds;
  size_t i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step(pictures[i % pictures.size()]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    milliseconds.push_back(elapsed.count() * 1000);
    ++i;
  }
  std::nth_element(milliseconds.begin(), milliseconds.begin() + milliseconds.size() / 2,
                   milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
}

void BM_Process(benchmark::State& state) {
  VanishingPointEstimator estimator;
  const auto& pictures =
      Pictures(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TimePerPicture(state, pictures, [&](const cv::Mat& picture) { estimator.Process(picture); });
}

void BM_TextureEstimate(benchmark::State& state) {
  TextureEstimator estimator;
  const auto& pictures =
      Pictures(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TimePerPicture(state, pictures, [&](const cv::Mat& picture) { estimator.Estimate(picture); });
}

void BM_FusedEstimate(benchmark::State& state) {
  FusedEstimator estimator;
  const auto& pictures =
      Pictures(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TimePerPicture(state, pictures, [&](const cv::Mat& picture) { estimator.Estimate(picture); });
}

}  // namespace
}  // namespace trellon

int main(int argc, char** argv) {
  // One core: OpenCV would otherwise spread its DFTs and filters over every core.
  cv::setNumThreads(1);
  const auto iterations = benchmark::IterationCount{5} * trellon::kScenes;
  const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
      {"Process", trellon::BM_Process},
      {"TextureEstimator::Estimate", trellon::BM_TextureEstimate},
      {"FusedEstimator::Estimate", trellon::BM_FusedEstimate}};
  for (const auto& [name, function] : benchmarks) {
    benchmark::RegisterBenchmark(name, function)
        ->Args({320, 240})
        ->Args({640, 480})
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
