#include "pipeline/image_holder.h"

#include <opencv2/imgcodecs.hpp>

#include "io/picture_decoding.h"

namespace trellon {

int ImageHolder::Create(int width, int height, int depth, int channels) {
  const int type = CV_MAKETYPE(depth, channels);
  if (!image_.empty() && image_.cols == width && image_.rows == height && image_.type() == type) {
    return 1;
  }
  // A fresh Mat (not create() on the old one) so that nobody else holding the old buffer sees it
  // change format under them.
  image_ = cv::Mat(height, width, type);
  return 1;
}

int ImageHolder::CreateLike(const cv::Mat& source) {
  if (source.empty()) return 0;
  const cv::Mat keep = source;  // the source may be this holder's own image
  image_ = cv::Mat(keep.rows, keep.cols, keep.type());
  return 1;
}

int ImageHolder::CopyFrom(const cv::Mat& source) {
  if (source.empty()) return 0;
  image_ = source.clone();
  return 1;
}

int ImageHolder::Load(const std::string& path) { return Load(path, kDefaultMaxPixels, nullptr); }

int ImageHolder::Load(const std::string& path, int64_t maxPixels, PictureProblem* problem) {
  if (path.empty()) {
    if (problem != nullptr) *problem = {PictureProblem::kUnreadable, "no file named"};
    return 0;
  }
  Release();
  image_ = DecodePictureFile(path, cv::IMREAD_COLOR, maxPixels, problem);
  return image_.empty() ? 0 : 1;
}

void ImageHolder::Release() { image_.release(); }

}  // namespace trellon
