#include "estimation/fused_estimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "estimation/fusion.h"
#include "estimation/line_crossing.h"
#include "evaluation/ground_truth.h"
#include "testing/real_pictures.h"
#include "tools/scene_layout.h"
#include "tools/scene_renderer.h"

namespace trellon {
namespace {

// 180 divided by pi: multiplying turns radians into degrees, dividing turns them back.
constexpr float kDegreesPerRadian = 57.2957795f;

// A texture score map (above chance) of one bump of `height` at working point `peak`.
cv::Mat TextureBump(cv::Point2f peak, float height) {
  cv::Mat score(kTextureGridRows, kTextureGridColumns, CV_32F);
  for (int r = 0; r < score.rows; ++r) {
    for (int c = 0; c < score.cols; ++c) {
      const cv::Point2f d = TextureCandidate(c, r) - peak;
      // A Gaussian with a standard deviation of 8 pixels: a bump of height 30 has fallen to about
      // 18 at 8 pixels from its peak.
      score.at<float>(r, c) = height * std::exp(-(d.x * d.x + d.y * d.y) / (2 * 8.0f * 8.0f));
    }
  }
  return score;
}

// Long-line pixels of `count` lines rising from the bottom of a 320x240 picture toward `meet`,
// stopping 30 pixels short of it, with their directions.
EdgeEvidence LinesToward(cv::Point2f meet, int count) {
  EdgeEvidence edges;
  edges.found = true;
  edges.point = meet;
  edges.longLine = cv::Mat(240, 320, CV_8U, cv::Scalar(0));
  edges.orientation = cv::Mat(240, 320, CV_32F, cv::Scalar(0));
  for (int i = 0; i < count; ++i) {
    // The feet are spread over x from 20 to 300, 40 pixels apart for 8 lines. The max keeps a
    // single line from dividing by zero and puts its foot at x = 20. A count of 0 leaves both maps
    // blank.
    const cv::Point2f foot(20.0f + 280.0f * i / std::max(1, count - 1), 235.0f);
    const cv::Point2f way = (meet - foot) / static_cast<float>(cv::norm(meet - foot));
    // y grows downwards, so a rising line has a negative angle. Adding 180 gives the same
    // undirected line within 0..180: straight up is -90 and becomes 90.
    float direction = std::atan2(way.y, way.x) * kDegreesPerRadian;
    if (direction < 0) direction += 180.0f;
    // Steps of half a pixel leave no gaps after rounding.
    for (float t = 0; t < cv::norm(meet - foot) - 30; t += 0.5f) {
      const cv::Point p(cvRound(foot.x + t * way.x), cvRound(foot.y + t * way.y));
      edges.longLine.at<uchar>(p) = 255;
      edges.orientation.at<float>(p) = direction;
    }
  }
  return edges;
}

// Adds `count` strokes 12 pixels long, of directions spread evenly over 0..180 degrees, scattered
// over the lower two thirds of the picture: lines that meet nowhere in particular.
void AddScatteredStrokes(int count, EdgeEvidence* edges) {
  // A fixed seed scatters the strokes the same way on every run.
  cv::RNG rng(7);
  for (int i = 0; i < count; ++i) {
    const float direction = 180.0f * i / count;
    const cv::Point2f way(std::cos(direction / kDegreesPerRadian),
                          std::sin(direction / kDegreesPerRadian));
    // These ranges keep each 12-pixel stroke inside the picture without a bounds check: x stays
    // within about 8 to 312, and y, which never decreases for directions below 180, ends at 237 or
    // less.
    const cv::Point2f start(rng.uniform(20.0f, 300.0f), rng.uniform(80.0f, 225.0f));
    for (float t = 0; t < 12; t += 0.5f) {
      const cv::Point p(cvRound(start.x + t * way.x), cvRound(start.y + t * way.y));
      // Where a stroke crosses a line, its direction replaces the line's there.
      edges->longLine.at<uchar>(p) = 255;
      edges->orientation.at<float>(p) = direction;
    }
  }
}

TEST(FusionRuleTest, ChoosesFromWhatEachMethodFound) {
  const cv::Size size(320, 240);  // diagonal 400: the agreement of it is 6 pixels
  const cv::Point2f t(160, 100), near(163, 102), far(60, 40);
  struct Case {
    const char* name;
    bool textureFound, edgesFound;
    cv::Point2f edgesPoint;
    bool found;
    FusedSource source;
    cv::Point2f point;
  } const cases[] = {
      {"neither found", false, false, near, false, FusedSource::kNone, cv::Point2f(0, 0)},
      {"only the edges", false, true, far, true, FusedSource::kEdges, far},
      {"only the texture", true, false, far, true, FusedSource::kTexture, t},
      {"both agree: their mean", true, true, near, true, FusedSource::kBoth,
       FusionOptions().agreedTextureShare * t + (1 - FusionOptions().agreedTextureShare) * near},
      // Far apart, and no line evidence to rise above chance: the texture holds.
      {"both disagree, no lines", true, true, far, true, FusedSource::kTexture, t},
  };
  FusionRule rule;
  // Showing the maps makes the line evidence of agreeing points too, and changes no point.
  for (const bool keepMaps : {false, true}) {
    rule.KeepMaps(keepMaps);
    for (const Case& c : cases) {
      TextureEvidence texture;
      texture.estimate.found = c.textureFound;
      texture.estimate.point = t;
      texture.score = TextureBump(t, 30);
      EdgeEvidence edges;
      edges.found = c.edgesFound;
      edges.point = c.edgesPoint;
      const FusedEstimate fused = rule.Fuse(texture, edges, size);
      EXPECT_EQ(fused.found, c.found) << c.name;
      EXPECT_EQ(fused.source, c.source) << c.name;
      EXPECT_LT(cv::norm(fused.point - c.point), 1e-4) << c.name << ": " << fused.point;
      EXPECT_STREQ(FusedSourceName(fused.source),
                   c.source == FusedSource::kNone ? "" : FusedSourceName(c.source));
      EXPECT_EQ(rule.jointScore().empty(), !keepMaps || !c.textureFound || !c.edgesFound) << c.name;
    }
  }
}

// A surface found at picture point `apex` of a 320x240 picture: its apex score 1 there, falling
// off over `spread` working pixels of the surface's grid.
SurfaceEvidence SurfaceAt(cv::Point2f apex, float confidence, float spread = 3) {
  SurfaceEvidence surface;
  surface.estimate.found = true;
  surface.estimate.point = apex;
  surface.estimate.confidence = confidence;
  const cv::Point2f working = SurfaceEstimator::WorkingPoint(apex, cv::Size(320, 240));
  surface.apexScore = cv::Mat(kSurfaceApexRows, kSurfaceApexColumns, CV_32F);
  for (int r = 0; r < kSurfaceApexRows; ++r) {
    for (int c = 0; c < kSurfaceApexColumns; ++c) {
      const cv::Point2f d = SurfaceApex(c, r) - working;
      surface.apexScore.at<float>(r, c) =
          std::exp(-(d.x * d.x + d.y * d.y) / (2 * spread * spread));
    }
  }
  return surface;
}

// The surface's point competes with the point the two other methods' rule kept, on the joint
// score with the surface's term: a clear walkway outweighs a texture that points elsewhere; a
// surface at the least confidence, one that agrees with the kept point or one that also supports
// the kept point changes nothing.
TEST(FusionRuleTest, AClearSurfaceJoinsTheJointScore) {
  const cv::Size size(320, 240);
  const cv::Point2f texturePoint(100, 90), surfacePoint(200, 70), near(203, 72);
  const struct {
    const char* name;
    bool textureFound;
    SurfaceEvidence surface;
    FusedSource source;
    cv::Point2f point;
    bool compared;  // the two points were scored (an agreeing surface point is not)
  } cases[] = {
      {"a clear surface elsewhere", true, SurfaceAt(surfacePoint, 0.6f), FusedSource::kSurface,
       surfacePoint, true},
      {"a surface at the least confidence", true, SurfaceAt(surfacePoint, kMinSurfaceConfidence),
       FusedSource::kTexture, texturePoint, true},
      {"a faint surface", true, SurfaceAt(surfacePoint, kMinSurfaceConfidence + 0.01f),
       FusedSource::kTexture, texturePoint, true},
      {"a surface near the texture point", true, SurfaceAt(texturePoint + cv::Point2f(3, 2), 0.6f),
       FusedSource::kTexture, texturePoint, false},
      // Its triangles with an apex at the texture point hold the surface as well.
      {"a surface that supports the texture point too", true, SurfaceAt(surfacePoint, 0.6f, 60),
       FusedSource::kTexture, texturePoint, true},
      {"the surface alone", false, SurfaceAt(near, 0.3f), FusedSource::kSurface, near, false},
  };
  FusionRule rule;
  for (const auto& c : cases) {
    TextureEvidence texture;
    texture.estimate.found = c.textureFound;
    texture.estimate.point = texturePoint;
    texture.score = TextureBump(texturePoint, 30);
    EdgeEvidence edges;
    const FusedEstimate fused = rule.Fuse(texture, edges, size, &c.surface);
    EXPECT_TRUE(fused.found) << c.name;
    EXPECT_EQ(fused.source, c.source) << c.name;
    EXPECT_LT(cv::norm(fused.point - c.point), 1e-4) << c.name << ": " << fused.point;
    EXPECT_EQ(fused.jointAtSurface != 0, c.compared) << c.name;
    // Without the surface, or with one not found, the two methods' rule alone.
    const SurfaceEvidence lost = [&] {
      SurfaceEvidence copy = c.surface;
      copy.estimate.found = false;
      return copy;
    }();
    for (const SurfaceEvidence* none : {static_cast<const SurfaceEvidence*>(nullptr), &lost}) {
      const FusedEstimate alone = rule.Fuse(texture, edges, size, none);
      EXPECT_EQ(alone.found, c.textureFound) << c.name;
      EXPECT_EQ(alone.point, c.textureFound ? texturePoint : cv::Point2f()) << c.name;
    }
  }
  EXPECT_STREQ(FusedSourceName(FusedSource::kSurface), "surface");
}

TEST(FusionRuleTest, TheJointScoreOfTextureAndLinesDecides) {
  const cv::Size size(320, 240);
  const cv::Point2f texturePoint(100, 90), edgePoint(230, 60);
  const struct {
    const char* name;
    float textureHeight;
    int lines, strokes;
    FusedSource source;
  } cases[] = {
      {"many lines, a faint texture: the edges", 5, 8, 0, FusedSource::kEdges},
      {"a strong texture outweighs the lines", 400, 8, 0, FusedSource::kTexture},
      {"one line does not outvote a texture", 30, 1, 0, FusedSource::kTexture},
      {"no lines: the texture", 5, 0, 0, FusedSource::kTexture},
      // The lines outscore the faint texture, but hardly rise above what the strokes around them
      // give by chance: their crossing is no convergence of the picture.
      {"lines lost among strokes: the texture", 5, 8, 600, FusedSource::kTexture},
  };
  FusionRule rule;
  rule.KeepMaps(true);
  for (const auto& c : cases) {
    TextureEvidence texture;
    texture.estimate.found = true;
    texture.estimate.point = texturePoint;
    texture.score = TextureBump(texturePoint, c.textureHeight);
    EdgeEvidence edges = LinesToward(edgePoint, c.lines);
    AddScatteredStrokes(c.strokes, &edges);
    const FusedEstimate fused = rule.Fuse(texture, edges, size);
    EXPECT_EQ(fused.source, c.source)
        << c.name << ": joint " << fused.jointAtEdges << " at the edges, " << fused.jointAtTexture
        << " at the texture, lines rising " << fused.lineRiseAtEdges;
    const bool risen = fused.lineRiseAtEdges >= FusionOptions().minLineRise;
    EXPECT_EQ(fused.jointAtEdges > fused.jointAtTexture && risen, c.source == FusedSource::kEdges)
        << c.name;
    if (c.strokes > 0) {
      EXPECT_GT(fused.jointAtEdges, fused.jointAtTexture) << c.name;
      EXPECT_FALSE(risen) << c.name << ": " << fused.lineRiseAtEdges;
    } else if (c.lines > 1) {
      EXPECT_TRUE(risen) << c.name << ": " << fused.lineRiseAtEdges;
    }
    // The maps shown to the user: the lines never below 0, the joint the sum.
    double lowest = 0;
    cv::minMaxLoc(rule.lineScore(), &lowest);
    EXPECT_GE(lowest, 0.0) << c.name;
    EXPECT_LT(cv::norm(rule.jointScore(),
                       texture.score + FusionOptions().lineWeight * rule.lineScore(), cv::NORM_INF),
              1e-3);
    // The choice, made on the cells around the two points, reads the shown map.
    EXPECT_NEAR(fused.jointAtEdges, ScoreAt(rule.jointScore(), edgePoint),
                1e-3 * (1 + fused.jointAtEdges));
    EXPECT_NEAR(fused.jointAtTexture, ScoreAt(rule.jointScore(), texturePoint),
                1e-3 * (1 + fused.jointAtTexture));
  }
}

TEST(FusionRuleTest, StrongLinesNearTheTexturePointRefineIt) {
  const cv::Size size(320, 240);
  const cv::Point2f texturePoint(150, 80), crossing(158, 74);
  // Texture voters all aiming at the texture point, refined there.
  std::vector<TextureVoter> voters;
  for (int y = 100; y < 236; y += 4) {
    for (int x = 10; x < 310; x += 4) {
      float direction = std::atan2(texturePoint.y - y, texturePoint.x - x) * kDegreesPerRadian;
      if (direction < 0) direction += 180.0f;
      voters.push_back({x + 0.5f, y + 0.5f, direction, 0.02f});
    }
  }
  const struct {
    const char* name;
    int lines;
    bool refined;
  } cases[] = {{"many lines cross nearby: refined", 12, true}, {"no lines: kept", 0, false}};
  FusionRule rule;
  for (const auto& c : cases) {
    TexturePeakRefinement refinement;
    TextureEvidence texture;
    texture.estimate.found = true;
    texture.estimate.point = refinement.Refine(voters, texturePoint);
    texture.score = TextureBump(texturePoint, 100);
    texture.refinement = &refinement;
    EdgeEvidence edges = LinesToward(crossing, c.lines);
    edges.found = true;
    edges.point = cv::Point2f(40, 30);  // far, and no line aims there
    const FusedEstimate fused = rule.Fuse(texture, edges, size);
    EXPECT_EQ(fused.source, FusedSource::kTexture) << c.name;
    EXPECT_EQ(fused.refined, c.refined) << c.name << ": lines " << fused.lineAtTexture;
    EXPECT_EQ(fused.lineAtTexture > FusionOptions().refineLineScore, c.refined) << c.name;
    if (c.refined) {
      EXPECT_LT(cv::norm(fused.point - crossing), cv::norm(texture.estimate.point - crossing) - 2)
          << c.name << ": " << fused.point << " from " << texture.estimate.point;
    } else {
      EXPECT_EQ(fused.point, texture.estimate.point) << c.name;
    }
  }
}

TEST(FusedEstimatorTest, RenderedWalkwaysLieNearTheirVanishingPoint) {
  FusedEstimator estimator;
  double sum = 0, edgesSum = 0, textureSum = 0;
  int crossed = 0;
  const int count = 8;
  for (int i = 0; i < count; ++i) {
    const scenes::SceneLayout layout = scenes::RandomSceneLayout(11, i, 320, 240);
    const cv::Point2d truth = layout.VanishingPoint();
    const FusedResult result = estimator.Estimate(scenes::RenderScene(layout));
    ASSERT_TRUE(result.fused.found) << "scene " << i;
    const double error =
        std::hypot(result.fused.point.x - truth.x, result.fused.point.y - truth.y) / 400.0;
    EXPECT_LE(error, 0.03) << "scene " << i;
    sum += error;
    // The fused point is the one its source names, or the crossing of the lines near it.
    cv::Point2f chosen = result.texture.point;
    switch (result.fused.source) {
      case FusedSource::kEdges:
        chosen = result.edgesPoint;
        break;
      case FusedSource::kBoth:
        chosen = FusionOptions().agreedTextureShare * result.texture.point +
                 (1 - FusionOptions().agreedTextureShare) * result.edgesPoint;
        break;
      case FusedSource::kSurface:
        chosen = result.surface.point;
        break;
      default:
        EXPECT_EQ(result.fused.source, FusedSource::kTexture);
        if (result.fused.refined) chosen = result.fused.point;
    }
    if (result.fused.crossed) {
      EXPECT_LE(cv::norm(result.fused.point - chosen), kCrossingMostMove * 400 + 1e-3);
    } else {
      EXPECT_LT(cv::norm(result.fused.point - chosen), 1e-3);
    }
    crossed += result.fused.crossed;
    edgesSum += std::hypot(result.edgesPoint.x - truth.x, result.edgesPoint.y - truth.y) / 400.0;
    textureSum +=
        std::hypot(result.texture.point.x - truth.x, result.texture.point.y - truth.y) / 400.0;
  }
  // The crossing sharpens most of these clean walkways: fused lies nearer than either method.
  EXPECT_GE(crossed, count / 2);
  EXPECT_LT(sum, std::min(edgesSum, textureSum));
  EXPECT_LE(sum / count, 0.01);
}

TEST(FusedEstimatorTest, AFeaturelessPictureGivesNoEstimate) {
  FusedEstimator estimator;
  // The plain picture goes through both methods, which must find nothing in it; the empty one is
  // turned away before either runs. One estimator takes both in turn.
  for (const cv::Mat& picture : {cv::Mat(240, 320, CV_8UC3, cv::Scalar(90, 120, 150)), cv::Mat()}) {
    const FusedResult result = estimator.Estimate(picture);
    EXPECT_FALSE(result.edgesFound);
    EXPECT_FALSE(result.texture.found);
    EXPECT_FALSE(result.fused.found);
    EXPECT_EQ(result.fused.point, cv::Point2f(0, 0));
  }
}

// The opt-in real pictures (for road320: texture 0.041, fused 0.041, edge method 0.21 measured).
TEST(FusedEstimatorTest, RealRoadsLieNearTheirVanishingPoint) {
  const auto folder = testing::RealPictureFolder();
  if (!folder) GTEST_SKIP() << testing::kRealPicturesNotRun;
  FusedEstimator estimator;
  double textureSum = 0, fusedSum = 0;
  int count = 0;
  for (const auto& path : testing::RealPictures(*folder)) {
    int x = 0, y = 0;
    // Pictures without a readable ground truth are passed over before they are loaded and do not
    // enter the count.
    if (!ReadGroundTruth(path.string(), &x, &y)) continue;
    const cv::Mat picture = cv::imread(path.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(picture.empty()) << path;
    const FusedResult result = estimator.Estimate(picture);
    // Real pictures may differ in size, so each error is divided by its own picture's diagonal.
    const double diagonal = std::hypot(picture.cols, picture.rows);
    const cv::Point2f truth(static_cast<float>(x), static_cast<float>(y));
    textureSum += cv::norm(result.texture.point - truth) / diagonal;
    fusedSum += cv::norm(result.fused.point - truth) / diagonal;
    ++count;
  }
  // Stops the test before the divisions below when nothing was measured, so an unlabelled folder
  // fails instead of dividing by zero.
  ASSERT_GT(count, 0) << "no labelled pictures in " << *folder;
  EXPECT_LE(textureSum / count, 0.05);
  EXPECT_LE(fusedSum / count, 0.05);
}

}  // namespace
}  // namespace trellon
