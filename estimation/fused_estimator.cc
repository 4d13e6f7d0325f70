#include "estimation/fused_estimator.h"

#include <chrono>

namespace trellon {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

FusedResult EstimateFused(const cv::Mat& picture, VanishingPointEstimator* edges,
                          TextureEstimator* texture, SurfaceEstimator* surface, FusionRule* rule) {
  FusedResult result;
  if (picture.empty() || picture.type() != CV_8UC3) return result;
  // The three methods only read the picture: the texture and surface estimates run on the edge
  // estimator's helpers while the edge method runs here. The surface starts from the texture's
  // shrunk picture (the same estimate, without shrinking the picture again), so it follows the
  // texture in one job; the two together take less than the edge method.
  ThreadTeam& team = edges->team();
  const ThreadTeam::Session session(&team);
  const std::shared_ptr<ThreadTeam::Job> textureJob = team.Start([&] {
    auto start = Clock::now();
    result.texture = texture->Estimate(picture);
    result.textureMilliseconds = MillisecondsSince(start);
    start = Clock::now();
    result.surface = surface->Estimate(picture, texture->workingPicture());
    result.surfaceMilliseconds = MillisecondsSince(start);
  });
  {
    // The jobs read the picture and their estimators: they are done before any of them can go.
    struct JoinOnExit {
      ThreadTeam& team;
      const std::shared_ptr<ThreadTeam::Job>& job;
      ~JoinOnExit() {
        try {
          team.Join(job);
        } catch (...) {
          // Leaving with another exception already; this one is not wanted.
        }
      }
    };
    const JoinOnExit joinTexture{team, textureJob};
    const auto start = Clock::now();
    edges->Process(picture);
    result.edgesFound = edges->result().found;
    result.edgesScore = edges->result().score;
    result.edgesPoint = cv::Point2f(static_cast<float>(edges->result().point.x),
                                    static_cast<float>(edges->result().point.y));
    result.edgesMilliseconds = MillisecondsSince(start);
    team.Join(textureJob);
  }

  auto start = Clock::now();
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
  result.fused = rule->Fuse(textureEvidence, evidence, picture.size(), &surfaceEvidence);
  result.fusionMilliseconds = MillisecondsSince(start);
  return result;
}

FusedResult FusedEstimator::Estimate(const cv::Mat& picture) {
  return EstimateFused(picture, &edges_, &texture_, &surface_, &rule_);
}

}  // namespace trellon
