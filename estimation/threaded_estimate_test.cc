// One estimate spread over several threads gives, field by field and map by map, what it gives on
// the caller's thread alone, for every rendered scene set. Run under ThreadSanitizer by
// `make test-thread`.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "estimation/fused_estimator.h"
#include "pipeline/vote_stage.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Two empty maps count as the same; an empty one beside a filled one does not. Size and type are
// checked first, since cv::compare needs two arrays of one shape and type.
bool SameMap(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (a.size() != b.size() || a.type() != b.type()) return false;
  cv::Mat differs;
  cv::compare(a, b, differs, cv::CMP_NE);  // NaN differs from NaN: no map here holds one
  // The mask has as many channels as the maps and cv::countNonZero takes only one, so reshape(1)
  // lays the channels side by side. One differing channel of one pixel is then enough to fail.
  return cv::countNonZero(differs.reshape(1)) == 0;
}

// Everything a fused estimate leaves behind, timings aside.
struct Outcome {
  FusedResult fused;
  EstimateResult edges;
  cv::Mat consistentEdges, longLine, density, orientation, textureScore;
  std::vector<LineRecord> lines;
};

// The stages are read after Estimate returns, since they hold the maps of the estimator's latest
// picture.
Outcome Estimate(FusedEstimator* estimator, const cv::Mat& picture) {
  Outcome outcome;
  outcome.fused = estimator->Estimate(picture);
  VanishingPointEstimator& edges = estimator->edges();
  outcome.edges = edges.result();
  // A plain cv::Mat copy shares its pixels with the stage, so a later estimate by the same
  // estimator could change an outcome already taken; clone() cuts that tie.
  outcome.consistentEdges = edges.lineEvidenceStage->consistentEdgeImage.image().clone();
  outcome.longLine = edges.lineEvidenceStage->longLineImage.image().clone();
  outcome.density = edges.lineEvidenceStage->densityImage.image().clone();
  outcome.orientation = edges.lineEvidenceStage->orientationImage.image().clone();
  outcome.lines = edges.lineEvidenceStage->lines;
  outcome.textureScore = estimator->texture().scoreMap().clone();
  return outcome;
}

// Comparisons are exact, with no tolerance, so even a last-bit difference from work done in
// another order shows. EXPECT lets the rest run after a mismatch, and one picture reports every
// field that differs.
void ExpectSame(const Outcome& a, const Outcome& b, const std::string& what) {
  const FusedEstimate& f = a.fused.fused;
  const FusedEstimate& g = b.fused.fused;
  EXPECT_EQ(f.point, g.point) << what;
  EXPECT_EQ(f.found, g.found) << what;
  EXPECT_EQ(f.source, g.source) << what;
  EXPECT_EQ(f.apart, g.apart) << what;
  EXPECT_EQ(f.jointAtEdges, g.jointAtEdges) << what;
  EXPECT_EQ(f.jointAtTexture, g.jointAtTexture) << what;
  EXPECT_EQ(f.lineAtTexture, g.lineAtTexture) << what;
  EXPECT_EQ(f.lineRiseAtEdges, g.lineRiseAtEdges) << what;
  EXPECT_EQ(f.jointAtSurface, g.jointAtSurface) << what;
  EXPECT_EQ(f.jointAtKept, g.jointAtKept) << what;
  EXPECT_EQ(f.refined, g.refined) << what;
  EXPECT_EQ(f.crossed, g.crossed) << what;
  const TextureEstimate& t = a.fused.texture;
  const TextureEstimate& u = b.fused.texture;
  EXPECT_EQ(t.point, u.point) << what;
  EXPECT_EQ(t.score, u.score) << what;
  EXPECT_EQ(t.rise, u.rise) << what;
  EXPECT_EQ(t.found, u.found) << what;
  EXPECT_EQ(t.voters, u.voters) << what;
  const SurfaceEstimate& v = a.fused.surface;
  const SurfaceEstimate& w = b.fused.surface;
  EXPECT_EQ(v.point, w.point) << what;
  EXPECT_EQ(v.leftBorder, w.leftBorder) << what;
  EXPECT_EQ(v.rightBorder, w.rightBorder) << what;
  EXPECT_EQ(v.confidence, w.confidence) << what;
  EXPECT_EQ(v.found, w.found) << what;
  EXPECT_EQ(a.edges.point, b.edges.point) << what;
  EXPECT_EQ(a.edges.score, b.edges.score) << what;
  EXPECT_EQ(a.edges.found, b.edges.found) << what;
  EXPECT_EQ(a.fused.edgesPoint, b.fused.edgesPoint) << what;
  EXPECT_TRUE(SameMap(a.consistentEdges, b.consistentEdges)) << what;
  EXPECT_TRUE(SameMap(a.longLine, b.longLine)) << what;
  EXPECT_TRUE(SameMap(a.density, b.density)) << what;
  EXPECT_TRUE(SameMap(a.orientation, b.orientation)) << what;
  EXPECT_TRUE(SameMap(a.textureScore, b.textureScore)) << what;
  const auto fields = [](const LineRecord& r) {
    return std::make_tuple(r.valid, r.length, r.a, r.b, r.c, r.slope, r.bottomRow, r.x0, r.y0, r.x1,
                           r.y1, r.direction);
  };
  // A shorter `b.lines` would be read past its end below. ASSERT leaves only this function, so the
  // calling test goes on to its next comparison.
  ASSERT_EQ(a.lines.size(), b.lines.size()) << what;
  for (size_t i = 0; i < a.lines.size(); ++i) {
    EXPECT_TRUE(fields(a.lines[i]) == fields(b.lines[i])) << what << " line " << i;
  }
}

