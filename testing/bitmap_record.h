// For the tests of the inspection files a program leaves behind: an inspection that keeps every
// version of every bitmap the pipeline saves (encoded as the file would be), and a check of a
// folder against it. Header only; the tests that include it link the pipeline.
#ifndef TRELLON_TESTING_BITMAP_RECORD_H_
#define TRELLON_TESTING_BITMAP_RECORD_H_

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/inspection.h"

namespace trellon::testing {

// Saves nothing to disk: each Save appends the encoded bytes to the name's versions.
class BitmapRecord : public Inspection {
 public:
  bool Enabled() const override { return true; }
  void Save(const std::string& name, const cv::Mat& image) override {
    std::vector<uchar> bytes;
    cv::imencode(std::filesystem::path(name).extension().string(), image, bytes);
    versions[name].emplace_back(bytes.begin(), bytes.end());
  }
  std::map<std::string, std::vector<std::string>> versions;  // every version, oldest first
  // The latest version of each name.
  std::map<std::string, std::string> Latest() const {
    std::map<std::string, std::string> latest;
    for (const auto& [name, all] : versions) latest[name] = all.back();
    return latest;
  }
};

// The ".bmp" files directly in `folder`, name to contents.
inline std::map<std::string, std::string> BitmapFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".bmp") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The names whose file in `folder` is not one of the recorded versions (a half-written file, or
// one of no run), with a reason; empty when every file is a whole recorded version.
inline std::vector<std::string> FilesNotRecorded(const std::filesystem::path& folder,
                                                 const BitmapRecord& record) {
  std::vector<std::string> wrong;
  for (const auto& [name, bytes] : BitmapFiles(folder)) {
    const auto found = record.versions.find(name);
    bool known = false;
    if (found != record.versions.end()) {
      for (const std::string& version : found->second) known = known || version == bytes;
    }
    if (!known) wrong.push_back(name + " (" + std::to_string(bytes.size()) + " bytes)");
  }
  return wrong;
}

// Kills the running process `pid` `delayMs` after its first bitmap ("original.bmp") appears in
// `folder` (or after 30 s without one) and waits for it; false when the wait fails.
inline bool KillAfterFirstBitmap(pid_t pid, const std::filesystem::path& folder, int delayMs) {
  const auto start = std::chrono::steady_clock::now();
  while (!std::filesystem::exists(folder / "original.bmp") &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  kill(pid, SIGKILL);
  int status = 0;
  return waitpid(pid, &status, 0) == pid;
}

}  // namespace trellon::testing

#endif  // TRELLON_TESTING_BITMAP_RECORD_H_
