/*
 * Runs each method on one demo picture, with debug output on and off, and compares the window and
 * bitmap names it produced with the method's rows in the view table. A recorder takes the place of
 * a real inspection and keeps names only. Each run gets a fresh recorder and fresh estimators, so
 * no name carries over into the next case.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <set>
#include <string>

#include "estimation/method_estimator.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

// Records the names of what is saved and shown.
class NameRecorder : public Inspection {
 public:
  // Enabled in both cases, so that the debug setting alone makes the difference.
  bool Enabled() const override { return true; }
  void Save(const std::string& name, const cv::Mat& /*image*/) override { saved.insert(name); }
  void Show(const std::string& window, const cv::Mat& /*image*/) override { shown.insert(window); }
  std::set<std::string> saved, shown;
};

// Each method shows the views its row lists and no other, window and bitmap alike; with debug
// output off, none.
TEST(MethodViewsTest, EachMethodShowsTheViewsOfItsRow) {
  const cv::Mat picture =
      cv::imread(testing::ScenePicture(testing::kDemoScenes, 0).string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(picture.empty());
  for (int i = 0; i < kMethodCount; ++i) {
    const EstimationMethod method = MethodAt(i);
    SCOPED_TRACE(MethodName(method));
    for (const bool debug : {true, false}) {
      NameRecorder recorder;
      recorder.SetDebug(debug);
      VanishingPointEstimator edges(&recorder);
      MethodEstimator estimator(&edges, &recorder, method);
      estimator.Estimate(picture);
      std::set<std::string> windows, bitmaps, expectedWindows, expectedBitmaps;
      // Names outside kMethodViews are dropped here, but a view of another method is kept and
      // fails the comparison below.
      for (const MethodView& view : kMethodViews) {
        if (recorder.shown.count(view.window) > 0) windows.insert(view.window);
        if (recorder.saved.count(view.bitmap) > 0) bitmaps.insert(view.bitmap);
      }
      if (debug) {
        for (const MethodView& view : MethodViews(method)) {
          expectedWindows.insert(view.window);
          expectedBitmaps.insert(view.bitmap);
        }
      }
      EXPECT_EQ(windows, expectedWindows) << "debug " << debug;
      EXPECT_EQ(bitmaps, expectedBitmaps) << "debug " << debug;
    }
  }
}

}  // namespace
}  // namespace trellon
