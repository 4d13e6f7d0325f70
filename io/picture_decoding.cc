#include "io/picture_decoding.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <opencv2/imgcodecs.hpp>
#include <system_error>

#include "io/out_of_memory.h"
#include "io/picture_header.h"

namespace trellon {

namespace {

constexpr size_t kDicomPreamble = 128;  // bytes before the "DICM" mark
constexpr char kDicomMark[] = "DICM";
constexpr size_t kDicomMarkEnd = kDicomPreamble + sizeof kDicomMark - 1;

// OpenCV's BMP reader refuses a picture of 1 GB or more of decoded pixels, writing its own message
// on standard error; it is said here instead, before the reader sees the file.
constexpr uint64_t kOpenCvBmpBytes = uint64_t{1} << 30;
// What OpenCV's decoders refuse by default (OPENCV_IO_MAX_IMAGE_PIXELS changes it); its
// exception names the check as CV_IO_MAX_IMAGE_PIXELS.
constexpr char kOpenCvPixelCheck[] = "CV_IO_MAX_IMAGE_PIXELS";

constexpr char kUndecodable[] =
    "not a picture that can be decoded (cut off, damaged, or another kind of file)";

std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// " (30000 x 20000)" when the header declared the size, else nothing.
std::string DeclaredSizeText(const DeclaredSize& size) {
  return size.Known() ? " (" + SizeText(size.width, size.height) + ")" : "";
}

PictureProblem Problem(PictureProblem::Kind kind, std::string reason) {
  PictureProblem problem;
  problem.kind = kind;
  problem.reason = std::move(reason);
  return problem;
}

// A declared size the decoders must not be given; kNone when it may be decoded.
PictureProblem RefusedSize(const DeclaredSize& size, int flags, int64_t maxPixels) {
  if (!size.Known()) return PictureProblem();
  if (MorePixelsThan(size.width, size.height, maxPixels)) {
    return Problem(PictureProblem::kTooLarge, TooLargeReason(size.width, size.height, maxPixels));
  }
  if (size.format == PictureFormat::kBmp) {
    const uint64_t channels = flags == cv::IMREAD_GRAYSCALE ? 1 : 3;
    if (static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height) * channels >=
        kOpenCvBmpBytes) {
      return Problem(PictureProblem::kTooLarge,
                     "too large for OpenCV's BMP reader: " + SizeText(size.width, size.height) +
                         " (it reads pictures of less than 1 GB)");
    }
  }
  return PictureProblem();
}

// What a decoder's exception says about the picture.
PictureProblem DecoderFailure(const cv::Exception& error, const DeclaredSize& size) {
  if (IsOutOfMemory(error)) {
    return Problem(PictureProblem::kOutOfMemory,
                   "out of memory decoding it" + DeclaredSizeText(size));
  }
  if (error.msg.find(kOpenCvPixelCheck) != std::string::npos) {
    return Problem(PictureProblem::kTooLarge, "too large for OpenCV's decoders" +
                                                  DeclaredSizeText(size) +
                                                  ": more pixels than OPENCV_IO_MAX_IMAGE_PIXELS");
  }
  return PictureProblem();
}

PictureProblem OutOfMemoryDecoding(const DeclaredSize& size) {
  return Problem(PictureProblem::kOutOfMemory,
                 "out of memory decoding it" + DeclaredSizeText(size));
}

// Decodes with `decode` once the declared size passed, turning what the decoder throws and a
// decoded size above the limit into the problem; `unreadable` gives the reason of a plain failure.
template <typename Decode, typename Unreadable>
cv::Mat CheckedDecode(const DeclaredSize& size, int flags, int64_t maxPixels,
                      PictureProblem* problem, Decode decode, Unreadable unreadable) {
  *problem = RefusedSize(size, flags, maxPixels);
  if (problem->kind != PictureProblem::kNone) return cv::Mat();
  cv::Mat picture;
  try {
    picture = decode();
  } catch (const cv::Exception& error) {
    *problem = DecoderFailure(error, size);
  } catch (const std::bad_alloc&) {
    *problem = OutOfMemoryDecoding(size);
  }
  if (problem->kind != PictureProblem::kNone) return cv::Mat();
  if (picture.empty()) {
    *problem = Problem(PictureProblem::kUnreadable, unreadable());
    return cv::Mat();
  }
  if (MorePixelsThan(picture.cols, picture.rows, maxPixels)) {
    *problem =
        Problem(PictureProblem::kTooLarge, TooLargeReason(picture.cols, picture.rows, maxPixels));
    return cv::Mat();
  }
  return picture;
}

}  // namespace

