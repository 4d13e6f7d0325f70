/*
 * Checks the vote from three sides: hand-built maps with known support sums, a plain reference
 * scorer that the fast scoring has to match exactly, and the outputs of the stage itself. Maps are
 * either drawn with VoteMaps and wrapped in an Evidence, which poses as a finished line-evidence
 * stage, or made from pictures by running preprocessing and then line evidence. The scoring
 * functions give raw scores; VoteStage adds the smoothing, the choice of the maximum and the
 * inspection output. Random inputs come from fixed seeds, so a failure comes back on the next run.
 */
#include "pipeline/vote_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "pipeline/line_evidence_stage.h"
#include "pipeline/preprocess_stage.h"
#include "pipeline/vote_oracle.h"
#include "testing/real_pictures.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// The three maps a vote reads, built by hand.
struct VoteMaps {
  // cv::Mat takes rows before columns, so the height goes first below although the constructor is
  // width first. Zeroed maps hold neither a candidate nor a support point.
  VoteMaps(int width, int height)
      : longLine(height, width, CV_8U, cv::Scalar(0)),
        orientation(height, width, CV_32F, cv::Scalar(0)),
        density(height, width, CV_32F, cv::Scalar(0)) {}
  // The default of 2 lines is exactly the smallest density that makes a candidate under the
  // default settings, so tests relying on it also pin down that the limit is inclusive.
  void AddCandidate(int x, int y, float lines = 2) { density.at<float>(y, x) = lines; }
  // Sets both maps together: longLine alone says whether a pixel is a point, because an
  // orientation of 0 is a valid angle. A second point on the same pixel replaces the first one's
  // angle.
  void AddPoint(int x, int y, float phi) {
    longLine.at<uint8_t>(y, x) = 255;
    orientation.at<float>(y, x) = phi;
  }
  cv::Mat longLine, orientation, density;
};

// A line-evidence stage holding the given maps, as its run would leave them.
struct Evidence {
  // copyTo duplicates the pixels, so the stage shares no memory with the maps and an Evidence may
  // be built from a temporary VoteMaps.
  explicit Evidence(const VoteMaps& maps) {
    maps.longLine.copyTo(stage.longLineImage.image());
    maps.orientation.copyTo(stage.orientationImage.image());
    maps.density.copyTo(stage.densityImage.image());
  }
  LineEvidenceStage stage;
};

// Combines the two side sums with the default weights, in double with one final rounding to float.
// Sums of 210 and 230 give 0.7 * 210 + 0.3 * 230 = 216; a single supported side of 200 gives 0.3 *
// 200 = 60.
float ExpectedScore(int32_t right, int32_t left) {
  return static_cast<float>(0.7 * std::min(right, left) + 0.3 * std::max(right, left));
}

// phi is the orientation in degrees stored at the pixel, not the direction from a candidate.
struct Point {
  int x, y;
  float phi;
};

// One candidate on a map 100 pixels wide. The height matters because two limits come from it by
// integer division: with 480 rows a point's row must be greater than 160 and less than 240 rows
// under the candidate, so for a candidate in row 200, row 439 counts and row 440 does not. With
// 101 rows the limits are 33 and 50, which leaves rows 34 and 59 for a candidate in row 10.
struct SupportCase {
  std::string name;
  int height;
  int x, y;  // the candidate
  std::vector<Point> points;
  // A counted point adds its own row number to its side, so points in rows 34 and 59 give 34 + 59
  // = 93. Zero on both sides means that the candidate must stay at score 0.
  int32_t right, left;  // the sums these points must give
};

// Straight below a candidate the direction is float(float(pi / 2) * 57.29579f) = 90.00002, so
// such a point lands on the left.
const SupportCase kSupportCases[] = {
    {"exactly 5 degrees off counts", 480, 20, 200, {{50, 200, 5.0f}}, 200, 0},
    {"5.01 degrees off does not", 480, 20, 200, {{50, 200, 5.01f}}, 0, 0},
    {"175 is 5 off modulo 180", 480, 20, 200, {{50, 200, 175.0f}}, 200, 0},
    {"phi 2 supports direction 178", 480, 80, 200, {{23, 202, 2.0f}}, 0, 202},
    {"a point on the candidate has direction 0", 480, 50, 200, {{50, 200, 178.0f}}, 200, 0},
    {"straight below adds to the left",
     480,
     50,
     200,
     {{50, 230, 90.0f}, {60, 210, 45.0f}},
     210,
     230},
    {"equal sides score their sum", 480, 50, 200, {{40, 210, 135.0f}, {60, 210, 45.0f}}, 210, 210},
    {"the top third never counts", 480, 50, 150, {{50, 160, 90.0f}, {50, 161, 90.0f}}, 0, 161},
    {"half the height below is too far",
     480,
     50,
     200,
     {{50, 439, 90.0f}, {50, 440, 90.0f}},
     0,
     439},
    {"rows above the candidate never count",
     480,
     50,
     300,
     {{50, 290, 90.0f}, {45, 295, 45.0f}},
     0,
     0},
    {"odd height truncates its third and half",
     101,
     10,
     10,
     {{10, 33, 90.0f}, {10, 34, 90.0f}, {10, 59, 90.0f}, {10, 60, 90.0f}},
     0,
     34 + 59},
};

