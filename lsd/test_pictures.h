// Test helper: the rendered test scenes as gray images of doubles, read without any image library
// (the detector itself depends on nothing but the standard library). Reads uncompressed 24-bit
// bitmaps only; gray = (B + G + R) / 3.
#ifndef TRELLON_LSD_TEST_PICTURES_H_
#define TRELLON_LSD_TEST_PICTURES_H_

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/test_scenes.h"

struct GrayPicture {
  std::string set;   // the scene set it comes from
  std::string name;  // "set/stem", for messages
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

// The first `perSet` pictures of every rendered set, set after set: 320x240 to 1280x960, sharp
// scenes with many segments and blurred ones with few or none.
inline std::vector<GrayPicture> TestPictures(size_t perSet) {
  std::vector<GrayPicture> pictures;
  for (const std::string& set : trellon::testing::SceneSetNames()) {
    const std::vector<std::filesystem::path> files = trellon::testing::ScenePictures(set);
    for (size_t i = 0; i < files.size() && i < perSet; ++i) {
      GrayPicture picture = ReadGrayBitmap(files[i]);
      if (picture.pixels.empty()) continue;
      picture.set = set;
      picture.name = set + "/" + picture.name;
      pictures.push_back(std::move(picture));
    }
  }
  return pictures;
}

// Whether the picture comes from a set of sharp scenes, which always hold many segments.
inline bool IsSharpScene(const GrayPicture& picture) {
  return picture.set != trellon::testing::kFewSegmentScenes &&
         picture.set != trellon::testing::kNoCandidateScenes;
}

#endif  // TRELLON_LSD_TEST_PICTURES_H_
