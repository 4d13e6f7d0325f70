#include "fuzz/fuzz_targets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "evaluation/ground_truth.h"
#include "io/frame_preparation.h"
#include "io/frame_size.h"
#include "io/picture_decoding.h"
#include "io/video_source.h"
#include "pipeline/image_holder.h"
#include "pipeline/vanishing_point_estimator.h"

namespace trellon {

namespace {

// Pictures above this side are skipped: one input must cost milliseconds.
constexpr int kMaxSide = 160;
constexpr int kMaxVideoFrames = 3;

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/trellon_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return folder;
}

bool WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

void CheckInside(const VanishingPoint& p, const cv::Mat& image) {
  if (p.x < 0 || p.y < 0 || p.x >= image.cols || p.y >= image.rows) std::abort();
}

VanishingPointEstimator& Estimator() {
  static VanishingPointEstimator estimator;
  return estimator;
}

}  // namespace

void PrepareFuzzing() {
  // The decoder refuses headers that promise more pixels than this before allocating them.
  setenv("OPENCV_IO_MAX_IMAGE_PIXELS", "1000000", 1);
  cv::setNumThreads(0);
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

void FuzzGroundTruth(const uint8_t* data, size_t size) {
  if (!WriteScratch(ScratchFolder() + "/p.txt", data, size)) return;
  int x = 0, y = 0;
  if (ReadGroundTruth(ScratchFolder() + "/p.bmp", &x, &y) == 1 && (x <= 0 || y <= 0)) std::abort();
}

void FuzzPicture(const uint8_t* data, size_t size) {
  // Decoded as the program decodes a picture file.
  const cv::Mat picture =
      DecodePictureBytes(std::vector<uint8_t>(data, data + size), cv::IMREAD_COLOR);
  if (picture.empty() || picture.cols > kMaxSide || picture.rows > kMaxSide) return;
  Estimator().Process(picture);
  CheckInside(Estimator().vanishingPoint, picture);
}

void FuzzVideo(const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "/v.avi";
  if (!WriteScratch(path, data, size)) return;
  static ImageHolder sourceImage;
  static ImageHolder workImage;
  // The video command's reader: Motion-JPEG packets decoded by the JPEG reader, damaged ones
  // ending the video.
  VideoFileSource video;
  if (!video.Open(path)) return;
  cv::Mat frame;
  for (int i = 0; i < kMaxVideoFrames && video.Read(&frame); ++i) {
    if (video.DecodesPackets() && frame.size() != video.DeclaredSize()) std::abort();
    if (frame.cols > kMaxSide || frame.rows > kMaxSide) break;
    // The video command's frame run: refused frames end the video with a reason.
    std::string reason;
    if (!PrepareFrame(frame, &sourceImage.image(), &workImage.image(), &reason)) {
      if (reason.empty()) std::abort();
      break;
    }
    if (workImage.width() != kFrameWorkingWidth ||
        workImage.height() != FrameWorkingHeight(frame.cols, frame.rows)) {
      std::abort();
    }
    // The estimate itself is left out: on a 640-wide frame it costs tens of milliseconds, which
    // would hold the video target to a few inputs a second, and the picture target already feeds
    // the pipeline whatever a decoder delivers.
  }
}

}  // namespace trellon
