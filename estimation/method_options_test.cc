/*
 * Tests the settings table from its defaults through to its effect on an estimate. The first three
 * tests need only the options: they compare the defaults with a written list, the refusals with
 * their exact messages, and text assignments with what they store. The last one loads a rendered
 * scene and runs each method twice, with and without one changed setting. The defaults test walks
 * the whole table, so a setting added to the table also needs an entry in the list here.
 */
#include "estimation/method_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "estimation/still_run.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Every setting's default is the value its method was built and measured with; the edge method's
// are the specified ones (0.4 in single precision for Canny's low threshold).
TEST(MethodOptionsTest, DefaultsAreTheMethodsOwnValues) {
  // The values are compared exactly, so the f suffix matters: a single-precision 0.4 widens to
  // about 0.400000006, which does not equal the double 0.4. Values such as 0.5 or 22.5 are exact
  // in both precisions and need no suffix.
  const std::map<std::string, double> expected = {
      {"edges.smoothing_size", 5},
      {"edges.canny_high_per_mean", 1.66},
      {"edges.canny_low_per_high", 0.4f},
      {"edges.consistency_width", 4},
      {"edges.consistency_length", 10},
      {"edges.short_component_area", 15},
      {"edges.candidate_density", 2},
      {"edges.support_angle", 5},
      {"edges.weaker_side_weight", 0.7},
      {"edges.stronger_side_weight", 0.3},
      {"edges.detector_scale", 1},
      {"edges.detector_sigma_scale", 0.6},
      {"edges.detector_quant", 2},
      {"edges.detector_angle_tolerance", 22.5},
      {"edges.detector_nfa_threshold", 0},
      {"edges.detector_density", 0.7},
      {"texture.min_voter_confidence", 0.1f},
      {"texture.min_voter_slope", 10},
      {"texture.min_rise", 0.1f},
      {"surface.min_confidence", 0.15f},
      {"surface.min_spread_lightness", 8},
      {"surface.min_spread_chroma", 3},
      {"surface.min_spread_roughness", 2},
      {"surface.like_distance", 3},
      {"surface.min_base_share", 0.1f},
      {"surface.apex_fade", 0.5},
      {"fusion.agreement", 0.015f},
      {"fusion.agreed_texture_share", 0.65f},
      {"fusion.line_weight", 1},
      {"fusion.min_line_rise", 0.5},
      {"fusion.refine_line_score", 20},
      {"fusion.refine_line_weight", 0.5},
      {"fusion.surface_weight", 12},
  };
  const MethodOptions defaults;
  // Equal sizes, together with the name lookup in the loop, catch a setting missing from either
  // side.
  ASSERT_EQ(MethodSettings().size(), expected.size()) << "a setting without its default here";
  for (const MethodSetting& setting : MethodSettings()) {
    // An ASSERT, because at() below would throw for a name that is not in the map.
    ASSERT_EQ(expected.count(setting.name), 1u) << setting.name;
    EXPECT_EQ(setting.get(defaults), expected.at(setting.name)) << setting.name;
    // Each default has to lie in its own range, or assigning it by name would be refused.
    EXPECT_EQ(setting.Problem(setting.get(defaults)), "") << setting.name;
  }
  // A marker text, to show that a successful check leaves *why as it was.
  std::string why = "untouched";
  EXPECT_TRUE(defaults.IsValid(&why));
  EXPECT_EQ(why, "untouched");
  EXPECT_TRUE(defaults.IsValid(nullptr));
  EXPECT_TRUE(ChangedMethodSettings(defaults).empty());
}

