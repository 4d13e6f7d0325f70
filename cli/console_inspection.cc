/*
 * Routes the pipeline's printed lines to the console's error stream, keeps a separate folder of
 * inspection bitmaps for each picture, and sets the pipeline's debug switch.
 */
#include "cli/console_inspection.h"

#include "pipeline/debug_switch.h"

namespace trellon::cli {

namespace {
// The pipeline's lines end in "\n" already.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
}  // namespace

void ConsoleFolderInspection::Print(const std::string& text) {
  console_.Error(WithoutLineEnd(text));
}

// Replaces the inspection of the picture before, so call it ahead of a picture's Save calls; until
// the first call, Save drops the images.
void PerPictureInspection::SetPicture(const std::string& name) {
  current_ = std::make_unique<FolderInspection>((std::filesystem::path(folder_) / name).string());
}

void PerPictureInspection::Save(const std::string& name, const cv::Mat& image) {
  if (current_ != nullptr) current_->Save(name, image);
}

void PerPictureInspection::Print(const std::string& text) { console_.Error(WithoutLineEnd(text)); }

void SetDebugSwitchForInspection(bool inspecting) { g_bDebug = inspecting ? 1 : 0; }

}  // namespace trellon::cli
