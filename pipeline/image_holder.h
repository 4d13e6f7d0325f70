// ImageHolder: owns the one image that a pipeline stage or the dialog keeps from one picture to the
// next, and lets callers decide nothing about its memory. It converts to cv::Mat&, so a holder can
// be handed to any OpenCV call in place of the image it owns.
//
// Conventions: depth is an OpenCV depth code (CV_8U, CV_32F), channels 1 or 3; pixel rows top to
// bottom, origin at the top-left pixel. Operations return 1 for done and 0 for nothing done.
#ifndef TRELLON_PIPELINE_IMAGE_HOLDER_H_
#define TRELLON_PIPELINE_IMAGE_HOLDER_H_

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

#include "io/picture_decoding.h"

namespace trellon {

class ImageHolder {
 public:
  ImageHolder() = default;
  ImageHolder(const ImageHolder&) = delete;
  ImageHolder& operator=(const ImageHolder&) = delete;

  // Keeps the owned image (pixels untouched) when width, height, depth and channels all match;
  // otherwise releases it and creates one of the requested format, content undefined.
  int Create(int width, int height, int depth, int channels);
  // Absent (empty) source: 0, holder unchanged. Otherwise a fresh image in its format.
  int CreateLike(const cv::Mat& source);
  // Absent source: 0, holder unchanged. Otherwise always a fresh image holding a copy of it.
  int CopyFrom(const cv::Mat& source);
  // Empty path: 0, holder unchanged. Otherwise the previous image is released first and the file is
  // read as 3-channel 8-bit colour; an unreadable file, anything but a regular file (a folder,
  // a pipe), or a picture above kDefaultMaxPixels leaves the holder empty and returns 0.
  int Load(const std::string& path);
  // The same, refusing a picture of more than `maxPixels` pixels (from its header where the format
  // tells, before decoding it); `problem` (may be null) says why nothing was loaded.
  int Load(const std::string& path, int64_t maxPixels, PictureProblem* problem);
  void Release();

  bool HasImage() const { return !image_.empty(); }
  int width() const { return image_.cols; }
  int height() const { return image_.rows; }

  cv::Mat& image() { return image_; }
  const cv::Mat& image() const { return image_; }
  operator cv::Mat&() { return image_; }
  operator const cv::Mat&() const { return image_; }

 private:
  cv::Mat image_;
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_IMAGE_HOLDER_H_
