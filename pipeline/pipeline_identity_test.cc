// The fast forms of the pipeline against the plain ones, map by map, on every rendered scene set
// (three sizes, sharp and blurred) and, for whoever has them, on real pictures: the line-evidence
// stage's edges, orientations, consistent edges, long-line and density maps and lines, then the
// vote's scores, point and score. With inspection output the whole orientation map and
// "phase.bmp" must match too; without it only the pixels that later steps read carry an
// orientation, the others hold 0.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "pipeline/edge_orientation_oracle.h"
#include "pipeline/line_evidence_stage.h"
#include "pipeline/orientation_consistency.h"
#include "pipeline/preprocess_stage.h"
#include "pipeline/vote_oracle.h"
#include "pipeline/vote_stage.h"
#include "testing/real_pictures.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Keeps the bitmaps it is handed, in memory.
class KeepingInspection : public Inspection {
 public:
  bool Enabled() const override { return true; }
  void Save(const std::string& name, const cv::Mat& image) override { saved[name] = image.clone(); }
  std::map<std::string, cv::Mat> saved;
};

// Bit for bit: float maps are compared as their bit patterns, so +0 and -0 differ.
bool SameBits(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  const size_t rowBytes = a.cols * a.elemSize();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0) return false;
  }
  return true;
}

bool SameLines(const std::vector<LineRecord>& a, const std::vector<LineRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Bit for bit, fields and padding alike: both sides are value-initialised records.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&a[i], &b[i], sizeof(LineRecord)) != 0) return false;
  }
  return true;
}

// The line evidence and the vote's scores made with the plain forms, from one smoothed picture.
struct PlainEvidence {
  explicit PlainEvidence(const cv::Mat& smoothed) {
    const double high = cv::mean(smoothed)[0] * 1.66;
    cv::Canny(smoothed, edges, high * 0.4f, high, 3, false);
    ComputeOrientationPlainly(smoothed, &orientation);
    consistent = edges.clone();
    FilterByOrientationConsistency(orientation, edges, &consistent, 4.0f, 10.0f);
    std::vector<cv::Mat> componentPoints;
    ExtendLines(consistent, nullptr, &longLine, &density, &componentPoints, &lines);
    scores = ScoreVoteCandidatesPlainly(longLine, orientation, density);
    cv::Mat smoothedScores;
    cv::GaussianBlur(scores, smoothedScores, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(smoothedScores, nullptr, &best, nullptr, &at);
    point = {at.x, at.y};
    score = static_cast<float>(best);
  }

  cv::Mat edges, orientation, consistent, longLine, density, scores;
  std::vector<LineRecord> lines;
  VanishingPoint point;
  float score = 0;
};

// The orientation map with only the pixels that later steps read: edge pixels and one step down
// and right of them.
cv::Mat OnlyReadPixels(const cv::Mat& orientation, const cv::Mat& edges) {
  cv::Mat read = edges.clone();
  cv::Mat shifted = read(cv::Rect(1, 1, read.cols - 1, read.rows - 1));
  shifted |= edges(cv::Rect(0, 0, read.cols - 1, read.rows - 1)).clone();
  cv::Mat kept = cv::Mat::zeros(orientation.size(), CV_32FC1);
  orientation.copyTo(kept, read);
  return kept;
}

// Runs the stages on every picture with and without inspection output and compares each map with
// the plain forms; returns how many pictures were compared.
int ExpectSameAsPlain(const std::vector<std::filesystem::path>& pictures) {
  KeepingInspection inspection;
  inspection.SetDebug(false);
  PreprocessStage preprocess;
  LineEvidenceStage quiet, inspected(&inspection);
  VoteStage vote;
  int compared = 0;
  for (const std::filesystem::path& picture : pictures) {
    const std::string path = picture.string();
    EXPECT_EQ(preprocess.Run(cv::imread(path, cv::IMREAD_COLOR)), 1) << path;
    const PlainEvidence plain(preprocess.smoothedImage);
    EXPECT_EQ(quiet.Run(preprocess), 1) << path;
    EXPECT_EQ(inspected.Run(preprocess), 1) << path;

    EXPECT_TRUE(SameBits(inspected.orientationImage, plain.orientation)) << path;
    cv::Mat phase, scaled = plain.orientation * 0.002777777777777778;
    scaled.convertTo(phase, CV_8U, 255.0);
    EXPECT_TRUE(SameBits(inspection.saved["phase.bmp"], phase)) << path;
    EXPECT_TRUE(SameBits(quiet.orientationImage, OnlyReadPixels(plain.orientation, plain.edges)))
        << path;
    for (const LineEvidenceStage* stage : {&quiet, &inspected}) {
      EXPECT_TRUE(SameBits(stage->edgeImage, plain.edges)) << path;
      EXPECT_TRUE(SameBits(stage->consistentEdgeImage, plain.consistent)) << path;
      EXPECT_TRUE(SameBits(stage->longLineImage, plain.longLine)) << path;
      EXPECT_TRUE(SameBits(stage->densityImage, plain.density)) << path;
      EXPECT_TRUE(SameLines(stage->lines, plain.lines)) << path;
      EXPECT_TRUE(SameBits(
          ScoreVoteCandidates(stage->longLineImage, stage->orientationImage, stage->densityImage),
          plain.scores))
          << path;
      vote.Vote(*stage);
      EXPECT_EQ(vote.votedPoint, plain.point) << path;
      EXPECT_EQ(vote.votedScore, plain.score) << path;
    }
    ++compared;
  }
  return compared;
}

TEST(PipelineIdentityTest, FastFormsEqualThePlainOnesOnRenderedScenes) {
  int compared = 0;
  for (const std::string& set : testing::SceneSetNames()) {
    compared += ExpectSameAsPlain(testing::ScenePictures(set));
  }
  EXPECT_GE(compared, 80);
}

TEST(PipelineIdentityTest, FastFormsEqualThePlainOnesOnRealPictures) {
  const auto folder = testing::RealPictureFolder();
  if (!folder) GTEST_SKIP() << testing::kRealPicturesNotRun;
  EXPECT_GT(ExpectSameAsPlain(testing::RealPictures(*folder)), 0);
}

}  // namespace
}  // namespace trellon
