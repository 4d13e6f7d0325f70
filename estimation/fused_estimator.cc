#include "estimation/fused_estimator.h"

namespace trellon {

namespace {

// The stages of `result` in their order, with the wait's and the rule's milliseconds.
StageTimes FusedStages(const EstimateResult& edges, const FusedResult& result, double waitMs,
                       double ruleMs) {
  StageTimes stages = edges.stages;
  for (const StageTimes* beside : {&result.texture.stages, &result.surface.stages}) {
    for (StageTime stage : *beside) {
      stage.beside = true;
      stages.push_back(stage);
    }
  }
  stages.push_back({kFusedWaitStage, waitMs});
  stages.push_back({kFusedRuleStage, ruleMs});
  return stages;
}

}  // namespace

FusedResult EstimateFused(const cv::Mat& picture, VanishingPointEstimator* edges,
                          TextureEstimator* texture, SurfaceEstimator* surface, FusionRule* rule) {
  FusedResult result;
  if (picture.empty() || picture.type() != CV_8UC3) {
    result.stages = FusedStages(EstimateResult{}, result, 0, 0);
    return result;
  }
  // The three methods only read the picture: the texture and surface estimates run on the edge
  // estimator's helpers while the edge method runs here. With three helpers or more, the texture
  // and the surface run side by side on two of them, the surface shrinking the picture itself:
  // one after the other they took longer than the edge method on the other threads. With fewer,
  // the surface follows the texture in one job and starts from the texture's shrunk picture,
  // without shrinking the picture again. Either way the estimates are the same.
  ThreadTeam& team = edges->team();
  const ThreadTeam::Session session(&team);
  const bool sideBySide = team.threadsNow() >= 4;
  StageClock waitClock;
  const std::shared_ptr<ThreadTeam::Job> textureJob = team.Start([&] {
    result.texture = texture->Estimate(picture);
    if (!sideBySide) result.surface = surface->Estimate(picture, texture->workingPicture());
  });
  std::shared_ptr<ThreadTeam::Job> surfaceJob;
  if (sideBySide) surfaceJob = team.Start([&] { result.surface = surface->Estimate(picture); });
  double waitMs = waitClock.Lap();
  {
    // The jobs read the picture and their estimators: they are done before any of them can go.
    // (A job not started is null.)
    struct JoinOnExit {
      ThreadTeam& team;
      const std::shared_ptr<ThreadTeam::Job>& job;
      ~JoinOnExit() {
        try {
          if (job) team.Join(job);
        } catch (...) {
          // Leaving with another exception already; this one is not wanted.
        }
      }
    };
    const JoinOnExit joinTexture{team, textureJob};
    const JoinOnExit joinSurface{team, surfaceJob};
    edges->Process(picture);
    result.edgesFound = edges->result().found;
    result.edgesScore = edges->result().score;
    result.edgesPoint = cv::Point2f(static_cast<float>(edges->result().point.x),
                                    static_cast<float>(edges->result().point.y));
    waitClock.Lap();
    if (surfaceJob) team.Join(surfaceJob);
    team.Join(textureJob);
    waitMs += waitClock.Lap();
  }

  StageClock ruleClock;
  EdgeEvidence evidence;
  evidence.found = result.edgesFound;
  evidence.point = result.edgesPoint;
  const VanishingPointEstimator::LineEvidence lines = edges->lineEvidence();
  evidence.longLine = lines.longLine;
  evidence.orientation = lines.orientation;
  evidence.lines = lines.lines;
  TextureEvidence textureEvidence;
  textureEvidence.estimate = result.texture;
  textureEvidence.score = texture->scoreMap();
  textureEvidence.refinement = &texture->refinement();
  SurfaceEvidence surfaceEvidence;
  surfaceEvidence.estimate = result.surface;
  surfaceEvidence.apexScore = surface->apexScore();
  surfaceEvidence.minConfidence = surface->options().minConfidence;
  result.fused = rule->Fuse(textureEvidence, evidence, picture.size(), &surfaceEvidence);
  result.stages = FusedStages(edges->result(), result, waitMs, ruleClock.Lap());
  return result;
}

FusedResult FusedEstimator::Estimate(const cv::Mat& picture) {
  return EstimateFused(picture, &edges_, &texture_, &surface_, &rule_);
}

}  // namespace trellon