bool LooksLikeDicom(const uint8_t* data, size_t size) {
  return size >= kDicomMarkEnd &&
         std::memcmp(data + kDicomPreamble, kDicomMark, sizeof kDicomMark - 1) == 0;
}

bool MorePixelsThan(int64_t width, int64_t height, int64_t maxPixels) {
  return width > 0 && height > 0 && width > maxPixels / height;
}

std::string TooLargeReason(int64_t width, int64_t height, int64_t maxPixels) {
  // The product of two 32-bit sides fits in 64 unsigned bits.
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  return "too large: " + SizeText(width, height) + " (" + std::to_string(pixels) +
         " pixels, above the limit of " + std::to_string(maxPixels) + ")";
}

cv::Mat DecodePictureFile(const std::string& path, int flags, int64_t maxPixels,
                          PictureProblem* problem) {
  PictureProblem ignored;
  if (problem == nullptr) problem = &ignored;
  auto unreadable = [&] { return UnreadablePictureReason(path); };
  // Only a regular file (or a link to one) is read: a pipe or a device named *.bmp would block the
  // read forever, or never end.
  std::error_code error;
  std::ifstream file;
  if (std::filesystem::is_regular_file(path, error)) file.open(path, std::ios::binary);
  if (!file.is_open()) {
    *problem = Problem(PictureProblem::kUnreadable, unreadable());
    return cv::Mat();
  }
  uint8_t head[kDicomMarkEnd] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  if (LooksLikeDicom(head, static_cast<size_t>(file.gcount()))) {
    *problem = Problem(PictureProblem::kUnreadable, unreadable());
    return cv::Mat();
  }
  const DeclaredSize size =
      ReadDeclaredSize([&file](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        file.clear();
        if (!file.seekg(static_cast<std::streamoff>(offset))) return 0;
        file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<size_t>(file.gcount());
      });
  file.close();
  return CheckedDecode(
      size, flags, maxPixels, problem, [&] { return cv::imread(path, flags); }, unreadable);
}

cv::Mat DecodePictureBytes(const std::vector<uint8_t>& bytes, int flags, int64_t maxPixels,
                           PictureProblem* problem) {
  PictureProblem ignored;
  if (problem == nullptr) problem = &ignored;
  auto unreadable = [&] { return std::string(bytes.empty() ? "no bytes" : kUndecodable); };
  if (bytes.empty() || LooksLikeDicom(bytes.data(), bytes.size())) {
    *problem = Problem(PictureProblem::kUnreadable, unreadable());
    return cv::Mat();
  }
  return CheckedDecode(
      ReadDeclaredSize(bytes.data(), bytes.size()), flags, maxPixels, problem,
      [&] { return cv::imdecode(bytes, flags); }, unreadable);
}

cv::Mat DecodePictureFile(const std::string& path, int flags) {
  return DecodePictureFile(path, flags, kDefaultMaxPixels, nullptr);
}

cv::Mat DecodePictureBytes(const std::vector<uint8_t>& bytes, int flags) {
  return DecodePictureBytes(bytes, flags, kDefaultMaxPixels, nullptr);
}

std::string UnreadablePictureReason(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // A loop of symbolic links, or a folder on the way that may not be searched, is no missing file.
  if (error && error != std::errc::no_such_file_or_directory &&
      error != std::errc::not_a_directory) {
    if (error == std::errc::too_many_symbolic_link_levels) return "a symbolic link loop";
    return "cannot be reached (" + error.message() + ")";
  }
  if (!fs::exists(status)) return "no such file";
  if (fs::is_directory(status)) return "a folder, not a picture";
  // Checked before opening it below, which would block on a pipe.
  if (!fs::is_regular_file(status)) return "not a regular file (a pipe or a device)";
  if (!std::ifstream(path, std::ios::binary)) {
    return std::string("cannot be opened (") + std::strerror(errno) + ")";
  }
  if (fs::file_size(path, error) == 0) return "an empty file";
  return kUndecodable;
}

}  // namespace trellon