using Scorer = std::function<cv::Mat(const cv::Mat&, const cv::Mat&, const cv::Mat&)>;

// Holds both scorers to the table, so a rule that the two got wrong in the same way still shows;
// comparing them with each other could not reveal it.
TEST(VoteScoresTest, SupportRulesHoldForFastAndPlainScoring) {
  // A lambda is needed because ScoreVoteCandidates is overloaded, and default arguments are lost
  // when a function is converted to std::function.
  const Scorer fast = [](const cv::Mat& longLine, const cv::Mat& orientation,
                         const cv::Mat& density) {
    return ScoreVoteCandidates(longLine, orientation, density);
  };
  const Scorer plain = [](const cv::Mat& longLine, const cv::Mat& orientation,
                          const cv::Mat& density) {
    return ScoreVoteCandidatesPlainly(longLine, orientation, density);
  };
  const std::pair<const char*, Scorer> scorers[] = {{"fast", fast}, {"plain", plain}};
  for (const auto& [scorerName, score] : scorers) {
    for (const SupportCase& c : kSupportCases) {
      VoteMaps maps(100, c.height);
      maps.AddCandidate(c.x, c.y);
      for (const Point& p : c.points) maps.AddPoint(p.x, p.y, p.phi);
      const cv::Mat scores = score(maps.longLine, maps.orientation, maps.density);
      // An empty matrix has type CV_8U, so this also stops the test before at<float> reads a map
      // that is not there.
      ASSERT_EQ(scores.type(), CV_32FC1) << scorerName << ": " << c.name;
      // Compared without tolerance: the score must be the very float that ExpectedScore rounds to.
      EXPECT_EQ(scores.at<float>(c.y, c.x), ExpectedScore(c.right, c.left))
          << scorerName << ": " << c.name;
      EXPECT_EQ(cv::countNonZero(scores), scores.at<float>(c.y, c.x) != 0 ? 1 : 0)
          << scorerName << ": only candidates score: " << c.name;
    }
  }
}

// The point lies at direction 45 from the candidate and has orientation 45, so it would count in
// full; the density of 1.99 is what keeps the score at 0.
TEST(VoteScoresTest, DensityBelowTwoIsNoCandidate) {
  VoteMaps maps(100, 480);
  maps.AddCandidate(50, 200, 1.99f);
  maps.AddPoint(60, 210, 45.0f);
  EXPECT_EQ(cv::countNonZero(ScoreVoteCandidates(maps.longLine, maps.orientation, maps.density)),
            0);
}

// Each call spoils one input: a missing map, an orientation map one row short, a density map of
// the right size but 8-bit, and for the plain scorer a density map one row short.
TEST(VoteScoresTest, InputsThatDoNotFitGiveNoMap) {
  const VoteMaps maps(10, 8);
  const cv::Mat wrongSize(7, 10, CV_32F, cv::Scalar(0));
  const cv::Mat wrongType(8, 10, CV_8U, cv::Scalar(0));
  EXPECT_TRUE(ScoreVoteCandidates(cv::Mat(), maps.orientation, maps.density).empty());
  EXPECT_TRUE(ScoreVoteCandidates(maps.longLine, wrongSize, maps.density).empty());
  EXPECT_TRUE(ScoreVoteCandidates(maps.longLine, maps.orientation, wrongType).empty());
  EXPECT_TRUE(ScoreVoteCandidatesPlainly(maps.longLine, maps.orientation, wrongSize).empty());
}

