/*
 * Prepares inspection folders and routes the pipeline's bitmaps and text lines, with trouble told
 * as console warnings. A command run probes its folder twice: MakeCommandInspection warns about
 * it, then the inspection's constructor probes again to learn which cause has been said already. A
 * batch worker instead switches sub-folder for each picture while keeping one writer.
 */
#include "evaluation/console_inspection.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>

namespace trellon {

namespace {

// The pipeline's lines end in "\n" already.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
}  // namespace

std::string InspectionFolderProblem(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  // An existing folder passes the step above even when it is read-only; creating files in it needs
  // both write and search permission.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

BitmapWriter::FailureReport ReportBitmapFailures(Console& console, const std::string& folder) {
  std::set<std::string> said;
  if (!folder.empty()) {
    const std::string cause = InspectionFolderProblem(folder);
    if (!cause.empty()) said.insert(cause);
  }
  // The callback holds the console by reference, so the console must outlive the returned report.
  return ReportFirstFailureOfEachCause([&console](const std::string& line) { console.Warn(line); },
                                       std::move(said));
}

void ConsoleFolderInspection::Print(const std::string& text) {
  console_.Error(WithoutLineEnd(text));
}

void PerPictureInspection::SetPicture(const std::string& name) {
  // The writer is lent by address and stays owned here, so it carries on from picture to picture.
  current_ = std::make_unique<FolderInspection>((std::filesystem::path(folder_) / name).string(),
                                                &writer_);
}

void PerPictureInspection::Save(const std::string& name, const cv::Mat& image) {
  // Before the first SetPicture there is no sub-folder, and the bitmap is dropped.
  if (current_ != nullptr) current_->Save(name, image);
}

void PerPictureInspection::Print(const std::string& text) { console_.Error(WithoutLineEnd(text)); }

void PrepareInspectionFolder(const std::string& folder, Console& console) {
  const std::string cause = InspectionFolderProblem(folder);
  if (cause.empty()) return;
  console.Warn("cannot write inspection bitmaps into " + folder + ": " + cause +
               "; going on without them");
}

std::unique_ptr<Inspection> MakeCommandInspection(bool inspecting, const std::string& folder,
                                                  Console& console) {
  if (!inspecting) return std::make_unique<Inspection>();
  // Must come before the construction below, which treats the folder's cause as already said and
  // would keep quiet about it.
  PrepareInspectionFolder(folder, console);
  return std::make_unique<ConsoleFolderInspection>(folder, console);
}

}  // namespace trellon
