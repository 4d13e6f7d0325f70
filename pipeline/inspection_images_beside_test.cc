// The segment detector and the Hough drawing made beside the rest of Process give the same
// estimates, the same segment image and every inspection bitmap the same, picture after picture,
// with the debug switch on and off.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "pipeline/debug_switch.h"
#include "pipeline/vanishing_point_estimator.h"
#include "testing/bitmap_record.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

using testing::BitmapRecord;

TEST(InspectionImagesBesideTest, EverythingAsWhenMadeInLine) {
  const int debugBefore = g_bDebug;
  for (const int debug : {1, 0}) {
    g_bDebug = debug;
    BitmapRecord inLineRecord, besideRecord;
    VanishingPointEstimator inLine(&inLineRecord), beside(&besideRecord);
    beside.lineEvidenceStage->inspectionImagesBeside = true;
    // Several sizes, and pictures with many segments and with few, one after another through the
    // same estimators, so that a picture's images could leak into the next one's.
    for (const char* set : {testing::kDemoScenes, testing::kSmallScenes, testing::kLargeScenes,
                            testing::kFewSegmentScenes, testing::kDemoScenes}) {
      for (size_t index = 0; index < 3; ++index) {
        const std::string path = testing::ScenePicture(set, index).string();
        const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
        ASSERT_FALSE(picture.empty()) << path;
        inLine.Process(picture);
        beside.Process(picture);
        const std::string what = path + ", debug " + std::to_string(debug);
        EXPECT_EQ(beside.result().point, inLine.result().point) << what;
        EXPECT_EQ(beside.result().score, inLine.result().score) << what;
        EXPECT_EQ(beside.result().found, inLine.result().found) << what;
        const cv::Mat& segments = beside.lineEvidenceStage->segmentImage;
        ASSERT_EQ(segments.size(), picture.size()) << what;
        EXPECT_EQ(cv::norm(segments, inLine.lineEvidenceStage->segmentImage.image(), cv::NORM_INF),
                  0)
            << what;
      }
    }
    ASSERT_EQ(besideRecord.versions.size(), inLineRecord.versions.size()) << "debug " << debug;
    for (const auto& [name, versions] : inLineRecord.versions) {
      EXPECT_TRUE(besideRecord.versions[name] == versions) << name << ", debug " << debug;
    }
    for (const char* name : {"LSD.bmp", "LSD black.bmp", "Filtered LSD black.bmp", "Hough.bmp"}) {
      EXPECT_EQ(besideRecord.versions[name].size(), 15u) << name << ": one for each picture";
    }
  }
  g_bDebug = debugBefore;
}

}  // namespace
}  // namespace trellon
