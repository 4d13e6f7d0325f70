// LineEvidenceStage: the second pipeline stage. From the preprocessed picture it derives the edge
// map, the per-pixel edge orientation, the orientation-consistent edges, the long-line map and the
// line-density map that the vote works on. All five images have the smoothed picture's size.
// Orientations are degrees in image coordinates (x right, y down), folded into 0..180.
#ifndef TRELLON_PIPELINE_LINE_EVIDENCE_STAGE_H_
#define TRELLON_PIPELINE_LINE_EVIDENCE_STAGE_H_

#include <future>
#include <opencv2/core.hpp>
#include <vector>

#include "pipeline/edge_options.h"
#include "pipeline/image_holder.h"
#include "pipeline/inspection.h"
#include "pipeline/line_extension.h"
#include "pipeline/preprocess_stage.h"
#include "pipeline/segment_extraction.h"
#include "pipeline/thread_team.h"

namespace trellon {

class LineEvidenceStage {
 public:
  // `inspection` receives the stage's windows, bitmaps and console line; not owned, it must
  // outlive the stage. Null: none. `options` (valid): the edge thresholds, the consistency
  // rectangle, the short components and the segment detector.
  explicit LineEvidenceStage(Inspection* inspection = nullptr,
                             const EdgeOptions& options = EdgeOptions())
      : inspection_(inspection != nullptr ? inspection : &NoInspection()), options_(options) {}
  ~LineEvidenceStage();

  // Reads the preprocessing stage's smoothedImage, and its colorImage for the segment bitmaps.
  // Returns 0 and changes nothing when the smoothed image does not exist yet; otherwise 1.
  int Run(const PreprocessStage& preprocess);
  // With inspectionImagesBeside, Run leaves the segment detector and the Hough drawing at work on
  // threads of their own; this waits for them and saves their bitmaps. Does nothing when none is at
  // work.
  void FinishInspectionImages();

  double cannyHighThreshold = 0;
  double cannyLowThreshold = 0;
  ImageHolder edgeImage;  // 8-bit: 255 on edges
  // 32-bit float: degrees 0..180. Without inspection output only at the edge pixels and one step
  // down and right of them (the pixels later steps read), 0 elsewhere.
  ImageHolder orientationImage;
  ImageHolder consistentEdgeImage;  // 8-bit: 255 on the edges that survive the consistency filter
  ImageHolder longLineImage;        // 8-bit: 255 on the pixels of the kept long components
  ImageHolder densityImage;         // 32-bit float: extended lines through each pixel
  std::vector<cv::Mat> componentPoints;  // N x 2 CV_32F (x + 1, y + 1) per long component
  std::vector<LineRecord> lines;
  // colorImage with the long segments drawn by orientation class, for "LSD.bmp"; made only while
  // the inspection is enabled.
  ImageHolder segmentImage;
  // The detector's segments reach nothing but segmentImage and the three segment bitmaps, and the
  // Hough segments nothing but "Hough.bmp": with this set, Run starts both on threads of their own
  // and returns without waiting for them, and FinishInspectionImages (which the estimator calls
  // after the vote) saves their bitmaps. They read the preprocessing stage's images and the edge
  // image, so FinishInspectionImages comes before the preprocessing runs again. Every image and
  // bitmap is the same either way, only saved later in the picture's run; off by default.
  bool inspectionImagesBeside = false;
  // The threads the consistency filter spreads its rows over (not owned); null: the caller's
  // alone. Every image is the same whatever the threads.
  ThreadTeam* team = nullptr;

 private:
  Inspection* inspection_;
  EdgeOptions options_;
  SegmentBitmaps segmentBitmaps_;
  // At work beside the stage; last, so that they end before the images they use go.
  std::future<void> segments_;
  std::future<cv::Mat> hough_;
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_LINE_EVIDENCE_STAGE_H_
