// The segment detector and the Hough drawing made beside the rest of Process, waited for after the
// vote or finished later, give the same estimates, the same segment image and every inspection
// bitmap the same, picture after picture, with the debug switch on and off.
#include <gtest/gtest.h>

#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "pipeline/vanishing_point_estimator.h"
#include "testing/bitmap_record.h"
#include "testing/test_scenes.h"

namespace trellon {
namespace {

using testing::BitmapRecord;

bool SameImage(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(InspectionImagesBesideTest, EverythingAsWhenMadeInLine) {
  for (const bool debug : {true, false}) {
    BitmapRecord inLineRecord, besideRecord, laterRecord;
    for (BitmapRecord* record : {&inLineRecord, &besideRecord, &laterRecord}) {
      record->SetDebug(debug);
    }
    VanishingPointEstimator inLine(&inLineRecord), beside(&besideRecord);
    beside.lineEvidenceStage->inspectionImagesBeside = true;
    auto later = std::make_unique<VanishingPointEstimator>(&laterRecord);
    later->lineEvidenceStage->inspectionImagesBeside = true;
    later->finishInspectionImagesLater = true;
    int pictures = 0;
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
        later->Process(picture);
        const std::string what = path + ", debug " + std::to_string(debug);
        for (const VanishingPointEstimator* other : {&beside, later.get()}) {
          EXPECT_EQ(other->result().point, inLine.result().point) << what;
          EXPECT_EQ(other->result().score, inLine.result().score) << what;
          EXPECT_EQ(other->result().found, inLine.result().found) << what;
        }
        const cv::Mat& segments = inLine.lineEvidenceStage->segmentImage;
        ASSERT_EQ(segments.size(), picture.size()) << what;
        EXPECT_TRUE(SameImage(beside.lineEvidenceStage->segmentImage, segments)) << what;
        // Every other picture the next Process finishes the images instead.
        if (++pictures % 2 == 0) {
          later->FinishInspectionImages();
          EXPECT_TRUE(SameImage(later->lineEvidenceStage->segmentImage, segments)) << what;
        }
      }
    }
    later.reset();  // finishes the last picture's images
    for (BitmapRecord* record : {&besideRecord, &laterRecord}) {
      ASSERT_EQ(record->versions.size(), inLineRecord.versions.size()) << "debug " << debug;
      for (const auto& [name, versions] : inLineRecord.versions) {
        EXPECT_TRUE(record->versions[name] == versions) << name << ", debug " << debug;
      }
      for (const char* name : {"LSD.bmp", "LSD black.bmp", "Filtered LSD black.bmp", "Hough.bmp"}) {
        EXPECT_EQ(record->versions[name].size(), 15u) << name << ": one for each picture";
      }
    }
  }
}

}  // namespace
}  // namespace trellon
