// Test helper: the shared synthetic pictures as gray images of doubles, read without any image
// library (the detector's tests depend on nothing but the standard library). Reads uncompressed
// 24-bit bitmaps only; gray = (B + G + R) / 3.
#ifndef TRELLON_LSD_TEST_PICTURES_H_
#define TRELLON_LSD_TEST_PICTURES_H_

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct GrayPicture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<double> pixels;  // row-major, top row first
};

inline uint32_t ReadLittleEndian(const std::vector<unsigned char>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; i--) value = (value << 8) | bytes[at + i];
  return value;
}

// Empty `pixels` when the file is not a bitmap this reader understands.
inline GrayPicture ReadGrayBitmap(const std::filesystem::path& path) {
  GrayPicture picture;
  picture.name = path.stem().string();
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return picture;
  const uint32_t offset = ReadLittleEndian(bytes, 10, 4);
  const int width = (int)ReadLittleEndian(bytes, 18, 4);
  const int height = (int)ReadLittleEndian(bytes, 22, 4);  // positive: bottom row first
  if (ReadLittleEndian(bytes, 28, 2) != 24 || ReadLittleEndian(bytes, 30, 4) != 0) return picture;
  const size_t row_bytes = ((size_t)width * 3 + 3) / 4 * 4;
  if (width <= 0 || height <= 0 || bytes.size() < offset + row_bytes * height) return picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize((size_t)width * height);
  for (int y = 0; y < height; y++) {
    const unsigned char* row = &bytes[offset + row_bytes * (height - 1 - y)];
    for (int x = 0; x < width; x++) {
      const unsigned char* bgr = row + (size_t)3 * x;
      picture.pixels[(size_t)y * width + x] = (bgr[0] + bgr[1] + bgr[2]) / 3.0;
    }
  }
  return picture;
}

// The synthetic 640 x 480 pictures, in file name order; `limit` caps how many.
inline std::vector<GrayPicture> SyntheticPictures(size_t limit) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path folder = std::filesystem::path(TRELLON_DATA_DIR) / "synthetic";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".bmp") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<GrayPicture> pictures;
  for (const auto& file : files) {
    if (pictures.size() == limit) break;
    GrayPicture picture = ReadGrayBitmap(file);
    if (!picture.pixels.empty()) pictures.push_back(std::move(picture));
  }
  return pictures;
}

#endif  // TRELLON_LSD_TEST_PICTURES_H_
