// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// its scope. Moving out of it first: a test that made it the working directory never stands in a
// removed folder afterwards.
#ifndef TRELLON_TESTING_TEMP_FOLDER_H_
#define TRELLON_TESTING_TEMP_FOLDER_H_

#include <filesystem>
#include <string>

namespace trellon::testing {

class TempFolder {
 public:
  // Throws std::runtime_error when no folder can be made.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace trellon::testing

#endif  // TRELLON_TESTING_TEMP_FOLDER_H_
