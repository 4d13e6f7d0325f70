// Speed of the line segment detector on the 640x480 rendered demo scenes, with the program's
// parameters, on the smoothed gray picture the pipeline hands it. One benchmark per picture; the
// "segments" counter is the number of segments found. Target: median at most 10 ms per picture
// on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "lsd/detector.h"
#include "pipeline/inspection.h"
#include "pipeline/preprocess_stage.h"
#include "testing/test_scenes.h"

namespace {

// The detector input of every demo scene, in file name order.
std::vector<std::pair<std::string, cv::Mat>> LoadDetectorInputs() {
  const std::vector<std::filesystem::path> files =
      trellon::testing::ScenePictures(trellon::testing::kDemoScenes);

  std::vector<std::pair<std::string, cv::Mat>> inputs;
  trellon::Inspection no_output;
  trellon::PreprocessStage preprocess(&no_output);
  for (const auto& file : files) {
    cv::Mat picture = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (preprocess.Run(picture) != 1) continue;
    cv::Mat input;
    preprocess.smoothedImage.image().convertTo(input, CV_64F, 1.0, 0.0);
    inputs.emplace_back(file.stem().string(), input);
  }
  return inputs;
}

void BM_DetectLineSegments(benchmark::State& state, cv::Mat input) {
  int count = 0;
  for (auto _ : state) {
    LineSegment* segments = detect_line_segments(input.cols, input.rows, input.ptr<double>(), 1.0,
                                                 0.6, 2.0, 22.5, 0.0, 0.7, &count);
    benchmark::DoNotOptimize(segments);
    free_line_segments(segments);
  }
  state.counters["segments"] = count;
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [name, input] : LoadDetectorInputs()) {
    benchmark::RegisterBenchmark(("detect_line_segments/" + name).c_str(), BM_DetectLineSegments,
                                 input)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
