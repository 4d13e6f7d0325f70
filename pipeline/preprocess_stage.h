// PreprocessStage: the first pipeline stage. Turns the colour picture into a colour copy and a gray
// picture that is histogram-equalised and smoothed; the line-evidence stage starts from these.
// Images: colorImage 8-bit 3-channel BGR, the other three 8-bit 1-channel, all of the input's size.
#ifndef TRELLON_PIPELINE_PREPROCESS_STAGE_H_
#define TRELLON_PIPELINE_PREPROCESS_STAGE_H_

#include <opencv2/core.hpp>

#include "pipeline/edge_options.h"
#include "pipeline/image_holder.h"
#include "pipeline/inspection.h"

namespace trellon {

class PreprocessStage {
 public:
  // `inspection` receives "original.bmp"; not owned, it must outlive the stage. Null: none.
  // `options` (valid): the smoothing's kernel size.
  explicit PreprocessStage(Inspection* inspection = nullptr,
                           const EdgeOptions& options = EdgeOptions())
      : inspection_(inspection != nullptr ? inspection : &NoInspection()),
        smoothingSize_(options.smoothingSize) {}
  ~PreprocessStage();

  // `picture`: 8-bit 3-channel. Returns 0 and changes nothing when it is empty; otherwise writes
  // "original.bmp", fills the four images and returns 1.
  int Run(const cv::Mat& picture);

  ImageHolder colorImage;
  ImageHolder grayImage;
  ImageHolder equalizedImage;
  ImageHolder smoothedImage;

 private:
  Inspection* inspection_;
  int smoothingSize_;
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_PREPROCESS_STAGE_H_
