#include "evaluation/console_inspection.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace trellon {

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

void PerPictureInspection::SetPicture(const std::string& name) {
  current_ = std::make_unique<FolderInspection>((std::filesystem::path(folder_) / name).string(),
                                                &writer_);
}

void PerPictureInspection::Save(const std::string& name, const cv::Mat& image) {
  if (current_ != nullptr) current_->Save(name, image);
}

void PerPictureInspection::Print(const std::string& text) { console_.Error(WithoutLineEnd(text)); }

void PrepareInspectionFolder(const std::string& folder, Console& console) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::string cause;
  if (error) {
    cause = error.message();
  } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
    cause = std::strerror(errno);
  }
  if (cause.empty()) return;
  console.Warn("cannot write inspection bitmaps into " + folder + ": " + cause +
               "; going on without them");
}

std::unique_ptr<Inspection> MakeCommandInspection(bool inspecting, const std::string& folder,
                                                  Console& console) {
  if (!inspecting) return std::make_unique<Inspection>();
  PrepareInspectionFolder(folder, console);
  return std::make_unique<ConsoleFolderInspection>(folder, console);
}

}  // namespace trellon