TEST(MethodOptionsTest, IsValidNamesTheSettingAndWhatItAllows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The values try the different kinds of bound: 0 is refused where the lower end is open, as in
  // (0, 1], and 180 where the upper end is open, as in (0, 180). For the smoothing size, 4 is in
  // range but even, while 33 is odd but too large. The finite values are exact in single precision
  // too, so a stored value prints just as the given one does.
  const struct {
    const char* name;
    double value;
    const char* why;
  } cases[] = {
      {"edges.smoothing_size", 4, "must be an odd whole number in [1, 31], not 4"},
      {"edges.smoothing_size", 33, "must be an odd whole number in [1, 31], not 33"},
      {"edges.short_component_area", -1, "must be a whole number in [0, 100000], not -1"},
      {"edges.canny_low_per_high", 0, "must be in (0, 1], not 0"},
      {"edges.canny_high_per_mean", nan, "must be in (0, 20], not nan"},
      {"edges.support_angle", 90, "must be in [0.1, 45], not 90"},
      {"edges.weaker_side_weight", -0.5, "must be in [0, 1], not -0.5"},
      {"edges.detector_angle_tolerance", 180, "must be in (0, 180), not 180"},
      {"edges.detector_scale", std::numeric_limits<double>::infinity(),
       "must be in (0, 4], not inf"},
      {"texture.min_voter_confidence", 1, "must be in [0, 1), not 1"},
      {"texture.min_voter_slope", 90, "must be in [0, 89], not 90"},
      {"surface.like_distance", 0, "must be in (0, 100], not 0"},
      {"surface.min_base_share", 1.25, "must be in [0, 1], not 1.25"},
      {"fusion.agreement", 1.5, "must be in [0, 1], not 1.5"},
      {"fusion.surface_weight", -1, "must be in [0, 1000], not -1"},
  };
  for (const auto& c : cases) {
    const MethodSetting* setting = FindMethodSetting(c.name);
    // Stops the test here, since the pointer is used next.
    ASSERT_NE(setting, nullptr) << c.name;
    // Fresh defaults for each case, so the setting under test is the only one that can fail.
    MethodOptions options;
    setting->set(&options, c.value);  // as a caller of the C++ library may, unchecked
    std::string why;
    EXPECT_FALSE(options.IsValid(&why)) << c.name;
    EXPECT_EQ(why, std::string(c.name) + " " + c.why);
    // IsValid reads the value back from the struct while Problem gets it directly; both must give
    // the same text, so a user sees one message by either route.
    EXPECT_EQ(setting->Problem(c.value), why) << "the faces' check is IsValid's";
  }
  // Each part's own check names the setting within its part.
  EdgeOptions edges;
  // These checks bypass MethodOptions, so the message has no part name in front. PartValid relies
  // on that when it adds one.
  edges.smoothingSize = 4;
  std::string why;
  EXPECT_FALSE(edges.IsValid(&why));
  EXPECT_EQ(why, "smoothing_size must be an odd whole number in [1, 31], not 4");
  SurfaceOptions surface;
  surface.apexFade = 2;
  EXPECT_FALSE(surface.IsValid(&why));
  EXPECT_EQ(why, "apex_fade must be in [0, 1], not 2");
}