// The fast scoring in every compiled form this processor runs (baseline, AVX2) against the plain.
void ExpectSameScores(const VoteMaps& maps, const std::string& what, bool requireSupport = true,
                      const EdgeOptions& options = EdgeOptions()) {
  const cv::Mat plain =
      ScoreVoteCandidatesPlainly(maps.longLine, maps.orientation, maps.density, options);
  for (const VectorPath path : RunnableVectorPaths()) {
    const cv::Mat fast =
        ScoreVoteCandidates(maps.longLine, maps.orientation, maps.density, options, path);
    // A fatal failure returns from this helper, not from the calling test. It has to come before
    // the comparison, since != on matrices of different sizes throws.
    ASSERT_EQ(fast.size(), plain.size()) << what << ", " << VectorPathName(path);
    // Compared bit for bit: no NaN can arise, so != on floats is exact.
    EXPECT_EQ(cv::countNonZero(fast != plain), 0) << what << ", " << VectorPathName(path);
  }
  // Two maps of zeros are equal too, so without this check maps that give no support would pass
  // and prove nothing.
  if (requireSupport) {
    EXPECT_GT(cv::countNonZero(plain), 0) << what << ": the maps must give some support";
  }
}

// Random maps of several sizes, their candidates crossed by 1 to 3 lines, their points'
// orientations uniform with the wedge's edges and strange values mixed in.
std::vector<std::pair<VoteMaps, std::string>> RandomVoteMaps() {
  // cv::Size is width first, so {1, 9} is a single column.
  const cv::Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {5, 4}, {37, 23}, {64, 61}, {120, 90}};
  const float specialPhis[] = {0.0f, 180.0f, 90.0f, 5.0f, 175.0f, 85.0f, 95.0f, 4.99f, 175.01f};
  // Not expected from the orientation filter, but the fast scoring must not differ on them.
  const float strangePhis[] = {-3.0f, 183.0f, 400.0f, std::numeric_limits<float>::quiet_NaN()};
  std::vector<std::pair<VoteMaps, std::string>> all;
  // Seeded anew on each call, so the tests get the same 28 maps, 7 sizes times 4 trials.
  std::mt19937 random(7);
  for (const cv::Size& size : sizes) {
    for (int trial = 0; trial < 4; ++trial) {
      VoteMaps maps(size.width, size.height);
      std::uniform_real_distribution<float> anyPhi(0.0f, 180.0f);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          // One roll decides both roles. Rolls 0 to 24 make a candidate pixel and multiples of 4
          // make a point, so a roll of 8 does both, 9 makes just a candidate and 40 just a point.
          const int roll = static_cast<int>(random() % 100);
          // The density is 1, 2 or 3, so under the default settings about a third of these pixels
          // fall short of being candidates.
          if (roll < 25) maps.AddCandidate(x, y, static_cast<float>(1 + random() % 3));
          if (roll % 4 != 0) continue;
          float phi = anyPhi(random);
          // Of the 25 rolls that make a point, 0, 4 and 8 take a special angle instead of the
          // uniform one.
          if (roll < 12) phi = specialPhis[random() % std::size(specialPhis)];
          if (roll == 4 && trial == 3) phi = strangePhis[random() % std::size(strangePhis)];
          maps.AddPoint(x, y, phi);
        }
      }
      // Copying a cv::Mat shares its pixels. The stored maps stay independent because each trial
      // constructs its own VoteMaps; one object reused across trials would make the entries
      // overwrite each other.
      all.emplace_back(maps, "random " + std::to_string(size.width) + "x" +
                                 std::to_string(size.height) + " #" + std::to_string(trial));
    }
  }
  return all;
}

TEST(VoteScoresTest, FastScoringEqualsPlainOnRandomMaps) {
  for (const auto& [maps, what] : RandomVoteMaps()) {
    // Tiny maps may hold no support at all; the rest must.
    ExpectSameScores(maps, what, /*requireSupport=*/maps.density.total() > 100);
  }
}

TEST(VoteScoresTest, FastScoringEqualsPlainWithOtherVoteSettings) {
  struct Rule {
    float candidateDensity, supportAngle;
    double weaker, stronger;
  };
  // Each row departs from the defaults (2 lines, 5 degrees, weights 0.7 and 0.3) in one respect.
  // With weights 1 and 0, a candidate supported from one side alone scores 0.
  const Rule rules[] = {{1, 5, 0.7, 0.3},     {3, 5, 0.7, 0.3},  {2, 0.1f, 0.7, 0.3},
                        {2, 12.5f, 0.7, 0.3}, {2, 45, 0.7, 0.3}, {2, 5, 1, 0},
                        {2, 5, 0.25, 1}};
  for (const Rule& rule : rules) {
    EdgeOptions options;
    options.candidateDensity = rule.candidateDensity;
    options.supportAngle = rule.supportAngle;
    options.weakerSideWeight = rule.weaker;
    options.strongerSideWeight = rule.stronger;
    const std::string settings = " with density " + std::to_string(rule.candidateDensity) +
                                 ", angle " + std::to_string(rule.supportAngle) + ", weights " +
                                 std::to_string(rule.weaker) + "/" + std::to_string(rule.stronger);
    for (const auto& [maps, what] : RandomVoteMaps()) {
      ExpectSameScores(maps, what + settings, /*requireSupport=*/false, options);
    }
  }
}

