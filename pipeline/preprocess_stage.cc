#include "pipeline/preprocess_stage.h"

#include <opencv2/imgproc.hpp>

namespace trellon {

PreprocessStage::~PreprocessStage() {
  grayImage.Release();
  equalizedImage.Release();
  smoothedImage.Release();
  colorImage.Release();
}

int PreprocessStage::Run(const cv::Mat& picture) {
  // Every caller hands over 8-bit BGR; anything else is refused rather than misread.
  if (picture.empty() || picture.cols < 1 || picture.rows < 1 || picture.type() != CV_8UC3)
    return 0;
  inspection_->Save("original.bmp", picture);

  const int w = picture.cols;
  const int h = picture.rows;
  colorImage.Create(w, h, CV_8U, 3);
  grayImage.Create(w, h, CV_8U, 1);
  equalizedImage.Create(w, h, CV_8U, 1);
  smoothedImage.Create(w, h, CV_8U, 1);

  picture.copyTo(colorImage.image());
  cv::cvtColor(picture, grayImage.image(), cv::COLOR_BGR2GRAY);
  cv::equalizeHist(grayImage.image(), equalizedImage.image());
  // Gaussian smoothing, sigma derived from the size (5x5 by default: kernel 1 4 6 4 1 / 16).
  // OpenCV 2.4's smoothing replicated border pixels; OpenCV 4 defaults to reflect-101, so say so.
  cv::GaussianBlur(equalizedImage.image(), smoothedImage.image(),
                   cv::Size(smoothingSize_, smoothingSize_), 0, 0, cv::BORDER_REPLICATE);
  return 1;
}

}  // namespace trellon