TEST(MethodOptionsTest, SettingsAreGivenAsNameEqualsValue) {
  // The refusals follow the order of the checks: no equals sign, an unknown name, text that is not
  // wholly a number, then the range. "nan" is a number to strtod, so the range refuses it. 7.5 is
  // refused before it is stored, so the message shows it as given, whereas 0.99999999 passes the
  // first check and is reported as the 1 it became in the field.
  const struct {
    const char* assignment;
    const char* why;  // empty: accepted
  } cases[] = {
      {"edges.support_angle=2.5", ""},
      {"edges.smoothing_size=7", ""},
      {"fusion.agreement=1e-2", ""},
      {"texture.min_rise", "\"texture.min_rise\" is no NAME=VALUE setting"},
      {"texture.minrise=1",
       "unknown setting \"texture.minrise\"; the texture settings are min_voter_confidence, "
       "min_voter_slope, min_rise"},
      {"colour.x=1",
       "unknown setting \"colour.x\"; a setting's name starts with edges., texture., surface. or "
       "fusion."},
      {"edges.support_angle=", "edges.support_angle needs a number, not \"\""},
      {"edges.support_angle=5x", "edges.support_angle needs a number, not \"5x\""},
      {"edges.support_angle=1e999", "edges.support_angle needs a number, not \"1e999\""},
      {"edges.support_angle=nan", "edges.support_angle must be in [0.1, 45], not nan"},
      {"edges.smoothing_size=7.5",
       "edges.smoothing_size must be an odd whole number in [1, 31], not 7.5"},
      // In single precision this is 1, the open bound.
      {"texture.min_voter_confidence=0.99999999",
       "texture.min_voter_confidence must be in [0, 1), not 1"},
  };
  for (const auto& c : cases) {
    MethodOptions options;
    std::string why;
    const bool set = ApplyMethodSetting(c.assignment, &options, &why);
    // The call should succeed exactly when the row expects no message.
    EXPECT_EQ(set, std::string(c.why).empty()) << c.assignment;
    if (!set) {
      EXPECT_EQ(why, c.why) << c.assignment;
      // Each case starts from the defaults, so an empty list of changes shows that the refused
      // assignment left the options alone.
      EXPECT_TRUE(ChangedMethodSettings(options).empty()) << c.assignment << " changed something";
    }
  }

  // Three assignments to one object, to show that they add up. The third gives the smoothing size
  // its default of 5, so only two settings are listed as changed.
  MethodOptions options;
  std::string why;
  ASSERT_TRUE(ApplyMethodSetting("edges.support_angle=2.5", &options, &why)) << why;
  ASSERT_TRUE(ApplyMethodSetting("fusion.agreement=0.05", &options, &why)) << why;
  ASSERT_TRUE(ApplyMethodSetting("edges.smoothing_size=5", &options, &why)) << why;  // default
  EXPECT_EQ(options.edges.supportAngle, 2.5f);
  // The field holds the single-precision value nearest to 0.05, yet the listing below must print
  // 0.05, the shortest text that reads back the same, and not the digits of the widened double.
  EXPECT_EQ(options.fusion.agreement, 0.05f);
  EXPECT_EQ(ChangedMethodSettings(options),
            (std::vector<std::string>{"edges.support_angle=2.5", "fusion.agreement=0.05"}));
}

// Each method reads its own part: one changed setting moves its estimate on a rendered walkway.
TEST(MethodOptionsTest, AChangedSettingChangesTheMethodsEstimate) {
  // IMREAD_COLOR gives 8-bit BGR, the form the estimators take. imread reports a failure by an
  // empty picture, hence the assertion that follows.
  const cv::Mat picture =
      cv::imread(testing::ScenePicture(testing::kDemoScenes, 0).string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(picture.empty());
  // Each call builds its own options and runner, so nothing carries over from the run before. An
  // empty assignment means the defaults.
  const auto estimate = [&](EstimationMethod method, const std::string& assignment) {
    MethodOptions options;
    std::string why;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this lambda
    // has to return the run.
    EXPECT_TRUE(assignment.empty() || ApplyMethodSetting(assignment, &options, &why)) << why;
    StillRunner runner(nullptr, method, options);
    StillRunResult run;
    EXPECT_TRUE(runner.RunImage(picture, &run));
    return run;
  };
  // One case for each method, each changing a setting of the part named after it; the fused method
  // reads all four parts and is tried with one of the fusion part.
  const struct {
    EstimationMethod method;
    const char* assignment;
  } cases[] = {
      {EstimationMethod::kEdges, "edges.canny_high_per_mean=2.5"},
      {EstimationMethod::kTexture, "texture.min_voter_slope=30"},
      {EstimationMethod::kSurface, "surface.like_distance=1.5"},
      {EstimationMethod::kFused, "fusion.agreement=0"},
  };
  for (const auto& c : cases) {
    const StillRunResult before = estimate(c.method, "");
    const StillRunResult after = estimate(c.method, c.assignment);
    // A difference in any of the three is enough: points are whole pixels, so a small shift can
    // round away while the score still shows it.
    EXPECT_TRUE(before.estimate.point != after.estimate.point ||
                before.estimate.score != after.estimate.score || before.source != after.source)
        << c.assignment << " changed nothing: (" << after.estimate.point.x << ", "
        << after.estimate.point.y << ") " << after.estimate.score << " " << after.source;
  }
}

}  // namespace
}  // namespace trellon
