/*
 * Runs the estimator on one picture and copies its outcome into a plain record that no longer
 * depends on the runner. The runner's images and estimator are reused from picture to picture, so
 * a runner serves one call at a time. When a load fails, a separate function examines the path
 * afresh to find a reason to report.
 */
#include "cli/picture_run.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>

namespace trellon::cli {

namespace {
constexpr int kMarkRadius = 8;
const cv::Scalar kMarkColour(0, 255, 0);  // green (blue, green, red)
}  // namespace

// The outcome stays in the estimator, where the caller reads it through result() before the next
// Process.
double TimedProcess(VanishingPointEstimator& estimator, const cv::Mat& image) {
  const auto start = std::chrono::steady_clock::now();
  estimator.Process(image);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

std::string UnreadablePictureReason(const std::string& path) {
  namespace fs = std::filesystem;
  // With an error_code the filesystem calls report failure by value instead of throwing.
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return "no such file";
  if (fs::is_directory(status)) return "a folder, not a picture";
  // Checked before opening it below, which would block on a pipe.
  if (!fs::is_regular_file(status)) return "not a regular file (a pipe or a device)";
  if (!std::ifstream(path, std::ios::binary)) {
    return std::string("cannot be opened (") + std::strerror(errno) + ")";
  }
  // A failed file_size returns the largest value, not 0, so it falls through to the last reason.
  if (fs::file_size(path, error) == 0) return "an empty file";
  return "not a picture that can be decoded (cut off, damaged, or another kind of file)";
}

bool RunPicture(PictureRunner& runner, const std::string& path, PictureEstimate* estimate) {
  // On failure *estimate is left as the caller passed it.
  if (runner.sourceImage.Load(path) == 0) return false;
  runner.workImage.Create(runner.sourceImage.width(), runner.sourceImage.height(), CV_8U, 3);
  runner.sourceImage.image().copyTo(runner.workImage.image());

  estimate->ms = TimedProcess(runner.estimator, runner.workImage);
  estimate->width = runner.workImage.width();
  estimate->height = runner.workImage.height();
  const EstimateResult& result = runner.estimator.result();
  estimate->point = result.point;
  estimate->score = result.score;
  estimate->found = result.found;

  // Drawn only after the timing and on the copy, so neither ms nor sourceImage is affected. With
  // nothing found the mark sits at the corner (0, 0).
  if (runner.inspection != nullptr && runner.inspection->Enabled()) {
    cv::circle(runner.workImage.image(), cv::Point(estimate->point.x, estimate->point.y),
               kMarkRadius, kMarkColour, cv::FILLED, cv::LINE_8, 0);
    runner.inspection->Save("VP mark.bmp", runner.workImage);
  }
  return true;
}

}  // namespace trellon::cli
