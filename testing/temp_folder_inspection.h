// Inspection output into a temporary folder of its own, removed at the end of the test, with ways
// to look at what was written. Tests derive from it to record windows or console lines as well.
#ifndef TRELLON_TESTING_TEMP_FOLDER_INSPECTION_H_
#define TRELLON_TESTING_TEMP_FOLDER_INSPECTION_H_

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "pipeline/inspection.h"
#include "testing/temp_folder.h"

namespace trellon::testing {

namespace internal {
// Made before the inspection that writes into it, and removed after it.
struct OwnedTempFolder {
  TempFolder temp;
};
}  // namespace internal

class TempFolderInspection : private internal::OwnedTempFolder, public FolderInspection {
 public:
  TempFolderInspection() : FolderInspection(temp.path().string()) {}

  std::string Path(const std::string& name) const { return temp / name; }
  bool Has(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  // Nothing has been written into the folder.
  bool WroteNothing() const { return std::filesystem::is_empty(temp.path()); }
  cv::Mat Read(const std::string& name, int flags = cv::IMREAD_GRAYSCALE) const {
    return cv::imread(Path(name), flags);
  }
};

}  // namespace trellon::testing

#endif  // TRELLON_TESTING_TEMP_FOLDER_INSPECTION_H_
