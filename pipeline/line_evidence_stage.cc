#include "pipeline/line_evidence_stage.h"

namespace trellon {

LineEvidenceStage::~LineEvidenceStage() = default;

// Placeholder: the stage's images exist, all zero, until the sub-steps are built.
int LineEvidenceStage::Run(PreprocessStage& preprocess) {
  if (!preprocess.smoothedImage.HasImage()) return 0;
  const int w = preprocess.smoothedImage.width();
  const int h = preprocess.smoothedImage.height();
  edgeImage.Create(w, h, CV_8U, 1);
  orientationImage.Create(w, h, CV_32F, 1);
  consistentEdgeImage.Create(w, h, CV_8U, 1);
  longLineImage.Create(w, h, CV_8U, 1);
  densityImage.Create(w, h, CV_32F, 1);
  edgeImage.image().setTo(0);
  orientationImage.image().setTo(0);
  consistentEdgeImage.image().setTo(0);
  longLineImage.image().setTo(0);
  densityImage.image().setTo(0);
  return 1;
}

}  // namespace trellon