// The estimators live across all pictures and see them in the same order, so state kept from one
// picture to the next is under test as well.
TEST(ThreadedEstimateTest, EveryFieldAndMapIsTheSameAtOneTwoAndFourThreads) {
  const int settings[] = {2, 4};
  FusedEstimator alone;
  std::vector<FusedEstimator> spread(std::size(settings));
  // spread[s] runs at settings[s] threads; the failure text below relies on the two sharing an
  // index.
  for (size_t s = 0; s < spread.size(); ++s) spread[s].edges().SetThreads(settings[s]);
  int pictures = 0;
  for (const std::string& set : testing::SceneSetNames()) {
    for (const auto& path : testing::ScenePictures(set)) {
      const cv::Mat picture = cv::imread(path.string(), cv::IMREAD_COLOR);
      ASSERT_FALSE(picture.empty()) << path;
      const Outcome expected = Estimate(&alone, picture);
      for (size_t s = 0; s < spread.size(); ++s) {
        ExpectSame(expected, Estimate(&spread[s], picture),
                   path.filename().string() + " at " + std::to_string(settings[s]) + " threads");
      }
      ++pictures;
    }
  }
  // Without this, scene sets that list no pictures would pass with nothing compared.
  EXPECT_GT(pictures, 80);
}

TEST(ThreadedEstimateTest, TheVoteScoresEveryCandidateAsOnOneThread) {
  const cv::Mat picture =
      cv::imread(testing::ScenePicture(testing::kDemoScenes, 0).string(), cv::IMREAD_COLOR);
  VanishingPointEstimator edges;
  edges.Process(picture);
  const LineEvidenceStage& evidence = *edges.lineEvidenceStage;
  const cv::Mat alone =
      ScoreVoteCandidates(evidence.longLineImage, evidence.orientationImage, evidence.densityImage);
  // Two all-zero maps would match and prove nothing.
  ASSERT_GT(cv::countNonZero(alone), 0);
  ThreadTeam team(3);
  const ThreadTeam::Session session(&team);
  // With fewer threads at work the rounds below would not test a vote split three ways.
  ASSERT_EQ(team.threadsNow(), 3);
  // Memory and output map both outlive the rounds, so the second vote also starts with the first
  // one's scores in `spread`, and a stale value left there can show.
  VoteMemory memory;
  cv::Mat spread;
  // Twice: the second vote reads the directions the first one's threads kept.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ScoreVoteCandidates(evidence.longLineImage, evidence.orientationImage,
                                    evidence.densityImage, &memory, &spread, &team));
    EXPECT_TRUE(SameMap(alone, spread)) << "round " << round;
  }
}

}  // namespace
}  // namespace trellon
