/*
 * Ties a uniquely named folder on disk to an object's lifetime.
 */
#include "testing/temp_folder.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace trellon::testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "trellon-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder from " + pattern);
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  namespace fs = std::filesystem;
  std::error_code ignored;
  const fs::path inside = fs::weakly_canonical(fs::current_path(ignored), ignored)
                              .lexically_relative(fs::weakly_canonical(path_, ignored));
  // The relative path is "." for the folder itself, "sub" below it and starts with ".." outside.
  if (!inside.empty() && *inside.begin() != "..")
    fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace trellon::testing
