/*
 * Settles the folder in a function-local static, which C++ initialises once even with several
 * threads calling, so later changes to the variable have no effect.
 */
#include "io/output_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace trellon {

const std::string& OutputFolder() {
  static const std::string folder = [] {
    namespace fs = std::filesystem;
    const char* setting = std::getenv("TRELLON_OUTPUT_DIR");
    std::error_code error;
    fs::path path =
        (setting != nullptr && *setting != '\0') ? fs::path(setting) : fs::path("trellon-output");
    fs::path absolute = fs::absolute(path, error);
    // Normalising works on the text alone: "/a/./b/../c" becomes "/a/c" without touching the disk.
    return (error ? path : absolute).lexically_normal().string();
  }();
  return folder;
}

std::string OutputPath(const std::string& name) {
  std::error_code ignored;
  std::filesystem::create_directories(OutputFolder(), ignored);
  return (std::filesystem::path(OutputFolder()) / name).string();
}

}  // namespace trellon
