/*
 * Looks up the picture folder in the environment and lists the bitmaps directly inside it, leaving
 * the caller to skip when there is no folder.
 */
#include "testing/real_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace trellon::testing {

std::optional<std::filesystem::path> RealPictureFolder() {
  const char* folder = std::getenv(kRealPicturesVariable);
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return std::filesystem::path(folder);
}

std::vector<std::filesystem::path> RealPictures(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) {
    throw std::runtime_error(std::string(kRealPicturesVariable) + " names " + folder.string() +
                             ", which is not a folder");
  }
  std::vector<std::filesystem::path> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // The match is case-sensitive, so NAME.BMP is passed over.
    if (entry.path().extension() == ".bmp") pictures.push_back(entry.path());
  }
  // Directory iteration has no specified order.
  std::sort(pictures.begin(), pictures.end());
  return pictures;
}

}  // namespace trellon::testing
