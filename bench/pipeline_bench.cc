// Speed of the whole pipeline and of each stage on the 640x480 rendered demo scenes, on one core
// and without inspection output, with the allocator settings the programs start with. Each
// iteration handles the next picture in turn and is timed on its own; the "median_ms" counter is
// the median over those per-picture times. Target: Process, median at most 6 ms per picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "bench/per_picture_timing.h"
#include "io/heap_settings.h"
#include "pipeline/inspection.h"
#include "pipeline/line_evidence_stage.h"
#include "pipeline/orientation_consistency.h"
#include "pipeline/preprocess_stage.h"
#include "pipeline/thread_team.h"
#include "pipeline/vanishing_point_estimator.h"
#include "pipeline/vector_path.h"
#include "pipeline/vote_stage.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Each stage's input for every picture, made once by the stages before it.
struct StageInputs {
  std::vector<cv::Mat> pictures = bench::ReadScenes(testing::kDemoScenes);
  std::vector<std::unique_ptr<PreprocessStage>> preprocessed;
  std::vector<std::unique_ptr<LineEvidenceStage>> evidence;

  StageInputs() {
    for (const cv::Mat& picture : pictures) {
      preprocessed.push_back(std::make_unique<PreprocessStage>());
      preprocessed.back()->Run(picture);
      evidence.push_back(std::make_unique<LineEvidenceStage>());
      evidence.back()->Run(*preprocessed.back());
    }
  }
};

StageInputs& Inputs() {
  static StageInputs inputs;
  return inputs;
}

// Runs `step` on picture i for iteration i (modulo the picture count) and reports the median.
void TimePerPicture(benchmark::State& state, const std::function<void(size_t)>& step) {
  bench::TimePerPicture(state, Inputs().pictures.size(), step);
}

void BM_Process(benchmark::State& state) {
  VanishingPointEstimator estimator;
  TimePerPicture(state, [&](size_t i) { estimator.Process(Inputs().pictures[i]); });
}

void BM_PreprocessStageRun(benchmark::State& state) {
  PreprocessStage stage;
  TimePerPicture(state, [&](size_t i) { stage.Run(Inputs().pictures[i]); });
}

void BM_LineEvidenceStageRun(benchmark::State& state) {
  LineEvidenceStage stage;
  TimePerPicture(state, [&](size_t i) { stage.Run(*Inputs().preprocessed[i]); });
}

void BM_VoteStageVote(benchmark::State& state) {
  VoteStage stage;
  ThreadTeam team(static_cast<int>(state.range(0)));
  stage.team = &team;
  TimePerPicture(state, [&](size_t i) {
    const ThreadTeam::Session session(&team);
    stage.Vote(*Inputs().evidence[i]);
  });
}

// The vote's scoring alone on one thread, in each compiled form (0: baseline, 1: AVX2).
void BM_ScoreVoteCandidates(benchmark::State& state) {
  const auto path = static_cast<VectorPath>(state.range(0));
  if (!ProcessorRuns(path)) {
    state.SkipWithError("this processor does not run this form");
    return;
  }
  VoteMemory memory;
  cv::Mat scores;
  TimePerPicture(state, [&](size_t i) {
    const LineEvidenceStage& evidence = *Inputs().evidence[i];
    ScoreVoteCandidates(evidence.longLineImage, evidence.orientationImage, evidence.densityImage,
                        &memory, &scores, nullptr, EdgeOptions(), path);
  });
}

void BM_ConsistencyFilter(benchmark::State& state) {
  ThreadTeam team(static_cast<int>(state.range(0)));
  cv::Mat filtered;
  TimePerPicture(state, [&](size_t i) {
    const ThreadTeam::Session session(&team);
    const LineEvidenceStage& evidence = *Inputs().evidence[i];
    evidence.edgeImage.image().copyTo(filtered);
    FilterByOrientationConsistency(evidence.orientationImage, evidence.edgeImage, &filtered, 4.0f,
                                   10.0f, &team);
  });
}

}  // namespace
}  // namespace trellon

int main(int argc, char** argv) {
  // As trellon and trellon-cli run the pipeline: without it every picture faults in fresh pages
  // for the blocks the allocator handed back after the previous one.
  trellon::KeepPictureBuffersInTheHeap();
  // One core: OpenCV would otherwise spread its filters over every core.
  cv::setNumThreads(1);
  // Five passes over the pictures.
  const auto iterations = static_cast<benchmark::IterationCount>(
      5 * std::max<size_t>(1, trellon::Inputs().pictures.size()));
  const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
      {"Process", trellon::BM_Process},
      {"PreprocessStage::Run", trellon::BM_PreprocessStageRun},
      {"LineEvidenceStage::Run", trellon::BM_LineEvidenceStageRun},
      {"VoteStage::Vote", trellon::BM_VoteStageVote},
      {"ScoreVoteCandidates", trellon::BM_ScoreVoteCandidates},
      {"FilterByOrientationConsistency", trellon::BM_ConsistencyFilter}};
  for (const auto& [name, function] : benchmarks) {
    auto* benchmark = benchmark::RegisterBenchmark(name, function)
                          ->UseManualTime()
                          ->Iterations(iterations)
                          ->Unit(benchmark::kMillisecond);
    // The threads a vote or a filter may use: the caller alone, then helpers beside it.
    if (function == trellon::BM_VoteStageVote || function == trellon::BM_ConsistencyFilter) {
      benchmark->Arg(1)->Arg(2)->Arg(4);
    }
    if (function == trellon::BM_ScoreVoteCandidates) {
      benchmark->Arg(static_cast<int>(trellon::VectorPath::kBaseline))
          ->Arg(static_cast<int>(trellon::VectorPath::kAvx2));
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