// The rounded direction from a candidate to a point, as the vote defines it.
float Direction(int x, int y, int px, int py) {
  if (px == x && py == y) return 0;
  // The roundings decide results at the limit: atan2 runs in double, its result is cut to float,
  // and the product is again a float. Rows grow downwards, so points below the candidate get
  // positive angles.
  float theta =
      static_cast<float>(std::atan2(double(float(py - y)), double(float(px - x)))) * 57.29579f;
  return theta < 0 ? theta + 360 : theta;
}

TEST(VoteScoresTest, FastScoringEqualsPlainAtTheEdgeOfTheFiveDegrees) {
  // Every point is aimed exactly 5 degrees (or one float step more) off one of many candidates,
  // where the rounding decides and a too narrow search would miss support.
  const int width = 160, height = 120;
  std::mt19937 random(11);
  for (const float off : {5.0f, -5.0f, std::nextafter(5.0f, 6.0f), -std::nextafter(5.0f, 6.0f)}) {
    VoteMaps maps(width, height);
    for (int k = 0; k < 300; ++k) {
      // Candidates fill rows 0 to 59 and points rows 41 to 99, below the top third of the 120
      // rows. A pair can still lie 60 or more rows apart, which is too far to count.
      const int x = static_cast<int>(random() % width);
      const int y = static_cast<int>(random() % (height / 2));
      maps.AddCandidate(x, y);
      const int px = static_cast<int>(random() % width);
      const int py = height / 3 + 1 + static_cast<int>(random() % (height / 2 - 1));
      if (py < y) continue;
      float phi = Direction(x, y, px, py) + off;
      // Folds the angle back into 0 to 180, where it means the same line: direction 2 less 5 gives
      // -3 and becomes 177, while 178 plus 5 gives 183 and becomes 3.
      if (phi < 0) phi += 180;
      if (phi > 180) phi -= 180;
      maps.AddPoint(px, py, phi);
    }
    ExpectSameScores(maps, "offset " + std::to_string(off));
  }
}

