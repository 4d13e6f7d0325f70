// The still-image run without a screen: load a picture at its file size as 3-channel 8-bit colour,
// copy it into the working image, time Process alone, and mark the estimate on the working image.
#ifndef TRELLON_CLI_PICTURE_RUN_H_
#define TRELLON_CLI_PICTURE_RUN_H_

#include <string>

#include "pipeline/image_holder.h"
#include "pipeline/inspection.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon::cli {

struct PictureEstimate {
  int width = 0;
  int height = 0;
  VanishingPoint point;
  float score = 0;     // the vote stage's largest smoothed score
  bool found = false;  // false when no candidate scored (the point is then (0, 0))
  double ms = 0;       // Process alone, steady clock
};

// One estimator, its source and working images: one per worker.
struct PictureRunner {
  explicit PictureRunner(Inspection* inspection) : inspection(inspection), estimator(inspection) {}
  Inspection* inspection;  // not owned; null for none
  VanishingPointEstimator estimator;
  ImageHolder sourceImage;
  ImageHolder workImage;
};

// Returns false when the picture cannot be read (missing, damaged, a folder). With inspection
// enabled the marked working image is saved as "VP mark.bmp", as the dialog does.
bool RunPicture(PictureRunner& runner, const std::string& path, PictureEstimate* estimate);

// Why RunPicture could not read `path`, for the message that names it: "no such file", "a folder",
// a pipe or device, "an empty file", or that its contents do not decode as a picture.
std::string UnreadablePictureReason(const std::string& path);

// Milliseconds taken by Process on `image`, measured with a steady clock.
double TimedProcess(VanishingPointEstimator& estimator, const cv::Mat& image);

}  // namespace trellon::cli

#endif  // TRELLON_CLI_PICTURE_RUN_H_
