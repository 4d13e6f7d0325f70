/*
 * Finds line segments in a gray picture and draws them into up to three images, chosen by length.
 * DetectSegments hands each detected segment to DrawSegment, which rounds its ends, stops as soon
 * as the segment is too short for the next image, and asks SegmentColour for the class colour.
 * SaveSegmentBitmaps comes afterwards and takes an empty full map to mean that no maps were made.
 * DetectAndDrawSegments chains the two and asks for maps only when the inspection is enabled.
 */
#include "pipeline/segment_extraction.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "lsd/detector.h"
#include "pipeline/angles.h"

namespace trellon {

namespace {

// Segments of at least this length (pixels) reach the filtered map, and from the second one on
// they are coloured by orientation.
constexpr float kFilteredLength = 20.0f;
constexpr float kColouredLength = 35.0f;
// Orientation classes, degrees folded into [0, 180), bounds inclusive.
constexpr float kHorizontalBelow = 25.0f;
constexpr float kHorizontalAbove = 165.0f;
constexpr float kVerticalFrom = 80.0f;
constexpr float kVerticalTo = 110.0f;

const cv::Scalar kYellow(0, 255, 255);
const cv::Scalar kRed(0, 0, 255);
const cv::Scalar kGreen(0, 255, 0);

}  // namespace

cv::Scalar SegmentColour(float degrees) {
  // The horizontal class wraps through 0, hence the "or": 10 and 170 degrees are both yellow,
  // while 50 is green.
  if (degrees <= kHorizontalBelow || degrees >= kHorizontalAbove) return kYellow;
  if (degrees >= kVerticalFrom && degrees <= kVerticalTo) return kRed;
  return kGreen;
}

void DrawSegment(const LineSegment& segment, cv::Mat* colour, cv::Mat* full_map,
                 cv::Mat* filtered_map) {
  // Narrowing to float comes before rounding and can change the result: 10.50000001 becomes 10.5
  // and rounds to 10, where the double would give 11.
  const cv::Point p1(static_cast<int>(std::lrint(static_cast<float>(segment.x1))),
                     static_cast<int>(std::lrint(static_cast<float>(segment.y1))));
  const cv::Point p2(static_cast<int>(std::lrint(static_cast<float>(segment.x2))),
                     static_cast<int>(std::lrint(static_cast<float>(segment.y2))));
  if (full_map != nullptr) cv::line(*full_map, p1, p2, cv::Scalar(255), 1, cv::LINE_8, 0);

  // Length is measured between the rounded ends, so a segment from x 10.4 to 29.6 counts as 20
  // pixels, not 19.2, and reaches the filtered map.
  const float dx = static_cast<float>(p2.x - p1.x);
  const float dy = static_cast<float>(p2.y - p1.y);
  const float length = std::sqrt(dx * dx + dy * dy);
  float degrees = 0.0f;
  if (p1 != p2) {
    degrees = std::atan2(dy, dx) * kDegreesPerRadian;
    // Adding 360 here and taking off 180 below makes the direction irrelevant: straight up is -90,
    // then 270, then 90, the same red as straight down.
    if (degrees < 0.0f) degrees += 360.0f;
  }
  if (length < kFilteredLength) return;
  if (filtered_map != nullptr) cv::line(*filtered_map, p1, p2, cv::Scalar(255), 1, cv::LINE_8, 0);
  if (length < kColouredLength) return;
  if (degrees >= 180.0f) degrees -= 180.0f;
  cv::line(*colour, p1, p2, SegmentColour(degrees), 2, cv::LINE_8, 0);
}

void DetectSegments(const cv::Mat& gray, cv::Mat* colour, SegmentBitmaps* bitmaps,
                    const EdgeOptions& options) {
  if (gray.empty()) return;
  CV_Assert(gray.type() == CV_8UC1 && colour->type() == CV_8UC3 && colour->size() == gray.size());

  cv::Mat input;  // freshly allocated, so rows are contiguous as the detector expects
  gray.convertTo(input, CV_64F, 1.0, 0.0);
  int count = 0;
  // By default no resampling, 22.5 degree tolerance, every rectangle with fewer than one false
  // alarm expected.
  LineSegment* segments = detect_line_segments(
      input.cols, input.rows, input.ptr<double>(), options.detectorScale,
      options.detectorSigmaScale, options.detectorQuant, options.detectorAngleTolerance,
      options.detectorNfaThreshold, options.detectorDensity, &count);

  cv::Mat full_map, filtered_map;
  if (bitmaps != nullptr) {
    full_map = cv::Mat::zeros(gray.size(), CV_64F);
    filtered_map = cv::Mat::zeros(gray.size(), CV_8U);
  }
  for (int i = 0; i < count; i++) {
    DrawSegment(segments[i], colour, bitmaps != nullptr ? &full_map : nullptr,
                bitmaps != nullptr ? &filtered_map : nullptr);
  }
  // The loop above is the last reader of the detector's array; nothing below may use `segments`.
  free_line_segments(segments);
  if (bitmaps == nullptr) return;
  // The full map holds only 0 and 255; the bitmap shows black segments on white, in 8 bits.
  full_map.convertTo(bitmaps->fullMap, CV_8U, -1.0, 255.0);
  cv::bitwise_not(filtered_map, bitmaps->filteredMap);
}

void SaveSegmentBitmaps(const cv::Mat& colour, const SegmentBitmaps& bitmaps,
                        Inspection* inspection) {
  const bool maps = inspection->Enabled() && !bitmaps.fullMap.empty();
  if (maps) {
    inspection->Save("LSD.bmp", colour);
    inspection->Save("LSD black.bmp", bitmaps.fullMap);
  }
  // Called whether or not maps were saved, between the second and the third bitmap when they are.
  inspection->WaitEvents(kSegmentWindowWaitMs);
  if (maps) inspection->Save("Filtered LSD black.bmp", bitmaps.filteredMap);
}

int DetectAndDrawSegments(const cv::Mat& gray, cv::Mat* colour, Inspection* inspection,
                          const EdgeOptions& options) {
  if (gray.empty()) return 1;
  if (inspection == nullptr) inspection = &NoInspection();
  SegmentBitmaps bitmaps;
  DetectSegments(gray, colour, inspection->Enabled() ? &bitmaps : nullptr, options);
  SaveSegmentBitmaps(*colour, bitmaps, inspection);
  return 1;
}

}  // namespace trellon