// The fast scoring (every form this processor runs) against the plain one, and the vote's point and
// score against the plain scores smoothed and searched directly, picture by picture; returns how
// many were compared.
int ExpectFastScoringEqualsPlain(const std::vector<std::filesystem::path>& pictures) {
  // The stages live across pictures, so from the second picture on the vote runs with the memory
  // left by the one before and must still match a freshly computed reference.
  PreprocessStage preprocess;
  LineEvidenceStage evidence;
  VoteStage vote;
  int compared = 0;
  for (const std::filesystem::path& picture : pictures) {
    const std::string path = picture.string();
    // Non-fatal checks are used because GoogleTest's fatal ones need a function returning void,
    // and this one returns a count.
    EXPECT_EQ(preprocess.Run(cv::imread(path, cv::IMREAD_COLOR)), 1) << path;
    EXPECT_EQ(evidence.Run(preprocess), 1) << path;
    const cv::Mat plain = ScoreVoteCandidatesPlainly(
        evidence.longLineImage, evidence.orientationImage, evidence.densityImage);
    for (const VectorPath vectors : RunnableVectorPaths()) {
      const cv::Mat fast = ScoreVoteCandidates(evidence.longLineImage, evidence.orientationImage,
                                               evidence.densityImage, EdgeOptions(), vectors);
      EXPECT_EQ(fast.size(), plain.size()) << path << ", " << VectorPathName(vectors);
      if (fast.size() != plain.size()) continue;
      EXPECT_EQ(cv::countNonZero(fast != plain), 0) << path << ", " << VectorPathName(vectors);
    }

    cv::Mat smoothed;
    cv::GaussianBlur(plain, smoothed, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
    double best;
    cv::Point at;
    cv::minMaxLoc(smoothed, nullptr, &best, nullptr, &at);
    vote.Vote(evidence);
    EXPECT_EQ(vote.votedPoint, (VanishingPoint{at.x, at.y})) << path;
    EXPECT_EQ(vote.votedScore, static_cast<float>(best)) << path;
    // Counts the pictures gone through, including those with failed checks; the callers use the
    // number to notice an empty or shrunken picture set.
    ++compared;
  }
  return compared;
}

TEST(VoteScoresTest, FastScoringEqualsPlainOnRenderedScenes) {
  int compared = 0;
  for (const std::string& set : testing::SceneSetNames()) {
    compared += ExpectFastScoringEqualsPlain(testing::ScenePictures(set));
  }
  EXPECT_GE(compared, 80);
}

TEST(VoteScoresTest, FastScoringEqualsPlainOnRealPictures) {
  const auto folder = testing::RealPictureFolder();
  if (!folder) GTEST_SKIP() << testing::kRealPicturesNotRun;
  EXPECT_GT(ExpectFastScoringEqualsPlain(testing::RealPictures(*folder)), 0);
}

// Inspection that records what the vote hands it.
class RecordingInspection : public Inspection {
 public:
  explicit RecordingInspection(bool enabled) : enabled_(enabled) {}
  bool Enabled() const override { return enabled_; }
  // clone() is needed because assigning a cv::Mat shares its pixels, and the caller may write to
  // them again. A second save under the same name replaces the first.
  void Save(const std::string& name, const cv::Mat& image) override { saved[name] = image.clone(); }
  void Show(const std::string& window, const cv::Mat& image) override {
    shown[window] = image.clone();
  }
  void WaitEvents(int milliseconds) override { waits.push_back(milliseconds); }

  std::map<std::string, cv::Mat> saved, shown;
  std::vector<int> waits;

 private:
  bool enabled_;
};

// Two candidates of equal score, each with one point straight below it that only it sees.
VoteMaps TwoEqualCandidates(cv::Point a, cv::Point b) {
  VoteMaps maps(100, 480);
  // Both points stand in row 230, so a and b must differ in x to get a point each. Each candidate
  // then scores 0.3 * 230 = 69. The other's point is far outside the 5 degrees: from (80, 200) to
  // (20, 230) the direction is about 153, against an orientation of 90.
  for (const cv::Point& c : {a, b}) {
    maps.AddCandidate(c.x, c.y);
    maps.AddPoint(c.x, 230, 90.0f);
  }
  return maps;
}

TEST(VoteStageTest, TiesGoToTheSmallerRowThenTheSmallerColumn) {
  struct TieCase {
    cv::Point a, b, expected;
  };
  // In the first case the smaller row wins over a smaller column; in the second both rows are 200
  // and the column decides, although the winner is drawn last.
  for (const TieCase& c :
       {TieCase{{80, 200}, {20, 210}, {80, 200}}, TieCase{{80, 200}, {20, 200}, {20, 200}}}) {
    VoteStage vote;
    const Evidence evidence(TwoEqualCandidates(c.a, c.b));
    EXPECT_EQ(vote.Vote(evidence.stage), 1);
    EXPECT_EQ(vote.votedPoint, (VanishingPoint{c.expected.x, c.expected.y}))
        << "got (" << vote.votedPoint.x << ", " << vote.votedPoint.y << ")";
    // A lone score s is smoothed to s / 4 at its own pixel.
    EXPECT_FLOAT_EQ(vote.votedScore, ExpectedScore(0, 230) / 4);
  }
}

TEST(VoteStageTest, SmoothingIsAQuarterHalfQuarterWithTheBorderReplicated) {
  // At the left border a replicated border keeps 3/4 of the column weight (reflect-101 keeps 1/2).
  VoteMaps maps(100, 480);
  maps.AddCandidate(0, 100);
  maps.AddPoint(0, 200, 90.0f);
  VoteStage vote;
  const Evidence evidence(maps);
  vote.Vote(evidence.stage);
  EXPECT_EQ(vote.votedPoint, (VanishingPoint{0, 100}));
  // The raw score is 0.3 * 200 = 60. Across the columns the pixel keeps its own half plus the
  // quarter of its replicated neighbour, down the rows just its half: 60 * 0.75 * 0.5 = 22.5.
  EXPECT_FLOAT_EQ(vote.votedScore, ExpectedScore(0, 200) * 0.75f * 0.5f);
}

// Covers two ways to end without a score: a point with no candidate to support, and a candidate
// with no points.
TEST(VoteStageTest, WithoutScoredCandidatesThePointIsTheFirstPixel) {
  VoteMaps noCandidate(50, 40);
  noCandidate.AddPoint(20, 30, 90.0f);
  VoteMaps noSupport(50, 40);
  noSupport.AddCandidate(20, 10);
  for (const VoteMaps* maps : {&noCandidate, &noSupport}) {
    VoteStage vote;
    const Evidence evidence(*maps);
    EXPECT_EQ(vote.Vote(evidence.stage), 1);
    EXPECT_EQ(vote.votedPoint, (VanishingPoint{0, 0}));
    EXPECT_EQ(vote.votedScore, 0.0f);
  }
}

TEST(VoteStageTest, MissingMapsGiveTheFirstPixelQuietly) {
  LineEvidenceStage neverRun;
  VoteStage vote;
  EXPECT_EQ(vote.Vote(neverRun), 1);
  EXPECT_EQ(vote.votedPoint, (VanishingPoint{0, 0}));
}

TEST(VoteStageTest, ResetForgetsThePoint) {
  VoteStage vote;
  EXPECT_EQ(vote.votedPoint, (VanishingPoint{-1, -1}));
  const Evidence evidence(TwoEqualCandidates({80, 200}, {20, 210}));
  vote.Vote(evidence.stage);
  // Fatal, because a vote that left (-1, -1) behind would let the checks after Reset pass without
  // Reset doing anything.
  ASSERT_EQ(vote.votedPoint, (VanishingPoint{80, 200}));
  vote.Reset();
  EXPECT_EQ(vote.votedPoint, (VanishingPoint{-1, -1}));
  EXPECT_EQ(vote.votedScore, 0.0f);
}

TEST(VoteStageTest, InspectionShowsTheNormalisedScores) {
  RecordingInspection inspection(true);
  VoteStage vote(&inspection);
  const Evidence evidence(TwoEqualCandidates({80, 200}, {20, 210}));
  vote.Vote(evidence.stage);

  ASSERT_EQ(inspection.shown.count("Vote"), 1u);
  const cv::Mat& shown = inspection.shown["Vote"];
  EXPECT_EQ(shown.type(), CV_32FC1);
  double low, high;
  cv::minMaxLoc(shown, &low, &high);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 1.0);
  const cv::Mat& bitmap = inspection.saved["vote.bmp"];
  ASSERT_EQ(bitmap.type(), CV_8UC1);
  // at() takes the row first, so this is the winner at x = 80, y = 200, whose score is the maximum
  // and maps to 255.
  EXPECT_EQ(bitmap.at<uint8_t>(200, 80), 255);
  EXPECT_EQ(bitmap.at<uint8_t>(201, 80), 128) << "half of 255, rounded to nearest";
  // operator[] may insert an entry here; the reference held in bitmap stays valid, as std::map
  // does not move its elements.
  const cv::Mat& inverse = inspection.saved["vote inverse.bmp"];
  ASSERT_FALSE(inverse.empty());
  EXPECT_EQ(cv::countNonZero(inverse != 255 - bitmap), 0);
  EXPECT_EQ(inspection.waits, std::vector<int>{5});
}

