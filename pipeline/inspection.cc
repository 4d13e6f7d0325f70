#include "pipeline/inspection.h"

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <system_error>

namespace trellon {

Inspection& NoInspection() {
  static Inspection none;
  return none;
}

void FolderInspection::Save(const std::string& name, const cv::Mat& image) {
  if (image.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
  try {
    cv::imwrite((std::filesystem::path(folder_) / name).string(), image);
  } catch (const cv::Exception&) {
    // Inspection bitmaps are best effort: a folder that cannot be written must not stop a run.
  }
}

}  // namespace trellon
