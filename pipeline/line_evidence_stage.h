// LineEvidenceStage: the second pipeline stage. From the preprocessed picture it derives the edge
// map, the per-pixel edge orientation, the orientation-consistent edges, the long-line map and the
// line-density map that the vote works on. All five images have the smoothed picture's size.
// Orientations are degrees in image coordinates (x right, y down), folded into 0..180.
#ifndef TRELLON_PIPELINE_LINE_EVIDENCE_STAGE_H_
#define TRELLON_PIPELINE_LINE_EVIDENCE_STAGE_H_

#include <vector>

#include <opencv2/core.hpp>

#include "pipeline/image_holder.h"
#include "pipeline/inspection.h"
#include "pipeline/line_extension.h"
#include "pipeline/preprocess_stage.h"

namespace trellon {

class LineEvidenceStage {
 public:
  explicit LineEvidenceStage(Inspection& inspection) : inspection_(inspection) {}
  ~LineEvidenceStage();

  // Reads the stage's smoothedImage and draws segments onto its colorImage. Returns 0 and changes
  // nothing when the smoothed image does not exist yet; otherwise 1.
  int Run(PreprocessStage& preprocess);

  Inspection& inspection() { return inspection_; }

  double cannyHighThreshold = 0;
  double cannyLowThreshold = 0;
  ImageHolder edgeImage;            // 8-bit: 255 on edges
  ImageHolder orientationImage;     // 32-bit float: degrees 0..180
  ImageHolder consistentEdgeImage;  // 8-bit: 255 on the edges that survive the consistency filter
  ImageHolder longLineImage;        // 8-bit: 255 on the pixels of the kept long components
  ImageHolder densityImage;         // 32-bit float: extended lines through each pixel
  std::vector<cv::Mat> componentPoints;  // N x 2 CV_32F (x + 1, y + 1) per long component
  std::vector<LineRecord> lines;

 private:
  Inspection& inspection_;
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_LINE_EVIDENCE_STAGE_H_