TEST(VoteStageTest, AnAllZeroVoteIsShownBlack) {
  RecordingInspection inspection(true);
  VoteStage vote(&inspection);
  const Evidence evidence(VoteMaps(30, 20));
  vote.Vote(evidence.stage);
  ASSERT_EQ(inspection.shown.count("Vote"), 1u);
  // A NaN from dividing 0 by 0 also differs from 0, so it would be counted here.
  EXPECT_EQ(cv::countNonZero(inspection.shown["Vote"] != 0), 0) << "no division by zero";
  EXPECT_EQ(cv::countNonZero(inspection.saved["vote.bmp"]), 0);
  EXPECT_EQ(cv::countNonZero(inspection.saved["vote inverse.bmp"] != 255), 0);
}

// Uses the same maps as the enabled test, so the silence comes from Enabled() alone. Even the wait
// for window events must not happen.
TEST(VoteStageTest, DisabledInspectionGetsNothing) {
  RecordingInspection inspection(false);
  VoteStage vote(&inspection);
  const Evidence evidence(TwoEqualCandidates({80, 200}, {20, 210}));
  vote.Vote(evidence.stage);
  EXPECT_TRUE(inspection.shown.empty());
  EXPECT_TRUE(inspection.saved.empty());
  EXPECT_TRUE(inspection.waits.empty());
}

}  // namespace
}  // namespace trellon
