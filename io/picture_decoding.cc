#include "io/picture_decoding.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <system_error>

namespace trellon {

namespace {

constexpr size_t kDicomPreamble = 128;  // bytes before the "DICM" mark
constexpr char kDicomMark[] = "DICM";
constexpr size_t kDicomMarkEnd = kDicomPreamble + sizeof kDicomMark - 1;

}  // namespace

bool LooksLikeDicom(const uint8_t* data, size_t size) {
  return size >= kDicomMarkEnd &&
         std::memcmp(data + kDicomPreamble, kDicomMark, sizeof kDicomMark - 1) == 0;
}

cv::Mat DecodePictureFile(const std::string& path, int flags) {
  // Only a regular file (or a link to one) is read: a pipe or a device named *.bmp would block the
  // read forever, or never end.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return cv::Mat();
  std::ifstream file(path, std::ios::binary);
  if (!file) return cv::Mat();
  uint8_t head[kDicomMarkEnd] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  if (LooksLikeDicom(head, static_cast<size_t>(file.gcount()))) return cv::Mat();
  try {
    return cv::imread(path, flags);
  } catch (const cv::Exception&) {
    return cv::Mat();
  }
}

cv::Mat DecodePictureBytes(const std::vector<uint8_t>& bytes, int flags) {
  if (bytes.empty() || LooksLikeDicom(bytes.data(), bytes.size())) return cv::Mat();
  try {
    return cv::imdecode(bytes, flags);
  } catch (const cv::Exception&) {
    return cv::Mat();
  }
}

std::string UnreadablePictureReason(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return "no such file";
  if (fs::is_directory(status)) return "a folder, not a picture";
  // Checked before opening it below, which would block on a pipe.
  if (!fs::is_regular_file(status)) return "not a regular file (a pipe or a device)";
  if (!std::ifstream(path, std::ios::binary)) {
    return std::string("cannot be opened (") + std::strerror(errno) + ")";
  }
  if (fs::file_size(path, error) == 0) return "an empty file";
  return "not a picture that can be decoded (cut off, damaged, or another kind of file)";
}

}  // namespace trellon
