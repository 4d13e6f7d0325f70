#include "pipeline/line_evidence_stage.h"

#include <opencv2/imgproc.hpp>
#include <vector>

#include "pipeline/edge_orientation.h"
#include "pipeline/orientation_consistency.h"
#include "pipeline/segment_extraction.h"

namespace trellon {

namespace {

constexpr int kSobelAperture = 3;

// Probabilistic Hough transform of the inspection bitmap.
constexpr double kHoughDistanceStep = 1.0;                // pixels
constexpr double kHoughAngleStep = 0.017453292519943295;  // one degree, in radians
constexpr int kHoughVotes = 15;
constexpr double kHoughMinLength = 30.0;  // pixels
constexpr double kHoughMaxGap = 5.0;      // pixels

// The probabilistic Hough segments of the edges, black on white: "Hough.bmp", which nothing else
// reads.
cv::Mat HoughBitmap(const cv::Mat& edges) {
  std::vector<cv::Vec4i> segments;
  cv::HoughLinesP(edges, segments, kHoughDistanceStep, kHoughAngleStep, kHoughVotes,
                  kHoughMinLength, kHoughMaxGap);
  cv::Mat drawing = cv::Mat::zeros(edges.size(), CV_8UC1);
  for (const cv::Vec4i& s : segments) {
    cv::line(drawing, cv::Point(s[0], s[1]), cv::Point(s[2], s[3]), cv::Scalar(255), 1, cv::LINE_8);
  }
  cv::Mat inverse;
  cv::bitwise_not(drawing, inverse);
  return inverse;
}

void ShowEdgeMaps(const cv::Mat& edges, const cv::Mat& consistent, Inspection* inspection) {
  cv::Mat inverse;
  cv::bitwise_not(edges, inverse);
  inspection->Show("canny", inverse);
  inspection->Save("canny.bmp", inverse);
  inspection->Show("OCPF", consistent);
  cv::bitwise_not(consistent, inverse);
  inspection->Save("ori filter.bmp", inverse);
}

}  // namespace

LineEvidenceStage::~LineEvidenceStage() {
  if (segments_.valid()) segments_.wait();
  if (hough_.valid()) hough_.wait();
}

void LineEvidenceStage::FinishInspectionImages() {
  // Both are taken before any bitmap is saved: saving lets the windows redraw, and whatever runs
  // then may call this again.
  const bool segments = segments_.valid();
  if (segments) segments_.get();
  cv::Mat hough;
  if (hough_.valid()) hough = hough_.get();
  if (segments) SaveSegmentBitmaps(segmentImage, segmentBitmaps_, inspection_);
  if (!hough.empty()) inspection_->Save("Hough.bmp", hough);
}

int LineEvidenceStage::Run(const PreprocessStage& preprocess) {
  if (!preprocess.smoothedImage.HasImage()) return 0;
  FinishInspectionImages();  // any still at work from the previous picture
  const cv::Mat& smoothed = preprocess.smoothedImage;
  const int w = smoothed.cols;
  const int h = smoothed.rows;
  edgeImage.Create(w, h, CV_8U, 1);
  orientationImage.Create(w, h, CV_32F, 1);
  consistentEdgeImage.Create(w, h, CV_8U, 1);
  longLineImage.Create(w, h, CV_8U, 1);
  densityImage.Create(w, h, CV_32F, 1);

  // The segments reach nothing but the segment bitmaps and the colour copy drawn for them, which no
  // later step reads: without inspection output the detector would only cost time.
  if (inspection_->Enabled()) {
    const cv::Mat& colour = preprocess.colorImage;
    segmentImage.Create(colour.cols, colour.rows, colour.depth(), colour.channels());
    colour.copyTo(segmentImage.image());
    if (inspectionImagesBeside) {
      // Reads only the smoothed picture, which stays as it is until the next picture.
      segments_ = std::async(std::launch::async, [this, gray = smoothed] {
        DetectSegments(gray, &segmentImage.image(), &segmentBitmaps_, options_);
      });
    } else {
      DetectAndDrawSegments(smoothed, &segmentImage.image(), inspection_, options_);
    }
  }

  // Edge thresholds from the picture's mean intensity.
  cannyHighThreshold = cv::mean(smoothed)[0] * options_.cannyHighPerMean;
  cannyLowThreshold = cannyHighThreshold * static_cast<double>(options_.cannyLowPerHigh);
  // OpenCV 2.4's Canny took (low, high) and the L1 gradient; OpenCV 4 needs L2gradient = false.
  cv::Canny(smoothed, edgeImage.image(), cannyLowThreshold, cannyHighThreshold, kSobelAperture,
            false);

  if (inspection_->Enabled()) {
    if (inspectionImagesBeside) {
      // The edges stay as they are until the next picture.
      hough_ = std::async(std::launch::async,
                          [edges = edgeImage.image()] { return HoughBitmap(edges); });
    } else {
      inspection_->Save("Hough.bmp", HoughBitmap(edgeImage));
    }
  }
  inspection_->WaitEvents(kStageWindowWaitMs);

  // Only "phase.bmp" shows the whole orientation map; without it, the orientation is computed
  // only at the pixels that the consistency filter and the vote read.
  if (inspection_->Enabled()) {
    ComputeOrientation(smoothed, &orientationImage.image(), inspection_);
  } else {
    ComputeOrientationAtEdges(smoothed, edgeImage, &orientationImage.image());
  }
  edgeImage.image().copyTo(consistentEdgeImage.image());
  FilterByOrientationConsistency(orientationImage, edgeImage, &consistentEdgeImage.image(),
                                 options_.consistencyWidth, options_.consistencyLength, team);
  ExtendLines(consistentEdgeImage, inspection_, &longLineImage.image(), &densityImage.image(),
              &componentPoints, &lines, options_.shortComponentArea);

  if (inspection_->Debug()) {
    if (inspection_->Enabled()) ShowEdgeMaps(edgeImage, consistentEdgeImage, inspection_);
    inspection_->WaitEvents(kStageWindowWaitMs);
  }
  return 1;
}

}  // namespace trellon
