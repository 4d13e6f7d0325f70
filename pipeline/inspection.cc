/*
 * Sends named bitmaps into one folder through a BitmapWriter that is either owned or borrowed;
 * Save and Flush use writer_ in both cases.
 */
#include "pipeline/inspection.h"

#include <filesystem>
#include <utility>

namespace trellon {

Inspection& NoInspection() {
  static Inspection none;
  return none;
}

// ownWriter_ must stay declared before writer_, because members initialise in declaration order
// and writer_ takes its pointer.
FolderInspection::FolderInspection(std::string folder, BitmapWriter::FailureReport report)
    : folder_(std::move(folder)),
      ownWriter_(std::make_unique<BitmapWriter>(std::move(report))),
      writer_(ownWriter_.get()) {}

FolderInspection::FolderInspection(std::string folder, BitmapWriter* writer)
    : folder_(std::move(folder)), writer_(writer) {}

// The own writer, if any, writes what is waiting as it goes.
FolderInspection::~FolderInspection() = default;

void FolderInspection::Save(const std::string& name, const cv::Mat& image) {
  writer_->Write((std::filesystem::path(folder_) / name).string(), image);
}

void FolderInspection::Flush() { writer_->Flush(); }

}  // namespace trellon
